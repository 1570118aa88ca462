/*
 * Carries out count, list, status, delete and header against the POP3 servers of the accounts. run
 * has parse build a Request from the command line, config.cfg and ucty.dat, then calls the one
 * handler that matches the command. Each handler goes through runSessions, which gets every
 * account's credentials, runs one MailboxSession per account at once and waits on a local event
 * loop until all have ended. list and status read and update the mailbox memory file around their
 * sessions, so the program shares their idea of which messages are new. Results go to standard
 * output, one line per account or message or as JSON, and login notes go to standard error.
 */
#include "cli/MailCommands.h"

#include "base/accounts/Account.h"
#include "base/auth/CredentialsProvider.h"
#include "base/auth/Keyring.h"
#include "base/common/ErrorText.h"
#include "base/memory/MailboxMemory.h"
#include "base/memory/MailboxNews.h"
#include "base/pop3/SessionError.h"
#include "base/settings/DataDir.h"
#include "base/settings/IniSettings.h"
#include "base/text/DisplayText.h"
#include "cli/ExitStatus.h"
#include "cli/ServerOptions.h"
#include "engine/memory/MemoryStore.h"
#include "engine/pop3/MailboxSession.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace posterak::pop3;

namespace posterak {

namespace {

// Everything one run needs, filled by parse: the command name, the matching accounts, the session
// options and the per-command flags and messages.
struct Request
{
    QString command;
    QList<Account> accounts;
    SessionOptions session;
    bool json = false;
    bool onlyNew = false;
    QList<MessageRef> messages; // delete and header: numbers, each with the unique id to check or none
};

// Account names are the user's own text: one line without tabs, so the columns stay columns.
QString shownName(const Account& account)
{
    return displaytext::cleanDisplayText(account.name, 32767);
}

// The leading columns of a line about one message.
QString messageColumns(const QString& name, int number)
{
    // Example: "Work" and 3 give "Work\t3".
    return u"%1\t%2"_s.arg(name, QString::number(number));
}

// Standard output stays one line per result; the notes go to standard error.
template <typename T> void noteLogin(const QString& name, const QString& server, const SessionResult<T>& result)
{
    // Each non-empty line of the session's notice becomes its own note. A login that crossed the
    // network in plain text gets plainLoginNotice as its first note.
    QStringList notes = result.notice().split(u'\n', Qt::SkipEmptyParts);
    if (result.plainLogin()) {
        notes.prepend(plainLoginNotice(server));
    }
    for (const QString& note : notes) {
        QTextStream(stderr) << "posterak-cli: " << name << ": " << note << '\n';
    }
}

// "N" or "N:UID" (a number and the unique id `list` showed for it, checked before the message is touched).
std::optional<MessageRef> parseMessage(const QString& text)
{
    // Examples: "5" gives 5 with no id, and "5:abc" gives 5 with id "abc". "0", "-3", "x", ":abc"
    // and "5:" are refused; the last would have an empty id.
    const qsizetype colon = text.indexOf(u':');
    bool ok = false;
    const int number = (colon < 0 ? text : text.first(colon)).toInt(&ok);
    if (!ok || number < 1 || (colon >= 0 && colon + 1 == text.size())) {
        return std::nullopt;
    }
    return MessageRef{number, colon < 0 ? QString() : text.sliced(colon + 1)};
}

// Runs one session per account at the same time and waits on the event loop until all have ended. Each account's
// credentials come first (its keyring password, its OAuth2 token), in whatever order they are found; an account
// without them fails alone. start gets the session, the credentials and the account's index.
template <typename T, typename Start>
QList<SessionResult<T>> runSessions(const QList<Account>& accounts, const SessionOptions& options,
                                    void (MailClient::*finished)(const SessionResult<T>&), Start start)
{
    // One slot per account, in the order of accounts, so the results line up with request.accounts
    // whatever order the sessions end in.
    std::vector<std::optional<SessionResult<T>>> ended(accounts.size());
    std::vector<std::unique_ptr<MailboxSession>> sessions;
    // Accounts not yet ended. Each ended session or failed credential lookup lowers it once, and
    // the last one quits the loop.
    qsizetype pending = accounts.size();
    QEventLoop loop;
    IniSettings ini(DataDir::path());
    Keyring keyring;
    AccountCredentials provider(ini.settings(), keyring);
    const auto oneEnded = [&] {
        if (--pending == 0) {
            loop.quit();
        }
    };
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        // Each session lives on the heap, so the raw pointer captured below stays valid while the
        // vector grows.
        auto& session = sessions.emplace_back(std::make_unique<MailboxSession>());
        session->setOptions(options);
        // Connected before the credentials are asked for, so a session started at once inside the
        // credentials callback still reports into ended[i].
        QObject::connect(session.get(), finished, &loop, [&, i](const SessionResult<T>& result) {
            ended[i] = result;
            oneEnded();
        });
        MailboxSession* own = session.get();
        // The callback may run now or later. A credentials error fills the slot at once, and no
        // session is started for that account.
        provider.credentials(accounts.at(i), [&, i, own](const posterak::Result<Credentials>& credentials) {
            if (credentials.ok()) {
                start(*own, credentials.value(), i);
            } else {
                ended[i].emplace(credentials.error());
                oneEnded();
            }
        });
    }
    // If every account has already ended, or there are none, pending is zero and nothing would
    // quit the loop, so exec is skipped.
    if (pending > 0) {
        loop.exec();
    }
    QList<SessionResult<T>> results;
    // Every slot holds a value here, because pending reaches zero only after each account has
    // filled its slot.
    for (std::optional<SessionResult<T>>& result : ended) {
        results.append(std::move(*result));
    }
    return results;
}

// Reads the command line, config.cfg and ucty.dat; an empty error text means `request` is ready.
QString parse(const QStringList& arguments, Request& request, bool& helpAsked)
{
    // request.command must be set before the call. If --help is given, the function returns an
    // empty text at once and request is left partly filled.
    const QString& command = request.command;
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const ServerOptions options;
    const QCommandLineOption json(u"json"_s, u"JSON output."_s);
    const QCommandLineOption onlyNew(u"new"_s, u"Only the new messages: those not yet seen listed."_s);
    const QCommandLineOption help(u"help"_s, u"This text."_s);
    options.addTo(parser);
    parser.addOption(help);
    // --json exists only for list and status, and --new only for list. Any other command treats
    // them as unknown options, so the parse fails.
    if (command == "list"_L1 || command == "status"_L1) {
        parser.addOption(json);
    }
    if (command == "list"_L1) {
        parser.addOption(onlyNew);
    }
    // The parser skips the first element as the program name. The command goes there because
    // arguments no longer holds it, so only message numbers remain positional.
    if (!parser.parse(QStringList{u"posterak-cli "_s + command} + arguments)) {
        return parser.errorText();
    }
    helpAsked = parser.isSet(help);
    if (helpAsked) {
        return {};
    }
    request.json = (command == "list"_L1 || command == "status"_L1) && parser.isSet(json);
    request.onlyNew = command == "list"_L1 && parser.isSet(onlyNew);

    // delete and header take message numbers and need --account; the other commands take no
    // positional arguments.
    const bool perMessage = command == "delete"_L1 || command == "header"_L1;
    const QStringList positional = parser.positionalArguments();
    if (!perMessage && !positional.isEmpty()) {
        return u"%1 takes no arguments besides its options"_s.arg(command);
    }
    if (perMessage) {
        if (!parser.isSet(options.account)) {
            return u"%1 needs --account NAME"_s.arg(command);
        }
        if (positional.isEmpty() || (command == "header"_L1 && positional.size() != 1)) {
            return command == "header"_L1 ? u"header takes exactly one message number"_s
                                          : u"delete needs message numbers"_s;
        }
        for (const QString& text : positional) {
            const std::optional<MessageRef> message = parseMessage(text);
            if (!message) {
                return u"%1 is not a message number (1 or more), alone or as N:UID"_s.arg(text);
            }
            // Only an exact repeat, with the same number and the same id, is dropped. "3" and
            // "3:abc" stay two entries because their ids differ.
            const bool twice =
                std::any_of(request.messages.cbegin(), request.messages.cend(),
                            [&](const MessageRef& m) { return m.number == message->number && m.uid == message->uid; });
            if (!twice) {
                request.messages.append(*message);
            }
        }
        // Handed to the session in ascending number order. std::sort is not stable, so entries
        // with one number and different ids may come in either order.
        std::sort(request.messages.begin(), request.messages.end(),
                  [](const MessageRef& a, const MessageRef& b) { return a.number < b.number; });
    }

    // A bad session option is reported before any account is looked up.
    if (QString error = options.readSession(parser, request.session); !error.isEmpty()) {
        return error;
    }
    if (QString error = options.readAccounts(parser, request.accounts); !error.isEmpty()) {
        return error;
    }
    // With two accounts of one name the message numbers would be ambiguous. count, list and status
    // check every match instead.
    if (perMessage && request.accounts.size() > 1) {
        return u"several accounts are named %1; their messages cannot be told apart"_s.arg(
            parser.value(options.account));
    }
    return {};
}

int count(const Request& request, QTextStream& out)
{
    // count needs no memory; each session only counts, and the account index goes unused.
    const auto results =
        runSessions(request.accounts, request.session, &MailboxSession::countFinished,
                    [](MailboxSession& session, const Credentials& c, qsizetype) { session.count(c); });
    int exitCode = EXIT_OK;
    for (qsizetype i = 0; i < results.size(); ++i) {
        const QString name = shownName(request.accounts.at(i));
        noteLogin(name, request.accounts.at(i).server, results.at(i));
        if (results.at(i).ok()) {
            out << name << '\t' << results.at(i).value() << '\n';
        } else {
            out << errorLine(name, results.at(i).error()) << '\n';
            // A failed account does not stop the others; it only makes the exit status 1.
            exitCode = EXIT_FAILED;
        }
    }
    return exitCode;
}

QString memoryPath()
{
    return DataDir::filePath(QString::fromLatin1(MailboxMemory::FILE_NAME));
}

// Every listing learns into the memory the program uses too, and asks the server only for the headers the memory
// lacks. What it prints the user has seen: those messages are no longer new. With --new it prints only the new
// ones, exactly those that status counts.
QList<SessionResult<QList<MessageSummary>>> listAll(const Request& request)
{
    // before holds each mailbox as it was remembered before this run. Its known headers go to the
    // session, so only the missing ones are fetched, and afterwards it is the base the fresh
    // listing is compared with.
    MemoryStore memory(memoryPath());
    QList<RememberedMailbox> before;
    for (const Account& account : request.accounts) {
        before.append(memory.mailbox(MailboxId::of(account), true));
    }
    auto results = runSessions(request.accounts, request.session, &MailboxSession::listFinished,
                               [&](MailboxSession& session, const Credentials& c, qsizetype i) {
                                   session.list(c, before.at(i).knownHeaders());
                               });
    // One time for the whole run, so every account records the same check time.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (qsizetype i = 0; i < results.size(); ++i) {
        const MailboxId mailbox = MailboxId::of(request.accounts.at(i));
        if (!results.at(i).ok()) {
            // A failed account is recorded in the memory, and its error result stays in results
            // unchanged.
            memory.recordFailure(mailbox, now, results.at(i).error().text);
            continue;
        }
        const QList<MessageSummary>& messages = results.at(i).value();
        // A listing has no STAT size of its own; LIST's sizes add up to it (RFC 1939 section 5).
        qint64 size = 0;
        for (const MessageSummary& message : messages) {
            size += message.size;
        }
        // The fresh state is the number of messages, their summed size and the listing itself. In
        // the news, unseen holds the ids not yet seen.
        const MailboxNews news = MailboxNews::learn(before.at(i), {int(messages.size()), size, messages}, now);
        memory.apply(mailbox, news, now);
        // Everything unseen is marked seen right after it is learnt, because this listing shows
        // it; this is how listed messages stop being new.
        memory.markSeen(mailbox, news.unseen.values());
        QList<MessageSummary> shown;
        // The printed list comes from news.messages, not from the server's raw reply. With --new
        // only the ids in news.unseen stay.
        for (const MessageSummary& message : news.messages) {
            if (!request.onlyNew || news.unseen.contains(message.uid)) {
                shown.append(message);
            }
        }
        // A new result replaces the session's and carries over its plain-login flag and notice, so
        // noteLogin still reports them.
        SessionResult<QList<MessageSummary>> kept(std::move(shown));
        kept.setPlainLogin(results.at(i).plainLogin());
        kept.setNotice(results.at(i).notice());
        results[i] = std::move(kept);
    }
    return results;
}

