// posterak-bench ENV_FILE RTT_MS:PORT... [--runs N] [--only TEXT]
// Times the POP3 engine against the test Dovecot through delay proxies (one per round-trip time, each
// forwarding to the POP3S port) next to the limit: a client that sends every command at once (and posterak-cli's
// repeated listing, the whole process timed). Then what a scheduled check of an unchanged mailbox costs on the
// wire, and how long the window's thread waits while the mailbox memory opens and reads 100,000 remembered
// messages.
// --only runs the tasks whose name holds TEXT (for a profiler, which needs no other task).
// bench/run.sh starts the server and the proxies and calls this.
#include "DelayProxy.h"
#include "MaildirWriter.h"
#include "Median.h"
#include "ReferenceClient.h"
#include "SampleMail.h"
#include "SessionWait.h"
#include "TestServerEnv.h"
#include "base/accounts/AccountFile.h"
#include "base/memory/MailboxMemory.h"
#include "base/pop3/CapabilityCache.h"
#include "engine/memory/MemoryStore.h"
#include "engine/pop3/MailboxSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace posterak::pop3;
using posterak::bench::median;
using posterak::bench::ReferenceClient;
using posterak::testing::MaildirWriter;
using posterak::testing::SampleMail;
using posterak::testing::TestServerEnv;
using posterak::testing::waitForResult;

namespace {

constexpr int DELETED = 100;
const QString DELETE_USER = u"bench-mazani"_s;

// One timed run in milliseconds, or an error text.
struct Run
{
    double ms = 0;
    QString error;
};

struct Task
{
    QString name;
    std::function<Run()> engine;
    std::function<Run()> limit;
    std::function<QString()> restore; // puts the mailbox back after a run; returns an error text
};

class Bench
{
public:
    Bench(TestServerEnv env, quint16 port) : m_env(std::move(env)), m_port(port)
    {
        m_options.caFile = m_env.caFile();
        m_options.timeoutMs = 60000;
    }

    QList<Task> tasks()
    {
        return {
            {u"count (log in, STAT, QUIT)"_s, [this] { return engineCount(u"bench2000"_s); },
             [this] { return limit(u"bench2000"_s, {"STAT"}); }, [] { return QString(); }},
            {u"count, server not yet known"_s, [this] { return engineCount(u"bench2000"_s, Cache::Fresh); },
             [this] { return limit(u"bench2000"_s, {"STAT"}); }, [] { return QString(); }},
            {u"headers of 2,000 messages"_s, [this] { return engineList(u"bench2000"_s, 2000); },
             [this] { return limit(u"bench2000"_s, listCommands(2000)); }, [] { return QString(); }},
            {u"headers of 10,000 messages"_s, [this] { return engineList(u"bench10000"_s, 10000); },
             [this] { return limit(u"bench10000"_s, listCommands(10000)); }, [] { return QString(); }},
            {u"delete 100 of 2,000 messages"_s, [this] { return engineDelete(); },
             [this] { return limit(DELETE_USER, deleteCommands()); }, [this] { return refill(); }},
            // What the summary does with a memory of the mailbox: UIDL and LIST, TOP for the new ones only. The
            // limit is the least a client can do to know what is there: log in, UIDL, QUIT.
            {u"check now, 10,000 held, 10 new"_s, [this] { return engineListKnown(u"bench10000"_s, 10000, 10); },
             [this] { return limit(u"bench10000"_s, {"UIDL"}); }, [] { return QString(); }},
            // The same through posterak-cli as a user runs it again and again, the process and its memory file
            // included; every header is held after the first (uncounted) run.
            {u"posterak-cli list, 10,000 held"_s, [this] { return cliList(u"bench10000"_s); },
             [this] { return limit(u"bench10000"_s, {"UIDL"}); }, [] { return QString(); }},
        };
    }

