/*
 * Implements the scripted clients behind ScriptedMailClients. Each client turns a call into a
 * stored answer closure plus a one-shot timer, writes the call to the factory's log and has the
 * factory update its busy peaks per server and per mailbox. When the timer fires, after the
 * mailbox's delay or on release() for HOLD, the client checks the mailbox's scripted error and
 * then the shared password, and either runs the closure against the mailbox or emits that failure
 * on the signal for the call's kind. A new call on a busy client first aborts the old one, so a
 * client never holds more than one answer. The factory watches its clients through QPointer, so
 * destroyed clients drop out of busy counts, peaks and releases.
 */
#include "ScriptedMailClients.h"

#include "SampleMail.h"
#include "base/pop3/SessionError.h"

#include <QTimer>
#include <functional>

using namespace Qt::StringLiterals;

namespace posterak::testing {

using namespace pop3;

// Messages are numbered from 1 in sample order, and each size is the raw byte count. The last
// field marks the header as read, and every message gets the same fixed date string.
ScriptedMailbox ScriptedMailbox::sample(const QString& user)
{
    ScriptedMailbox mailbox;
    const QList<SampleMessage> messages = SampleMail::mailbox(user).messages;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const SampleMessage& sample = messages.at(i);
        mailbox.messages.append({int(i + 1), u"uid-%1"_s.arg(i + 1), sample.raw.size(), sample.from, sample.subject,
                                 u"Mon, 1 Sep 2025 10:00:00 +0200"_s, true});
    }
    return mailbox;
}

// Only the error is set, so every call to this mailbox fails with ErrorCode::Connect and no
// messages are ever seen.
ScriptedMailbox ScriptedMailbox::unreachable()
{
    ScriptedMailbox mailbox;
    mailbox.error = sessionError(ErrorCode::Connect);
    return mailbox;
}