int list(const Request& request, QTextStream& out)
{
    const auto results = listAll(request);
    int exitCode = EXIT_OK;
    QJsonArray accounts;
    for (qsizetype i = 0; i < results.size(); ++i) {
        const QString name = shownName(request.accounts.at(i));
        const auto& result = results.at(i);
        noteLogin(name, request.accounts.at(i).server, result);
        if (!result.ok()) {
            exitCode = EXIT_FAILED;
            // With --json the error goes into the array, which is printed at the end; otherwise
            // the error line is printed at once.
            if (request.json) {
                accounts.append(
                    QJsonObject{{u"account"_s, name}, {u"error"_s, errorMessageWithDetail(result.error())}});
            } else {
                out << errorLine(name, result.error()) << '\n';
            }
            continue;
        }
        QJsonArray messages;
        for (const MessageSummary& message : result.value()) {
            // JSON gives the sender and subject whole, and the unique id as the server's bytes (each a character of
            // the same code); a reader gets them cut with a mark, and the id with its unprintable bytes escaped.
            if (request.json) {
                messages.append(QJsonObject{{u"number"_s, message.number},
                                            {u"uid"_s, message.uid},
                                            {u"from"_s, message.from},
                                            {u"subject"_s, message.subject},
                                            {u"date"_s, message.date},
                                            {u"size"_s, message.size}});
            } else {
                out << name << '\t' << message.number << '\t' << displaytext::printableUid(message.uid) << '\t'
                    << displaytext::cutForReading(message.from) << '\t' << displaytext::cutForReading(message.subject)
                    << '\n';
            }
        }
        if (request.json) {
            accounts.append(QJsonObject{{u"account"_s, name}, {u"messages"_s, messages}});
        }
    }
    // The JSON is written once, after all accounts, as one indented array.
    if (request.json) {
        out << QString::fromUtf8(QJsonDocument(accounts).toJson(QJsonDocument::Indented));
    }
    return exitCode;
}

