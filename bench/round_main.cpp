// posterak-bench-round ENV_FILE [--runs N] [--rtt MS]
// Times scheduled rounds of twenty accounts (the soak set of the test Dovecot) behind a delay proxy of RTT_MS
// round trip (100 by default), as the program runs them: checked one after another, and side by side. Then the
// same round with a first account whose server accepts the connection and never answers: how long the others'
// results take to show, next to the time-out that server holds its own for.
// bench/round.sh starts the server and calls this.
#include "DelayProxy.h"
#include "Median.h"
#include "RecordingTrayPort.h"
#include "TestServerEnv.h"
#include "base/accounts/AccountTable.h"
#include "base/checking/MailChecker.h"
#include "base/pop3/SessionFactory.h"
#include "base/tray/StatusDisplay.h"
#include "base/tray/TrayController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace posterak;
using posterak::bench::median;
using posterak::testing::DelayProxy;
using posterak::testing::TestServerEnv;

namespace {

constexpr int TIMEOUT_MS = 10000; // the program's poptimeout

// A server that takes the connection and says nothing, ever.
class SilentServer
{
public:
    SilentServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

struct Timing
{
    double roundMs = 0;
    double othersShownMs = 0; // the last result of an account that answers
};

// One scheduled round over these accounts; the clock runs from the tick to the end of the round.
Timing runRound(const QList<Account>& accounts, int parallel, const QString& caFile)
{
    StatusDisplay display;
    RecordingTrayPort port;
    TrayController tray(display, port);
    AccountTable table(u"Nečinný"_s);
    pop3::SessionFactory pop;
    pop3::SessionOptions options = pop.options();
    options.caFile = caFile;
    options.timeoutMs = TIMEOUT_MS;
    pop.setOptions(options);
    MailChecker checker(table, display, tray, pop, {.parallelChecks = parallel});
    table.setAccounts(accounts);

    Timing timing;
    QElapsedTimer clock;
    QEventLoop loop;
    QObject::connect(&checker, &MailChecker::roundFinished, &loop, &QEventLoop::quit);
    QObject::connect(&table, &AccountTable::dataChanged, [&](const QModelIndex& index) {
        if (accounts.at(index.row()).name != u"mrtvy"_s && table.status(index.row()) != u"Kontrola"_s) {
            timing.othersShownMs = double(clock.nsecsElapsed()) / 1e6;
        }
    });
    clock.start();
    checker.tick();
    // Waits without polling: a busy wait here would take the processor from the checks it times.
    loop.exec();
    timing.roundMs = double(clock.nsecsElapsed()) / 1e6;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.account(row).name != u"mrtvy"_s && table.status(row) != u"Nečinný"_s) {
            QTextStream(stderr) << "account " << table.account(row).name << ": " << table.status(row) << '\n';
        }
    }
    return timing;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    QTextStream out(stdout);
    int runs = 5;
    int rtt = 100;
    if (const qsizetype at = arguments.indexOf(u"--runs"_s); at >= 0 && at + 1 < arguments.size()) {
        runs = std::max(1, arguments.at(at + 1).toInt());
        arguments.remove(at, 2);
    }
    if (const qsizetype at = arguments.indexOf(u"--rtt"_s); at >= 0 && at + 1 < arguments.size()) {
        rtt = std::max(0, arguments.at(at + 1).toInt());
        arguments.remove(at, 2);
    }
    TestServerEnv env;
    QString error;
    if (arguments.size() != 1 || !env.load(arguments.first(), &error)) {
        QTextStream(stderr) << "usage: posterak-bench-round ENV_FILE [--runs N] [--rtt MS]\n" << error << '\n';
        return 2;
    }
    DelayProxy proxy(env.pop3sPort(), std::chrono::milliseconds(rtt));
    if (!proxy.listen()) {
        QTextStream(stderr) << "delay proxy: " << proxy.errorString() << '\n';
        return 2;
    }
    SilentServer silent;
    const QString server = u"pop3s://127.0.0.1:%1"_s.arg(proxy.port());

    QList<Account> twenty;
    for (int n = 1; n <= 20; ++n) {
        const QString user = u"soak%1"_s.arg(n, 2, 10, QLatin1Char('0'));
        twenty.append({user, server, user, env.password(), u"1"_s, true});
    }
    QList<Account> withDead = twenty.mid(1);
    withDead.prepend({u"mrtvy"_s, u"pop3s://127.0.0.1:%1"_s.arg(silent.port()), u"mrtvy"_s, u"x"_s, u"1"_s, true});

    struct Case
    {
        QString name;
        QList<Account> accounts;
        int parallel;
    };
    const QList<Case> cases{
        {u"1 account (the slowest single check)"_s, twenty.mid(0, 1), 1},
        {u"20 accounts, one after another"_s, twenty, 1},
        {u"20 accounts, 4 at once"_s, twenty, 4},
        {u"20 accounts, 8 at once"_s, twenty, 8},
        {u"20 accounts, 20 at once"_s, twenty, 20},
        {u"dead first + 19, 4 at once"_s, withDead, 4},
        {u"dead first + 19, 20 at once"_s, withDead, 20},
    };
    out << "round trip " << rtt << " ms, time-out " << TIMEOUT_MS << " ms (median of " << runs << " runs)\n";
    out << qSetFieldWidth(40) << Qt::left << "round" << qSetFieldWidth(14) << Qt::right << "round ms"
        << "others shown" << qSetFieldWidth(0) << '\n';
    // A first round warms Dovecot and the session's memory of the server's capabilities.
    runRound(twenty.mid(0, 1), 1, env.caFile());
    double single = 0;
    for (const Case& c : cases) {
        QList<double> round;
        QList<double> shown;
        for (int run = 0; run < runs; ++run) {
            const Timing timing = runRound(c.accounts, c.parallel, env.caFile());
            round.append(timing.roundMs);
            shown.append(timing.othersShownMs);
        }
        if (single == 0) {
            single = median(round);
        }
        out << qSetFieldWidth(40) << Qt::left << c.name << qSetFieldWidth(14) << Qt::right
            << QString::number(median(round), 'f', 0) << QString::number(median(shown), 'f', 0) << qSetFieldWidth(0)
            << "   (" << QString::number(median(shown) / single, 'f', 2) << "x one account)\n";
        out.flush();
    }
    return 0;
}