// One client: each call becomes an answer waiting on a timer of the client, so destroying the client drops it.
class ScriptedMailClient : public MailClient
{
public:
    // The timer is single-shot, so it fires at most once per started call. Its timeout runs
    // answer(), which ignores a timeout with nothing pending.
    explicit ScriptedMailClient(ScriptedMailClients& script) : m_script(script)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
    }

    // The client is busy exactly while an answer closure is pending; answer() and abort() both
    // clear it.
    bool isBusy() const override { return bool(m_answer); }

    void count(const Credentials& credentials) override
    {
        start(credentials, u"count"_s, [this](const ScriptedMailbox& mailbox) {
            Q_EMIT countFinished(withLogin(SessionResult<int>(int(mailbox.messages.size())), mailbox));
        });
    }

    void scan(const Credentials& credentials, const std::optional<MailboxStamp>& last) override
    {
        // The stamp only feeds the call log; for example, last {count 3, size 4200} logs "scan
        // USER 3:4200".
        const QString stamp = last ? u"%1:%2"_s.arg(last->count).arg(last->size) : QString();
        start(credentials, u"scan"_s, stamp, [this, last](const ScriptedMailbox& mailbox) {
            MailboxScan scan;
            scan.count = int(mailbox.messages.size());
            for (const MessageSummary& message : mailbox.messages) {
                scan.size += message.size;
            }
            // Unchanged means the same count and total size as the stamp, and then scan.messages
            // stays empty. For example, last {2, 900} against two messages of 400 and 500 bytes is
            // unchanged.
            const bool changed = !last || last->count != scan.count || last->size != scan.size;
            // listingRefused only shows on a changed mailbox; an unchanged one never reaches the
            // listing here.
            if (changed && mailbox.listingRefused) {
                scan.listingRefused = true;
            } else if (changed) {
                // UIDL and LIST give no headers.
                QList<MessageSummary> listed;
                for (const MessageSummary& message : mailbox.messages) {
                    // Only number, uid and size carry over. Sender, subject and date stay empty,
                    // and headerRead is false.
                    listed.append({message.number, message.uid, message.size, {}, {}, {}, false});
                }
                scan.messages = listed;
            }
            Q_EMIT scanFinished(withLogin(SessionResult<MailboxScan>(scan), mailbox));
        });
    }

    void list(const Credentials& credentials, const KnownSizes& known) override
    {
        // The numbers logged come from the mailbox as it is when the call starts. The answer
        // recomputes them from the mailbox at answer time.
        QStringList tops;
        if (!known.isEmpty()) {
            for (const MessageSummary& message : m_script.mailbox(credentials.user).messages) {
                if (isAskedFor(message, known)) {
                    tops.append(QString::number(message.number));
                }
            }
        }
        // Example: known holds uid-1 at its true size and uid-2 at a wrong size, in a mailbox of
        // three. The log reads "top 2,3". If every message matches, it logs "top none"; an empty
        // known map logs no detail at all.
        const QString asked = tops.isEmpty() ? u"none"_s : tops.join(u',');
        start(credentials, u"list"_s, known.isEmpty() ? QString() : u"top "_s + asked,
              [this, known](const ScriptedMailbox& mailbox) {
                  QList<MessageSummary> listed;
                  // Each message is a copy, so clearing its fields leaves the scripted mailbox
                  // untouched.
                  for (MessageSummary message : mailbox.messages) {
                      // With an empty known map, every message counts as asked for, so all headers
                      // come back.
                      message.headerRead = isAskedFor(message, known);
                      if (!message.headerRead) {
                          message.from.clear();
                          message.subject.clear();
                          message.date.clear();
                      }
                      listed.append(message);
                  }
                  Q_EMIT listFinished(withLogin(SessionResult<QList<MessageSummary>>(listed), mailbox));
              });
    }

    void deleteMessages(const Credentials& credentials, const QList<MessageRef>& messages) override
    {
        QStringList refs;
        for (const MessageRef& ref : messages) {
            refs.append(u"%1:%2"_s.arg(ref.number).arg(ref.uid));
        }
        start(credentials, u"delete"_s, refs.join(u' '),
              [this, messages, user = credentials.user](const ScriptedMailbox&) {
                  ScriptedMailbox& mailbox = m_script.mailbox(user);
                  DeleteOutcome outcome;
                  QList<qsizetype> gone;
                  for (const MessageRef& ref : messages) {
                      // Every lookup runs before any removal, so refs match the numbering the call
                      // was made with. A missing ref fails alone with NoSuchMessage while the
                      // others are still deleted.
                      const qsizetype at = indexOf(mailbox, ref);
                      if (at < 0) {
                          outcome.failed.append({ref, sessionError(ErrorCode::NoSuchMessage)});
                      } else {
                          // The deleted entry records the number the message had before
                          // renumbering.
                          outcome.deleted.append({ref, mailbox.messages.at(at).number});
                          gone.append(at);
                      }
                  }
                  // Removing from the highest index down keeps the lower indices still valid; for
                  // example, gone {1, 3} removes 3 and then 1.
                  std::sort(gone.begin(), gone.end(), std::greater<>());
                  for (qsizetype at : gone) {
                      mailbox.messages.removeAt(at);
                  }
                  // The remaining messages are renumbered from 1. For example, deleting 2 out of
                  // 1..4 leaves 1, 2, 3, where the old 3 is now 2.
                  for (qsizetype i = 0; i < mailbox.messages.size(); ++i) {
                      mailbox.messages[i].number = int(i + 1);
                  }
                  Q_EMIT deleteFinished(withLogin(SessionResult<DeleteOutcome>(outcome), mailbox));
              });
    }

    void fetchHeader(const Credentials& credentials, const MessageRef& message) override
    {
        start(credentials, u"header"_s, u"%1:%2"_s.arg(message.number).arg(message.uid),
              [this, message](const ScriptedMailbox& mailbox) {
                  // A miss emits NoSuchMessage, still carrying the mailbox's login flag.
                  const qsizetype at = indexOf(mailbox, message);
                  if (at < 0) {
                      Q_EMIT headerFinished(
                          withLogin(SessionResult<HeaderInfo>(sessionError(ErrorCode::NoSuchMessage)), mailbox));
                      return;
                  }
                  const MessageSummary& found = mailbox.messages.at(at);
                  // (size + 1023) / 1024 rounds up to whole units of 1024: 1 byte gives 1, 1024
                  // gives 1 and 1025 gives 2. The raw header holds only From and Subject.
                  const HeaderInfo info{found.from, found.date, (found.size + 1023) / 1024, found.subject,
                                        u"From: %1\r\nSubject: %2\r\n"_s.arg(found.from, found.subject)};
                  Q_EMIT headerFinished(withLogin(SessionResult<HeaderInfo>(info), mailbox));
              });
    }

    // Does nothing unless a call is pending. Otherwise it logs "abort USER", stops the timer and
    // emits ErrorCode::Aborted for the pending kind, inside this call rather than from the event
    // loop. The result does not go through withLogin.
    void abort() override
    {
        if (!m_answer) {
            return;
        }
        m_script.m_calls.append(u"abort "_s + m_user);
        m_timer.stop();
        // The closure is cleared before emitting, so a slot that checks isBusy() or starts a new
        // call sees the client idle.
        m_answer = nullptr;
        // The error is built once as an int result, and the other kinds reuse it through error().
        const SessionResult<int> aborted(sessionError(ErrorCode::Aborted));
        switch (m_kind) {
        case Kind::Count:
            Q_EMIT countFinished(aborted);
            break;
        case Kind::Scan:
            Q_EMIT scanFinished(SessionResult<MailboxScan>(aborted.error()));
            break;
        case Kind::List:
            Q_EMIT listFinished(SessionResult<QList<MessageSummary>>(aborted.error()));
            break;
        case Kind::Delete:
            Q_EMIT deleteFinished(SessionResult<DeleteOutcome>(aborted.error()));
            break;
        case Kind::Header:
            Q_EMIT headerFinished(SessionResult<HeaderInfo>(aborted.error()));
            break;
        }
    }

    const QString& server() const { return m_server; }
    const QString& user() const { return m_user; }

    // Restarting the timer at 0 moves a held or slower answer to the next event-loop turn. A
    // client for another user, or one with nothing pending, is left alone.
    void releaseIfFor(const QString& user)
    {
        if (m_answer && m_user == user) {
            m_timer.start(0);
        }
    }