    // A scheduled check of a mailbox that did not change, in the clear so that the POP3 dialogue itself is
    // counted: its bytes both ways, or an error text.
    QString unchangedScanBytes(qint64& bytes)
    {
        posterak::testing::DelayProxy counter(m_env.pop3Port(), std::chrono::milliseconds(0));
        if (!counter.listen()) {
            return counter.errorString();
        }
        const Credentials plain{u"pop3://127.0.0.1:%1"_s.arg(counter.port()), u"bench2000"_s, m_env.password()};
        MailboxSession session;
        session.setOptions(m_options);
        const auto first =
            waitForResult(session, &MailboxSession::scanFinished, [&] { session.scan(plain, std::nullopt); });
        if (!first || !first->ok()) {
            return u"the first scan failed"_s;
        }
        const qint64 before = counter.bytesRelayed();
        const MailboxStamp stamp{first->value().count, first->value().size};
        const auto again = waitForResult(session, &MailboxSession::scanFinished, [&] { session.scan(plain, stamp); });
        if (!again || !again->ok() || again->value().messages) {
            return u"the second scan listed the mailbox again"_s;
        }
        // The proxy passes the server's last bytes on a moment after the session has them.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 200) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        bytes = counter.bytesRelayed() - before;
        return {};
    }

private:
    Credentials credentials(const QString& user) const
    {
        return {u"pop3s://127.0.0.1:%1"_s.arg(m_port), user, m_env.password()};
    }

    // Shared: what the program does, sessions learning from the ones before. Fresh: every run is a first
    // contact with the server, which waits for CAPA.
    enum class Cache {
        Shared,
        Fresh,
    };

    template <typename T>
    Run timed(void (MailClient::*finished)(const Result<T>&), const std::function<void(MailboxSession&)>& start,
              const std::function<QString(const T&)>& check, Cache cache = Cache::Shared)
    {
        MailboxSession session;
        session.setOptions(m_options);
        if (cache == Cache::Fresh) {
            session.setCapabilityCache(std::make_shared<CapabilityCache>());
        }
        QElapsedTimer clock;
        clock.start();
        const auto result = waitForResult(
            session, finished, [&] { start(session); }, 300000);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!result) {
            return {ms, u"no result"_s};
        }
        if (!result->ok()) {
            return {ms, result->error().text + u' ' + result->error().serverText};
        }
        return {ms, check(result->value())};
    }

    Run engineCount(const QString& user, Cache cache = Cache::Shared)
    {
        return timed<int>(
            &MailboxSession::countFinished, [&](MailboxSession& s) { s.count(credentials(user)); },
            [](const int& count) { return count > 0 ? QString() : u"empty mailbox"_s; }, cache);
    }

    Run engineList(const QString& user, int expected)
    {
        return timed<QList<MessageSummary>>(
            &MailboxSession::listFinished, [&](MailboxSession& s) { s.list(credentials(user)); },
            [expected](const QList<MessageSummary>& messages) {
                return messages.size() == expected && !messages.last().subject.isEmpty()
                           ? QString()
                           : u"%1 messages listed"_s.arg(messages.size());
            });
    }

    // Every 20th message, chosen by a list made before the clock starts.
    Run engineDelete()
    {
        MailboxSession lister;
        lister.setOptions(m_options);
        const auto listed =
            waitForResult(lister, &MailboxSession::listFinished, [&] { lister.list(credentials(DELETE_USER)); });
        if (!listed || !listed->ok() || listed->value().size() != 2000) {
            return {0, u"cannot list the mailbox to delete from: %1"_s.arg(
                           !listed        ? u"no result"_s
                           : listed->ok() ? u"%1 messages"_s.arg(listed->value().size())
                                          : listed->error().text)};
        }
        QList<MessageRef> refs;
        for (int n = 20; n <= 2000; n += 2000 / DELETED) {
            refs.append({n, listed->value().at(n - 1).uid});
        }
        return timed<DeleteOutcome>(
            &MailboxSession::deleteFinished,
            [&](MailboxSession& s) { s.deleteMessages(credentials(DELETE_USER), refs); },
            [](const DeleteOutcome& outcome) {
                return outcome.deleted.size() == DELETED ? QString()
                                                         : u"%1 messages deleted"_s.arg(outcome.deleted.size());
            });
    }