// The time of a check as ISO 8601 with the local offset; null for never.
QJsonValue checkedAt(qint64 msecs)
{
    if (msecs == 0) {
        return QJsonValue::Null;
    }
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecs);
    // The local time becomes a fixed offset from UTC, so that the ISO text ends with that offset.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

// The cheap check of a scheduled round (STAT; the unique ids only when the mailbox changed), learnt into the
// memory that the program uses too. "new" counts the waiting messages the user has not seen listed yet, which
// list --new would print; counting them makes none of them seen.
int status(const Request& request, QTextStream& out)
{
    MemoryStore memory(memoryPath());
    QList<RememberedMailbox> before;
    for (const Account& account : request.accounts) {
        // Read without the second argument that list passes. Its stamp lets the scan skip the
        // unique ids when the mailbox looks unchanged.
        before.append(memory.mailbox(MailboxId::of(account)));
    }
    const auto results = runSessions(
        request.accounts, request.session, &MailboxSession::scanFinished,
        [&](MailboxSession& session, const Credentials& c, qsizetype i) { session.scan(c, before.at(i).stamp()); });
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    int exitCode = EXIT_OK;
    int totalCount = 0;
    int totalNew = 0;
    QJsonArray accounts;
    for (qsizetype i = 0; i < results.size(); ++i) {
        const QString name = shownName(request.accounts.at(i));
        const MailboxId mailbox = MailboxId::of(request.accounts.at(i));
        const auto& result = results.at(i);
        noteLogin(name, request.accounts.at(i).server, result);
        // The remembered values are the defaults, so an account that fails still shows its last
        // known count and new number.
        int count = before.at(i).count;
        int unseen = before.at(i).unseenCount();
        QString error;
        if (result.ok() && result.value().listingRefused) {
            // The count stands; without the listing the memory keeps what it knew.
            count = result.value().count;
        } else if (result.ok()) {
            const MailboxScan& scan = result.value();
            const MailboxNews news = MailboxNews::learn(before.at(i), {scan.count, scan.size, scan.messages}, now);
            memory.apply(mailbox, news, now);
            count = scan.count;
            // When the scan fetched the ids, news.listed is true and new is the size of
            // news.unseen; otherwise new is news.unannounced.
            unseen = news.listed ? int(news.unseen.size()) : news.unannounced;
        } else {
            error = errorMessage(result.error());
            memory.recordFailure(mailbox, now, result.error().text);
            exitCode = EXIT_FAILED;
        }
        // The totals include the remembered values of accounts that failed.
        totalCount += count;
        totalNew += unseen;
        if (request.json) {
            accounts.append(QJsonObject{{u"account"_s, name},
                                        {u"count"_s, count},
                                        {u"new"_s, unseen},
                                        {u"checked"_s, checkedAt(now)},
                                        {u"error"_s, error.isEmpty() ? QJsonValue() : QJsonValue(error)}});
        } else {
            // Each text line has five columns; the last is empty when the account answered.
            out << name << '\t' << count << '\t' << unseen << '\t' << checkedAt(now).toString() << '\t' << error
                << '\n';
        }
    }
    if (request.json) {
        const QJsonObject all{{u"count"_s, totalCount}, {u"new"_s, totalNew}, {u"accounts"_s, accounts}};
        out << QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Indented));
    }
    return exitCode;
}