private:
    enum class Kind {
        Count,
        Scan,
        List,
        Delete,
        Header,
    };
    using Answer = std::function<void(const ScriptedMailbox&)>;

    // Every answered result, success or scripted failure, carries the mailbox's plainLogin flag.
    template <typename T> static SessionResult<T> withLogin(SessionResult<T> result, const ScriptedMailbox& mailbox)
    {
        result.setPlainLogin(mailbox.plainLogin);
        return result;
    }

    // A listing asks the server for the header of a message the caller does not hold by id and size.
    static bool isAskedFor(const MessageSummary& message, const KnownSizes& known)
    {
        // A message with an empty uid cannot be matched by id, so it is always asked for. A
        // message found with a different size is asked for too.
        const auto found = message.uid.isEmpty() ? known.cend() : known.constFind(message.uid);
        return found == known.cend() || *found != message.size;
    }

    // The message the reference names: by its unique id when it has one, else by its number.
    static qsizetype indexOf(const ScriptedMailbox& mailbox, const MessageRef& ref)
    {
        for (qsizetype i = 0; i < mailbox.messages.size(); ++i) {
            const MessageSummary& message = mailbox.messages.at(i);
            // When the ref has a uid, its number is ignored, so a number made stale by renumbering
            // still finds the message.
            if (ref.uid.isEmpty() ? message.number == ref.number : message.uid == ref.uid) {
                return i;
            }
        }
        return -1;
    }

    void start(const Credentials& credentials, const QString& what, const Answer& answer)
    {
        start(credentials, what, {}, answer);
    }

    void start(const Credentials& credentials, const QString& what, const QString& detail, const Answer& answer)
    {
        // Any pending call is aborted first, so its "abort USER" line and Aborted signal come
        // before the new call is logged.
        abort();
        // Any word other than the first four maps to Header; the callers here pass only the five
        // known words.
        m_kind = what == "count"_L1    ? Kind::Count
                 : what == "scan"_L1   ? Kind::Scan
                 : what == "list"_L1   ? Kind::List
                 : what == "delete"_L1 ? Kind::Delete
                                       : Kind::Header;
        m_server = credentials.server;
        m_user = credentials.user;
        // The password is kept so it can be checked at answer time against the factory's; a
        // setPassword() made after the call still applies.
        m_password = credentials.password;
        m_script.m_calls.append(detail.isEmpty() ? what + u' ' + m_user : what + u' ' + m_user + u' ' + detail);
        m_answer = answer;
        // This runs after m_answer is set, so the client counts itself as busy in the peaks.
        m_script.noteBusy();
        // Looking up an unknown user inserts a mailbox that fails its login, so the delay read
        // here is 0.
        const ScriptedMailbox& mailbox = m_script.mailbox(m_user);
        // HOLD starts no timer; the answer waits for release() or abort().
        if (mailbox.delayMs != ScriptedMailbox::HOLD) {
            m_timer.start(mailbox.delayMs);
        }
    }

    void answer()
    {
        // Taking the closure first makes any later timeout a no-op and leaves the client idle
        // while signals are emitted.
        const Answer answer = std::exchange(m_answer, nullptr);
        if (!answer) {
            return;
        }
        const ScriptedMailbox& mailbox = m_script.mailbox(m_user);
        // The mailbox's own error wins over the password check; for example, an unreachable
        // mailbox reports Connect even with a wrong password.
        std::optional<Error> failure = mailbox.error;
        if (!failure && m_password != m_script.m_password) {
            failure = sessionError(ErrorCode::Login, Fault::None, "[AUTH] Authentication failed.");
        }
        if (!failure) {
            answer(mailbox);
            return;
        }
        // The same failure whatever was asked.
        const Error error = *failure;
        switch (m_kind) {
        case Kind::Count:
            Q_EMIT countFinished(withLogin(SessionResult<int>(error), mailbox));
            break;
        case Kind::Scan:
            Q_EMIT scanFinished(withLogin(SessionResult<MailboxScan>(error), mailbox));
            break;
        case Kind::List:
            Q_EMIT listFinished(withLogin(SessionResult<QList<MessageSummary>>(error), mailbox));
            break;
        case Kind::Delete:
            Q_EMIT deleteFinished(withLogin(SessionResult<DeleteOutcome>(error), mailbox));
            break;
        case Kind::Header:
            Q_EMIT headerFinished(withLogin(SessionResult<HeaderInfo>(error), mailbox));
            break;
        }
    }

    ScriptedMailClients& m_script;
    QTimer m_timer;
    Answer m_answer;
    Kind m_kind = Kind::Count;
    QString m_server;
    QString m_user;
    QString m_password;
};