    // A listing that holds the headers of all but the last `fresh` messages, as the memory does after a check.
    Run engineListKnown(const QString& user, int expected, int fresh)
    {
        if (m_known.isEmpty()) {
            MailboxSession lister;
            lister.setOptions(m_options);
            const auto listed =
                waitForResult(lister, &MailboxSession::listFinished, [&] { lister.list(credentials(user)); });
            if (!listed || !listed->ok() || listed->value().size() != expected) {
                return {0, u"cannot list the mailbox"_s};
            }
            for (const MessageSummary& message : listed->value().mid(0, expected - fresh)) {
                m_known.insert(message.uid, message.size);
            }
        }
        return timed<QList<MessageSummary>>(
            &MailboxSession::listFinished, [&](MailboxSession& s) { s.list(credentials(user), m_known); },
            [expected, fresh](const QList<MessageSummary>& messages) {
                const auto read = std::count_if(messages.cbegin(), messages.cend(),
                                                [](const MessageSummary& m) { return m.headerRead; });
                return messages.size() == expected && read == fresh ? QString() : u"%1 headers asked for"_s.arg(read);
            });
    }

    Run cliList(const QString& user)
    {
        if (!m_cliData) {
            m_cliData = std::make_unique<QTemporaryDir>();
            const posterak::Account account{u"Bench"_s, credentials(user).server, user, m_env.password(), u"5"_s, true};
            if (const posterak::Result<void> written =
                    posterak::AccountFile::write(m_cliData->filePath(u"ucty.dat"_s), {account});
                !written.ok()) {
                return {0, written.error().text};
            }
        }
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"POSTERAK_DATA_DIR"_s, m_cliData->path());
        cli.setProcessEnvironment(environment);
        cli.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        cli.start(QStringLiteral(POSTERAK_CLI),
                  {u"list"_s, u"--ca-file"_s, m_env.caFile(), u"--timeout"_s, QString::number(m_options.timeoutMs)});
        const bool ended = cli.waitForFinished(300000);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!ended || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
            return {ms, u"posterak-cli list: "_s + QString::fromUtf8(cli.readAllStandardError()).trimmed()};
        }
        return {ms, {}};
    }

    Run limit(const QString& user, const QList<QByteArray>& task)
    {
        QList<QByteArray> commands{"USER " + user.toUtf8(), "PASS " + m_env.password().toUtf8()};
        commands += task;
        commands.append("QUIT");
        const ReferenceClient::Outcome outcome = ReferenceClient::run(m_port, m_env.caFile(), commands);
        return {outcome.elapsed ? double(outcome.elapsed->count()) / 1e6 : 0, outcome.error};
    }

    static QList<QByteArray> listCommands(int messages)
    {
        QList<QByteArray> commands{"UIDL", "LIST"};
        for (int n = 1; n <= messages; ++n) {
            commands.append("TOP " + QByteArray::number(n) + " 0");
        }
        return commands;
    }

    static QList<QByteArray> deleteCommands()
    {
        QList<QByteArray> commands;
        for (int n = 20; n <= 2000; n += 2000 / DELETED) {
            commands.append("DELE " + QByteArray::number(n));
        }
        return commands;
    }

    QString refill()
    {
        MaildirWriter writer = m_env.maildirWriter(DELETE_USER);
        for (int i = 0; i < DELETED; ++i) {
            if (QString error = writer.add(SampleMail::numbered(++m_refilled + 2000).raw); !error.isEmpty()) {
                return error;
            }
        }
        return {};
    }

    TestServerEnv m_env;
    quint16 m_port;
    SessionOptions m_options;
    int m_refilled = 0;
    KnownSizes m_known;
    std::unique_ptr<QTemporaryDir> m_cliData;
};