// The messages the user named, in one session: each number checked by UIDL n against the unique id given
// with it (a message another client removed meanwhile is reported, never its neighbour hit); a number
// without an id stands for whatever message has it now.
int deleteMessages(const Request& request, QTextStream& out)
{
    // parse refuses more than one account for delete and header, so the one account and the one
    // result are taken with first().
    const QString name = shownName(request.accounts.first());
    const auto result = runSessions(request.accounts, request.session, &MailboxSession::deleteFinished,
                                    [&](MailboxSession& session, const Credentials& c, qsizetype) {
                                        session.deleteMessages(c, request.messages);
                                    })
                            .first();
    noteLogin(name, request.accounts.first().server, result);
    if (!result.ok()) {
        // When the session fails as a whole, every requested number gets its own line with the
        // same error.
        for (const MessageRef& ref : request.messages) {
            out << errorLine(messageColumns(name, ref.number), result.error()) << '\n';
        }
        return EXIT_FAILED;
    }
    // What stayed on the server first, then what went.
    for (const DeleteOutcome::Failed& failed : result.value().failed) {
        out << errorLine(messageColumns(name, failed.requested.number), failed.error) << '\n';
    }
    for (const DeleteOutcome::Deleted& deleted : result.value().deleted) {
        out << name << '\t' << deleted.requested.number << "\tdeleted\n";
    }
    // Exit 1 when any message stayed on the server, even if others were deleted.
    return result.value().failed.isEmpty() ? EXIT_OK : EXIT_FAILED;
}