ScriptedMailClients::ScriptedMailClients(QObject* parent) : QObject(parent)
{
}

ScriptedMailClients::~ScriptedMailClients() = default;

void ScriptedMailClients::setMailbox(const QString& user, const ScriptedMailbox& mailbox)
{
    // Replaces any mailbox already set for the user, including an unknown-user mailbox that
    // mailbox() inserted earlier.
    m_mailboxes[user] = mailbox;
}

void ScriptedMailClients::setPassword(const QString& password)
{
    m_password = password;
}

// Never returns a missing entry: an unknown user gets an inserted mailbox that fails with
// ErrorCode::Login, and later lookups find it. The reference points into the hash, so a later
// insertion can invalidate it.
ScriptedMailbox& ScriptedMailClients::mailbox(const QString& user)
{
    if (!m_mailboxes.contains(user)) {
        ScriptedMailbox unknown;
        unknown.error = sessionError(ErrorCode::Login, Fault::None, "unknown user");
        m_mailboxes.insert(user, unknown);
    }
    return m_mailboxes[user];
}

std::unique_ptr<MailClient> ScriptedMailClients::createClient()
{
    // Clients already destroyed have turned null through QPointer and are dropped here, so the
    // list does not grow with every client created.
    m_clients.removeAll(nullptr);
    // The caller owns the client; the factory only watches it.
    auto client = std::make_unique<ScriptedMailClient>(*this);
    m_clients.append(client.get());
    return client;
}

QStringList ScriptedMailClients::calls() const
{
    return m_calls;
}

QStringList ScriptedMailClients::takeCalls()
{
    // Returns the log and empties it, so a test can check one step's calls at a time.
    return std::exchange(m_calls, {});
}

int ScriptedMailClients::busy() const
{
    // Destroyed clients are skipped as null, and only those with a pending answer count.
    int count = 0;
    for (const QPointer<MailClient>& client : m_clients) {
        if (client && client->isBusy()) {
            ++count;
        }
    }
    return count;
}

int ScriptedMailClients::mostAtOnceToServer(const QString& server) const
{
    // Returns 0 for a server never seen busy.
    return m_mostToServer.value(server);
}

int ScriptedMailClients::mostAtOnceToMailbox(const QString& server, const QString& user) const
{
    // The key joins server and user with a newline, as noteBusy() builds it.
    return m_mostToMailbox.value(server + u'\n' + user);
}

// Recounts all busy clients per server and per server-and-user each time a call starts, and raises
// the stored peaks, which never fall. For example, three pending calls to one server, two of them
// for the same user, lift that server's peak to at least 3 and that mailbox's to at least 2.
void ScriptedMailClients::noteBusy()
{
    QHash<QString, int> toServer;
    QHash<QString, int> toMailbox;
    for (const QPointer<MailClient>& client : std::as_const(m_clients)) {
        if (client && client->isBusy()) {
            // Every client in the list came from createClient(), so the cast to ScriptedMailClient
            // holds.
            const auto* scripted = static_cast<const ScriptedMailClient*>(client.data());
            ++toServer[scripted->server()];
            ++toMailbox[scripted->server() + u'\n' + scripted->user()];
        }
    }
    for (auto it = toServer.cbegin(); it != toServer.cend(); ++it) {
        m_mostToServer[it.key()] = std::max(m_mostToServer.value(it.key()), it.value());
    }
    for (auto it = toMailbox.cbegin(); it != toMailbox.cend(); ++it) {
        m_mostToMailbox[it.key()] = std::max(m_mostToMailbox.value(it.key()), it.value());
    }
}

// Only pending calls for that user are affected, on every server.
void ScriptedMailClients::release(const QString& user)
{
    for (const QPointer<MailClient>& client : m_clients) {
        if (client) {
            static_cast<ScriptedMailClient*>(client.data())->releaseIfFor(user);
        }
    }
}

void ScriptedMailClients::abort()
{
    // The loop runs over a copy, because a slot reacting to Aborted may create clients and change
    // m_clients.
    const QList<QPointer<MailClient>> clients = m_clients;
    for (const QPointer<MailClient>& client : clients) {
        if (client) {
            client->abort();
        }
    }
}

} // namespace posterak::testing