// The mailbox memory with `messages` remembered (sender, subject and date each) opened and read whole, as check now
// reads it, on its own thread; meanwhile a timer on this thread notes the longest time the event loop did not run.
// Prints the longest pause and how long the answer took.
void benchMemory(QTextStream& out, int messages)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(posterak::MailboxMemory::FILE_NAME));
    const posterak::MailboxId id{u"pop3s://pošta.example"_s, u"velka"_s};
    {
        posterak::MemoryStore store(path);
        posterak::MailboxNews news;
        news.count = messages;
        news.listed = true;
        for (int n = 1; n <= messages; ++n) {
            const posterak::testing::SampleMessage sample = SampleMail::numbered(n);
            news.written.append({u"uid-%1"_s.arg(n), sample.raw.size(), 1'700'000'000'000 + n, true, true, true,
                                 sample.from, sample.subject, u"Tue, 22 Oct 2024 12:00:00 +0200"_s});
            news.size += sample.raw.size();
        }
        store.apply(id, news, 1'700'000'000'000);
    }

    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    qint64 longestPause = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestPause = std::max(longestPause, sinceTick.restart()); });
    clock.start();
    sinceTick.start();
    ticker.start();
    qint64 answeredMs = -1;
    qsizetype read = 0;
    QObject context;
    {
        posterak::MailboxMemory memory(path);
        memory.read(id, true, &context, [&](const posterak::RememberedMailbox& mailbox) {
            answeredMs = clock.elapsed();
            read = mailbox.messages.size();
        });
        while (answeredMs < 0 && clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        ticker.stop();
    }
    out << "\nmailbox memory of " << messages << " messages: read whole in " << answeredMs << " ms (" << read
        << " messages); longest pause of the event loop meanwhile " << longestPause << " ms\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    int runs = 5;
    if (const qsizetype at = arguments.indexOf(u"--runs"_s); at >= 0 && at + 1 < arguments.size()) {
        runs = std::max(1, arguments.at(at + 1).toInt());
        arguments.remove(at, 2);
    }
    QString only;
    if (const qsizetype at = arguments.indexOf(u"--only"_s); at >= 0 && at + 1 < arguments.size()) {
        only = arguments.at(at + 1);
        arguments.remove(at, 2);
    }
    TestServerEnv env;
    QString error;
    if (arguments.size() < 2 || !env.load(arguments.first(), &error)) {
        err << "usage: posterak-bench ENV_FILE RTT_MS:PORT... [--runs N] [--only TEXT]\n" << error << '\n';
        return 2;
    }

    if (only.isEmpty() || u"memory"_s.contains(only)) {
        benchMemory(out, 100000);
    }

    bool failed = false;
    for (const QString& link : arguments.mid(1)) {
        const QStringList parts = link.split(u':');
        const quint16 port = parts.value(1).toUShort();
        out << "\nround trip " << parts.value(0) << " ms (median of " << runs << " runs)\n";
        out << qSetFieldWidth(32) << Qt::left << "task" << qSetFieldWidth(12) << Qt::right << "engine ms"
            << "limit ms"
            << "ratio" << qSetFieldWidth(0) << '\n';
        out.flush();
        Bench bench(env, port);
        for (const Task& task : bench.tasks()) {
            if (!task.name.contains(only)) {
                continue;
            }
            QList<double> engine;
            QList<double> limit;
            QString problem;
            // The first round warms Dovecot's indexes and caches and is not counted.
            for (int run = 0; run <= runs && problem.isEmpty(); ++run) {
                const Run e = task.engine();
                problem = e.error.isEmpty() ? task.restore() : u"engine: "_s + e.error;
                if (!problem.isEmpty()) {
                    break;
                }
                const Run l = task.limit();
                problem = l.error.isEmpty() ? task.restore() : u"limit: "_s + l.error;
                if (run > 0) {
                    engine.append(e.ms);
                    limit.append(l.ms);
                }
            }
            out << qSetFieldWidth(32) << Qt::left << task.name << qSetFieldWidth(12) << Qt::right;
            if (!problem.isEmpty()) {
                out << qSetFieldWidth(0) << "failed: " << problem << '\n';
                failed = true;
            } else {
                const double e = median(engine);
                const double l = median(limit);
                out << QString::number(e, 'f', 1) << QString::number(l, 'f', 1) << QString::number(e / l, 'f', 2)
                    << qSetFieldWidth(0) << '\n';
            }
            out.flush();
        }
    }
    if (only.isEmpty() || u"unchanged"_s.contains(only)) {
        qint64 bytes = 0;
        Bench plain(env, 0);
        const QString problem = plain.unchangedScanBytes(bytes);
        if (problem.isEmpty()) {
            out << "\nscheduled check of an unchanged mailbox (plain POP3): " << bytes << " bytes on the wire\n";
        } else {
            out << "\nscheduled check of an unchanged mailbox: failed: " << problem << '\n';
            failed = true;
        }
    }
    return failed ? 1 : 0;
}
