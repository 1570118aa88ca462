/*
 * Runs one POP3 mailbox operation at a time (count, list, delete, header fetch) over a
 * Pop3Connection it creates, and reports each through its own finished signal. A public call
 * resets the state in prepare, aborting any running operation first. begin then opens the
 * connection and sends the operation's opening commands. Each reply is routed by the current
 * operation to its handler, which may queue more commands and calls pump to send them in head,
 * TOP-range, tail order. The generation counter changes on every prepare and teardown, so queued
 * callbacks and sending loops notice that the session has moved on, and every ending runs teardown
 * before its signal is emitted.
 */
#include "base/pop3/MailboxSession.h"

#include "base/pop3/CapabilityCache.h"
#include "base/pop3/HeaderDecoder.h"
#include "base/pop3/Pop3Connection.h"
#include "base/pop3/ServerAddress.h"
#include "base/pop3/SessionError.h"

#include <QHash>
#include <QPointer>
#include <deque>
#include <limits>

namespace posterak::pop3 {

using namespace Qt::StringLiterals;
using Kind = Pop3Command::Kind;

namespace {

constexpr qsizetype MAX_UID_LENGTH = 70; // RFC 1939 section 7

// TOP n 0 gives the header, the empty line and nothing more; the decoder wants the header alone.
QByteArray headerBlock(const QList<QByteArray>& lines)
{
    // Stops at the first empty line, or takes every line if there is none. Each line gets its CRLF
    // back, so the size sum adds 2 per line for the single reserve.
    const auto end = std::find_if(lines.begin(), lines.end(), [](const QByteArray& line) { return line.isEmpty(); });
    qsizetype size = 0;
    for (auto line = lines.begin(); line != end; ++line) {
        size += line->size() + 2;
    }
    QByteArray block;
    block.reserve(size);
    for (auto line = lines.begin(); line != end; ++line) {
        block.append(*line).append("\r\n");
    }
    return block;
}

bool isValidUid(QByteArrayView uid)
{
    // Accepts 1 to 70 bytes, each printable ASCII other than space (0x21 to 0x7e).
    return !uid.isEmpty() && uid.size() <= MAX_UID_LENGTH &&
           std::all_of(uid.begin(), uid.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

} // namespace

// Holds all state of the running operation. prepare resets most of it, while requested and wanted
// are set by the public calls after prepare.
class MailboxSession::Private
{
public:
    enum class Operation {
        None,
        Count,
        List,
        Delete,
        Header,
    };

    // One requested deletion on its way.
    struct Deletion
    {
        MessageRef requested;
        // The number DELE is sent for; 0 means no message was found and no DELE goes out.
        qint64 serverNumber = 0;
        bool marked = false; // DELE answered +OK
        // Set when this request fails on its own, either while it is looked up or by a -ERR to its
        // DELE.
        std::optional<Error> error;
    };

    explicit Private(MailboxSession* session) : q(session) {}

    bool prepare(Operation operation);
    void begin(const Credentials& credentials);
    // What the operation can ask before it knows the mailbox: it goes out in one write once the login is answered.
    QList<Pop3Command> openingCommands() const;
    void teardown();
    void pump();
    bool send(const Pop3Command& command);

    void onLoggedIn();
    void onReply(const Pop3Reply& reply);
    void onFailed(const Error& error);
    void fail(const Error& error);

    bool takeCount(const Pop3Reply& reply, qint64 limit);
    bool readUidl(const Pop3Reply& reply);
    void countReply(const Pop3Reply& reply);
    void listReply(const Pop3Reply& reply);
    void deleteReply(const Pop3Reply& reply);
    void headerReply(const Pop3Reply& reply);
    void startDeletions();
    void fetchMessage(qint64 number);
    std::optional<qint64> findUid(const QString& uid) const;

    void finishCount();
    void finishList();
    void finishDelete(const std::optional<Error>& lost);
    void finishHeader();

    MailboxSession* q;
    SessionOptions options;
    std::shared_ptr<CapabilityCache> cache = CapabilityCache::processWide();
    Operation operation = Operation::None;
    // Bumped by prepare and teardown; lambdas and loops compare a saved copy to detect that the
    // operation they served has ended.
    quint64 generation = 0;
    Pop3Connection* connection = nullptr;

    // What is still to be sent: the head first, then TOP topNext..topLast, then the tail.
    std::deque<Pop3Command> head;
    // The TOP range still to request; topNext greater than topLast means none, as prepare sets it
    // (1 and 0).
    qint64 topNext = 1;
    qint64 topLast = 0;
    std::deque<Pop3Command> tail;

    qint64 messageCount = 0;
    bool complete = false; // everything the result needs has arrived; QUIT only remains
    QList<MessageSummary> messages;
    bool loggedIn = false;
    QHash<QString, qint64> numberOfUid; // -1 where a server gave one uid twice
    // True only after a +OK UIDL listing was read in full; startDeletions refuses uid-checked
    // deletions without it.
    bool haveUids = false;

    QList<MessageRef> requested;
    QList<Deletion> deletions;

    MessageRef wanted;
    qint64 wantedNumber = 0;
    HeaderInfo header;
};

// False when the session was destroyed by a slot of the aborted operation: then nothing may be touched.
bool MailboxSession::Private::prepare(Operation op)
{
    // Abort is repeated because a slot reacting to the aborted operation's signal may start
    // another operation. The QPointer notices if such a slot deleted the session.
    if (operation != Operation::None) {
        QPointer<MailboxSession> guard(q);
        while (guard && operation != Operation::None) {
            q->abort();
        }
        if (!guard) {
            return false;
        }
    }
    operation = op;
    loggedIn = false;
    // Invalidates any callback queued for the previous operation.
    ++generation;
    head.clear();
    tail.clear();
    topNext = 1;
    topLast = 0;
    messageCount = 0;
    complete = false;
    messages.clear();
    numberOfUid.clear();
    haveUids = false;
    deletions.clear();
    wantedNumber = 0;
    header = {};
    return true;
}

void MailboxSession::Private::begin(const Credentials& credentials)
{
    const Result<ServerAddress> address = ServerAddress::parse(credentials.server);
    if (!address.ok()) {
        // The call returns before its signal, also when there is nothing to connect to.
        const Error error = address.error();
        // The generation check drops the queued failure if the operation was aborted or replaced
        // before the event runs.
        const quint64 current = generation;
        QMetaObject::invokeMethod(
            q,
            [this, error, current] {
                if (generation == current && operation != Operation::None) {
                    fail(error);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    // Owned through this pointer only; teardown closes it and deletes it later.
    connection = new Pop3Connection(options);
    connection->setCapabilityCache(cache);
    QObject::connect(connection, &Pop3Connection::loggedIn, q, [this] { onLoggedIn(); });
    QObject::connect(connection, &Pop3Connection::replyReceived, q, [this](const Pop3Reply& r) { onReply(r); });
    QObject::connect(connection, &Pop3Connection::failed, q, [this](const Error& e) { onFailed(e); });
    connection->open(address.value(), credentials);
    // A send may fail and end the session, so the loop stops at the first false.
    for (const Pop3Command& command : openingCommands()) {
        if (!send(command)) {
            return;
        }
    }
}

QList<Pop3Command> MailboxSession::Private::openingCommands() const
{
    switch (operation) {
    case Operation::Count:
        // A count needs nothing after STAT, so QUIT goes out in the opening write too.
        return {{Kind::Stat, {}}, {Kind::Quit, {}}};
    case Operation::List:
        // UIDL goes also to a server whose CAPA did not list it: a -ERR only leaves the uids empty.
        return {{Kind::Stat, {}}, {Kind::Uidl, {}}, {Kind::List, {}}};
    case Operation::Delete: {
        // UIDL is asked for only when some request carries a uid to check.
        const bool verify =
            std::any_of(requested.begin(), requested.end(), [](const MessageRef& ref) { return !ref.uid.isEmpty(); });
        if (verify) {
            return {{Kind::Stat, {}}, {Kind::Uidl, {}}};
        }
        return {{Kind::Stat, {}}};
    }
    case Operation::Header:
        // The common case, an unchanged mailbox, needs the one uid and no whole listing.
        if (!wanted.uid.isEmpty() && wanted.number >= 1) {
            // UIDL for the one number; headerReply compares its reply with the wanted uid.
            return {{Kind::Stat, {}}, {Kind::Uidl, QByteArray::number(wanted.number)}};
        }
        return {{Kind::Stat, {}}};
    case Operation::None:
        break;
    }
    return {};
}

void MailboxSession::Private::teardown()
{
    // Operation goes to None first, so isBusy is false and onReply ignores anything still
    // delivered during close.
    operation = Operation::None;
    ++generation;
    if (connection) {
        // The connection may be on the stack below us, delivering the signal that ended the session.
        QObject::disconnect(connection, nullptr, q, nullptr);
        connection->close();
        connection->deleteLater();
        connection = nullptr;
    }
}

bool MailboxSession::Private::send(const Pop3Command& command)
{
    // False when there is no connection or it refuses the command.
    return connection && connection->send(command);
}

void MailboxSession::Private::pump()
{
    const quint64 current = generation;
    // Sends while the connection accepts commands and stops once all three sources are empty.
    while (connection && connection->wantsCommands()) {
        Pop3Command next;
        if (!head.empty()) {
            next = std::move(head.front());
            head.pop_front();
        } else if (topNext <= topLast) {
            // Example: with topNext 3 this sends "TOP 3 0" and moves topNext to 4.
            next = {Kind::Top, QByteArray::number(topNext++) + " 0"};
        } else if (!tail.empty()) {
            next = std::move(tail.front());
            tail.pop_front();
        } else {
            break;
        }
        // A send may set off a failure that tears down or restarts the session; the generation
        // check then stops the loop from sending the old operation's commands.
        if (!send(next) || generation != current) {
            return;
        }
    }
    // Replies come in reading the socket; the connection writes all that was queued once that read is done.
}

void MailboxSession::Private::onLoggedIn()
{
    // From here on, a failed deletion is reported per request by finishDelete instead of as one
    // error.
    loggedIn = true;
    pump();
}

bool MailboxSession::Private::takeCount(const Pop3Reply& reply, qint64 limit)
{
    if (!reply.ok) {
        fail(sessionError(ErrorCode::Protocol, u"server neřekl počet zpráv"_s, reply.text));
        return false;
    }
    // The count comes from the connection's protocol state rather than from the reply text; a
    // missing value reads as 0.
    messageCount = connection->protocol().messageCount().value_or(0);
    if (messageCount > limit) {
        fail(sessionError(ErrorCode::Protocol, u"server hlásí nepřijatelný počet zpráv (%1)"_s.arg(messageCount)));
        return false;
    }
    return true;
}

// Fills the uid of every listed message; false (and the session failed) when the listing is malformed.
bool MailboxSession::Private::readUidl(const Pop3Reply& reply)
{
    if (!reply.ok) {
        // A -ERR leaves haveUids false and the uids empty without failing the session.
        return true;
    }
    for (const QByteArray& line : reply.lines) {
        const auto entry = Pop3Protocol::parseListing(line);
        // A single bad line (unparsable, out of range, or with an invalid uid) fails the whole
        // session.
        if (!entry || entry->first < 1 || entry->first > messageCount || !isValidUid(entry->second)) {
            fail(sessionError(ErrorCode::Protocol, u"neplatný výpis UIDL"_s));
            return false;
        }
        const QString uid = QString::fromLatin1(entry->second);
        numberOfUid[uid] = numberOfUid.contains(uid) ? -1 : entry->first;
        if (operation == Operation::List) {
            // messages was sized from STAT, so entry->first - 1 is within range here.
            messages[entry->first - 1].uid = uid;
        }
    }
    haveUids = true;
    return true;
}

std::optional<qint64> MailboxSession::Private::findUid(const QString& uid) const
{
    // -1 stands both for an unknown uid and for a duplicated one, so neither is found.
    const qint64 number = numberOfUid.value(uid, -1);
    if (number < 1) {
        return std::nullopt;
    }
    return number;
}

void MailboxSession::Private::onReply(const Pop3Reply& reply)
{
    switch (operation) {
    case Operation::Count:
        countReply(reply);
        return;
    case Operation::List:
        listReply(reply);
        return;
    case Operation::Delete:
        deleteReply(reply);
        return;
    case Operation::Header:
        headerReply(reply);
        return;
    case Operation::None:
        return;
    }
}

void MailboxSession::Private::countReply(const Pop3Reply& reply)
{
    if (reply.command.kind == Kind::Quit) {
        finishCount();
        return;
    }
    // The count is limited only to what fits in an int, because finishCount converts it.
    if (!takeCount(reply, std::numeric_limits<int>::max())) {
        return;
    }
    // Only QUIT is still in flight; if the connection fails now, onFailed still reports this
    // count.
    complete = true;
}

void MailboxSession::Private::listReply(const Pop3Reply& reply)
{
    switch (reply.command.kind) {
    case Kind::Stat:
        if (!takeCount(reply, MAX_LISTED_MESSAGES)) {
            return;
        }
        // Example: 200 messages extend the deadline by 200 * LISTING_MS_PER_MESSAGE ms.
        connection->extendDeadline(messageCount * LISTING_MS_PER_MESSAGE);
        messages.resize(messageCount);
        for (qsizetype i = 0; i < messages.size(); ++i) {
            messages[i].number = int(i + 1);
        }
        // One TOP per message, 1..messageCount, goes out after the head and before the tail's
        // QUIT.
        topLast = messageCount;
        // An empty mailbox is complete at once; otherwise completion waits for the last TOP.
        complete = messageCount == 0;
        tail.push_back({Kind::Quit, {}});
        break;
    case Kind::Uidl:
        if (!readUidl(reply)) {
            return;
        }
        break;
    case Kind::List:
        if (!reply.ok) {
            fail(sessionError(ErrorCode::Protocol, u"server odmítl LIST"_s, reply.text));
            return;
        }
        for (const QByteArray& line : reply.lines) {
            const auto entry = Pop3Protocol::parseListing(line);
            const std::optional<qint64> size = entry ? Pop3Protocol::parseNumber(entry->second) : std::nullopt;
            if (!size || entry->first < 1 || entry->first > messageCount) {
                fail(sessionError(ErrorCode::Protocol, u"neplatný výpis LIST"_s));
                return;
            }
            messages[entry->first - 1].size = *size;
        }
        break;
    case Kind::Top: {
        // The message number is read back from the command's argument "n 0".
        const qint64 number = Pop3Protocol::parseNumber(reply.command.argument.split(' ').value(0)).value_or(0);
        // A message whose header the server will not give stays listed, without sender and subject.
        if (reply.ok && number >= 1 && number <= messageCount) {
            const DecodedHeader decoded = decodeSummary(headerBlock(reply.lines));
            MessageSummary& message = messages[number - 1];
            message.from = decoded.from;
            message.subject = decoded.subject;
            message.date = decoded.date;
        }
        // Replies come in command order, so the reply to the TOP for the last number marks the
        // listing complete.
        complete = number == messageCount;
        break;
    }
    case Kind::Quit:
        finishList();
        return;
    default:
        break;
    }
    // After each reply, further queued commands may be sent.
    pump();
}

void MailboxSession::Private::deleteReply(const Pop3Reply& reply)
{
    switch (reply.command.kind) {
    case Kind::Stat: {
        if (!takeCount(reply, std::numeric_limits<int>::max())) {
            return;
        }
        // Deletion gets the same time allowance per message as a listing.
        connection->extendDeadline(messageCount * LISTING_MS_PER_MESSAGE);
        const bool verify =
            std::any_of(requested.begin(), requested.end(), [](const MessageRef& ref) { return !ref.uid.isEmpty(); });
        if (verify) {
            break; // the deletions wait for UIDL's reply
        }
        startDeletions();
        return;
    }
    case Kind::Uidl:
        if (!readUidl(reply)) {
            return;
        }
        startDeletions();
        return;
    case Kind::Dele: {
        // The first still-open deletion with this number takes the reply. startDeletions never
        // queues one number twice, so at most one matches.
        const qint64 number = Pop3Protocol::parseNumber(reply.command.argument).value_or(0);
        for (Deletion& deletion : deletions) {
            if (deletion.serverNumber == number && !deletion.error && !deletion.marked) {
                if (reply.ok) {
                    deletion.marked = true;
                } else {
                    deletion.error = sessionError(ErrorCode::NoSuchMessage, {}, reply.text);
                }
                break;
            }
        }
        break;
    }
    case Kind::Quit:
        if (!reply.ok) {
            // RFC 1939 section 6: -ERR to QUIT means some deletions were not done; which ones is unknown.
            finishDelete(sessionError(ErrorCode::Protocol, u"server smazání nepotvrdil"_s, reply.text));
            return;
        }
        finishDelete(std::nullopt);
        return;
    default:
        break;
    }
    pump();
}

void MailboxSession::Private::startDeletions()
{
    QList<qint64> used;
    for (const MessageRef& ref : std::as_const(requested)) {
        Deletion deletion;
        deletion.requested = ref;
        const bool inRange = ref.number >= 1 && ref.number <= messageCount;
        // A request without a uid is taken by its number if that is in range; otherwise
        // serverNumber stays 0 and the request fails below.
        if (ref.uid.isEmpty()) {
            deletion.serverNumber = inRange ? ref.number : 0;
        } else if (!haveUids) {
            deletion.error = sessionError(ErrorCode::Protocol, u"server neumí UIDL, zprávu nelze ověřit"_s);
        } else if (inRange && numberOfUid.value(ref.uid) == ref.number) {
            deletion.serverNumber = ref.number;
        } else {
            // The mailbox changed since the listing: the message is found by its uid, never by its old place.
            deletion.serverNumber = findUid(ref.uid).value_or(0);
        }
        // When two requests resolve to the same message, only the first gets a DELE and the second
        // fails.
        if (!deletion.error && (deletion.serverNumber == 0 || used.contains(deletion.serverNumber))) {
            deletion.error = sessionError(ErrorCode::NoSuchMessage);
        }
        if (!deletion.error) {
            used.append(deletion.serverNumber);
            head.push_back({Kind::Dele, QByteArray::number(deletion.serverNumber)});
        }
        deletions.append(deletion);
    }
    // QUIT goes to the tail, so it follows every DELE.
    tail.push_back({Kind::Quit, {}});
    pump();
}

void MailboxSession::Private::headerReply(const Pop3Reply& reply)
{
    switch (reply.command.kind) {
    case Kind::Stat:
        if (!takeCount(reply, std::numeric_limits<int>::max())) {
            return;
        }
        // Without a uid, the number alone decides.
        if (wanted.uid.isEmpty()) {
            if (wanted.number < 1 || wanted.number > messageCount) {
                fail(sessionError(ErrorCode::NoSuchMessage));
                return;
            }
            fetchMessage(wanted.number);
            return;
        }
        // With a number, UIDL of that one went out with STAT; its reply decides.
        if (wanted.number < 1) {
            // Without a number, no UIDL n went out in the opening, so the full listing is asked
            // for.
            head.push_back({Kind::Uidl, {}});
        }
        break;
    case Kind::Uidl:
        // A reply to UIDL n: a match on both number and uid fetches at once; otherwise the full
        // listing is asked for to find where the uid moved.
        if (!reply.command.argument.isEmpty()) {
            const auto entry = reply.ok ? Pop3Protocol::parseListing(reply.text) : std::nullopt;
            if (entry && entry->first == wanted.number && QString::fromLatin1(entry->second) == wanted.uid) {
                fetchMessage(wanted.number);
                return;
            }
            head.push_back({Kind::Uidl, {}});
            break;
        }
        // The full listing is the only way to find the message here, so -ERR fails the session,
        // unlike in a listing.
        if (!reply.ok) {
            fail(sessionError(ErrorCode::Protocol, u"server neumí UIDL, zprávu nelze ověřit"_s, reply.text));
            return;
        }
        if (!readUidl(reply)) {
            return;
        }
        if (const std::optional<qint64> number = findUid(wanted.uid)) {
            fetchMessage(*number);
            return;
        }
        fail(sessionError(ErrorCode::NoSuchMessage));
        return;
    case Kind::List: {
        const auto entry = reply.ok ? Pop3Protocol::parseListing(reply.text) : std::nullopt;
        const std::optional<qint64> size = entry ? Pop3Protocol::parseNumber(entry->second) : std::nullopt;
        if (!reply.ok) {
            fail(sessionError(ErrorCode::NoSuchMessage, {}, reply.text));
            return;
        }
        if (!size) {
            fail(sessionError(ErrorCode::Protocol, u"neplatná odpověď na LIST"_s));
            return;
        }
        // The size is rounded up to whole kilobytes: 1025 bytes give (1025 + 1023) / 1024 = 2.
        header.sizeKb = (*size + 1023) / 1024;
        break;
    }
    case Kind::Top: {
        if (!reply.ok) {
            fail(sessionError(ErrorCode::NoSuchMessage, {}, reply.text));
            return;
        }
        const DecodedHeader decoded = decodeHeader(headerBlock(reply.lines));
        header.from = decoded.from;
        header.subject = decoded.subject;
        header.date = decoded.date;
        header.header = decoded.text;
        // Only QUIT remains, so a lost connection now still delivers the header.
        complete = true;
        break;
    }
    case Kind::Quit:
        finishHeader();
        return;
    default:
        break;
    }
    pump();
}

void MailboxSession::Private::fetchMessage(qint64 number)
{
    wantedNumber = number;
    // LIST n and TOP n 0 go to the head and QUIT to the tail, so the wire order is LIST, TOP,
    // QUIT.
    head.push_back({Kind::List, QByteArray::number(number)});
    head.push_back({Kind::Top, QByteArray::number(number) + " 0"});
    tail.push_back({Kind::Quit, {}});
    pump();
}

void MailboxSession::Private::onFailed(const Error& error)
{
    // Nothing on the server changes without a +OK to QUIT, and a count or header already read stays true.
    if (complete && operation != Operation::Delete) {
        // Deletions never come here: without QUIT's +OK their marks count for nothing.
        switch (operation) {
        case Operation::Count:
            finishCount();
            return;
        case Operation::List:
            finishList();
            return;
        case Operation::Header:
            finishHeader();
            return;
        default:
            break;
        }
    }
    // Otherwise the connection's error ends the operation.
    fail(error);
}

void MailboxSession::Private::fail(const Error& error)
{
    switch (operation) {
    case Operation::Count:
        teardown();
        Q_EMIT q->countFinished(error);
        return;
    case Operation::List:
        teardown();
        Q_EMIT q->listFinished(error);
        return;
    case Operation::Delete:
        // After login, each request is reported separately in an outcome that carries this error.
        // Before login or on abort, the single error is emitted instead.
        if (loggedIn && error.code != ErrorCode::Aborted) {
            finishDelete(error);
            return;
        }
        teardown();
        Q_EMIT q->deleteFinished(error);
        return;
    case Operation::Header:
        teardown();
        Q_EMIT q->headerFinished(error);
        return;
    case Operation::None:
        return;
    }
}

void MailboxSession::Private::finishCount()
{
    // takeCount capped the count at the largest int, so this conversion keeps its value.
    const int count = int(messageCount);
    teardown();
    Q_EMIT q->countFinished(count);
}

void MailboxSession::Private::finishList()
{
    // The result is taken out before teardown, and teardown runs before the signal, so a slot may
    // start a new operation at once.
    QList<MessageSummary> result = std::move(messages);
    teardown();
    Q_EMIT q->listFinished(result);
}

void MailboxSession::Private::finishDelete(const std::optional<Error>& lost)
{
    DeleteOutcome outcome;
    // Requests not yet looked at (the session ended before the listing) fail with the session's error.
    const QList<Deletion> looked = deletions;
    for (qsizetype i = 0; i < requested.size(); ++i) {
        // Requests with no Deletion yet get an empty one, so they fail with lost or with a general
        // protocol error.
        Deletion deletion = i < looked.size() ? looked[i] : Deletion{requested[i], 0, false, std::nullopt};
        if (deletion.error) {
            outcome.failed.append({deletion.requested, *deletion.error});
        } else if (deletion.marked && !lost) {
            outcome.deleted.append({deletion.requested, int(deletion.serverNumber)});
        } else {
            outcome.failed.append({deletion.requested, lost ? *lost : sessionError(ErrorCode::Protocol)});
        }
    }
    teardown();
    Q_EMIT q->deleteFinished(outcome);
}

void MailboxSession::Private::finishHeader()
{
    const HeaderInfo result = header;
    teardown();
    Q_EMIT q->headerFinished(result);
}

MailboxSession::MailboxSession(QObject* parent) : QObject(parent), d(std::make_unique<Private>(this))
{
}

MailboxSession::~MailboxSession()
{
    // Disconnects and schedules the connection's deletion without emitting any finished signal.
    d->teardown();
}

void MailboxSession::setOptions(const SessionOptions& options)
{
    d->options = options;
}

void MailboxSession::setCapabilityCache(std::shared_ptr<CapabilityCache> cache)
{
    d->cache = std::move(cache);
}

const SessionOptions& MailboxSession::options() const
{
    return d->options;
}

bool MailboxSession::isBusy() const
{
    // True from prepare until teardown.
    return d->operation != Private::Operation::None;
}

void MailboxSession::count(const Credentials& credentials)
{
    if (d->prepare(Private::Operation::Count)) {
        d->begin(credentials);
    }
}

void MailboxSession::list(const Credentials& credentials)
{
    if (d->prepare(Private::Operation::List)) {
        d->begin(credentials);
    }
}

void MailboxSession::deleteMessages(const Credentials& credentials, const QList<MessageRef>& messages)
{
    if (d->prepare(Private::Operation::Delete)) {
        d->requested = messages;
        d->begin(credentials);
    }
}

void MailboxSession::fetchHeader(const Credentials& credentials, const MessageRef& message)
{
    if (d->prepare(Private::Operation::Header)) {
        d->wanted = message;
        d->begin(credentials);
    }
}

void MailboxSession::abort()
{
    if (!isBusy()) {
        return;
    }
    // Goes through fail, so the running operation's finished signal carries an Aborted error
    // before this returns.
    d->fail(sessionError(ErrorCode::Aborted));
}

} // namespace posterak::pop3