int header(const Request& request, QTextStream& out)
{
    // parse lets header take exactly one message.
    const MessageRef& message = request.messages.first();
    const QString name = shownName(request.accounts.first());
    const auto result =
        runSessions(request.accounts, request.session, &MailboxSession::headerFinished,
                    [&](MailboxSession& session, const Credentials& c, qsizetype) { session.fetchHeader(c, message); })
            .first();
    noteLogin(name, request.accounts.first().server, result);
    if (!result.ok()) {
        out << errorLine(messageColumns(name, message.number), result.error()) << '\n';
        return EXIT_FAILED;
    }
    const HeaderInfo& info = result.value();
    out << "From: " << info.from << '\n'
        << "Date: " << info.date << '\n'
        << "Size: " << info.sizeKb << " kB\n"
        << "Subject: " << info.subject << "\n\n";
    QString text = info.header;
    // CRLF line ends become plain newlines, and a final newline is added if the header lacks one.
    text.replace(u"\r\n"_s, u"\n"_s);
    out << text;
    if (!text.endsWith(u'\n')) {
        out << '\n';
    }
    return EXIT_OK;
}

} // namespace

bool MailCommands::handles(const QString& command)
{
    return command == "count"_L1 || command == "list"_L1 || command == "status"_L1 || command == "delete"_L1 ||
           command == "header"_L1;
}

QString MailCommands::help()
{
    return u"  count [--account NAME]\n"
           u"      Waiting messages of every active account (or of the one named): name<TAB>count.\n"
           u"  list [--account NAME] [--new] [--json]\n"
           u"      One line per waiting message: account, number, unique id, sender, subject, tab-separated;\n"
           u"      a sender or subject longer than 500 characters is cut and ends in \u2026; a backslash or a\n"
           u"      byte outside printable ASCII in a unique id is written \\xNN. --json prints an array of\n"
           u"      accounts, each with its messages (sender, subject and unique id exactly) or its error.\n"
           u"      --new lists only the new messages. Listed messages are no longer new.\n"
           u"  status [--account NAME] [--json]\n"
           u"      A cheap check of every active account, for status bars: name, count, new, the time of the\n"
           u"      check and the error (empty when it answered), tab-separated. New are the waiting messages not\n"
           u"      yet seen listed (in \"Souhrn\", by list or list --new): what list --new would list.\n"
           u"      --json prints {\"count\", \"new\", \"accounts\": [...]}.\n"
           u"  delete --account NAME N[:UID]...\n"
           u"      Deletes messages N... from the server in one session: name<TAB>N<TAB>deleted. With :UID (the\n"
           u"      unique id list printed), a message whose number now belongs to another is found by its id\n"
           u"      or reported, never mistaken for its neighbour; without it, N is whatever message has it now.\n"
           u"  header --account NAME N[:UID]\n"
           u"      Sender, date, size, subject and the whole header of message N, checked by UID when given.\n"
           u"    Options of these five: --timeout MS (else poptimeout of config.cfg, else 10000); --ca-file FILE\n"
           u"    trusts this certificate authority besides the system's. An account that fails prints\n"
           u"    name<TAB>error<TAB>text on standard output, and the exit status is 1. A login that crossed\n"
           u"    the network without TLS is said on standard error.\n"
           u"    The server of an account is one of:\n"
           u"      host, host:port      port 110; encrypted with STLS when the server offers it (certificate\n"
           u"                           checked; a failed upgrade is an error, never a plain fall-back)\n"
           u"      pop3s://host[:port]  TLS from the first byte, port 995\n"
           u"      pop3://host[:port]   plain, without STLS (APOP when the server offers it)\n"_s;
}

int MailCommands::run(const QStringList& arguments)
{
    QTextStream out(stdout);
    Request request;
    // arguments starts with the command's name; parse gets only what follows it.
    request.command = arguments.value(0);
    bool helpAsked = false;
    const QString error = parse(arguments.mid(1), request, helpAsked);
    // Help is checked before the error text: parse returns with an empty error as soon as --help
    // is seen, without reading the rest.
    if (helpAsked) {
        out << help();
        return EXIT_OK;
    }
    if (!error.isEmpty()) {
        QTextStream(stderr) << "posterak-cli: " << displaytext::cleanDisplayText(error, 2000)
                            << " (see posterak-cli --help)\n";
        return EXIT_BAD;
    }
    if (request.command == "count"_L1) {
        return count(request, out);
    }
    if (request.command == "list"_L1) {
        return list(request, out);
    }
    if (request.command == "status"_L1) {
        return status(request, out);
    }
    if (request.command == "delete"_L1) {
        return deleteMessages(request, out);
    }
    // Every command other than the four above lands here. handles admits only five names, so this
    // is header.
    return header(request, out);
}

} // namespace posterak
