// posterak-bench-round ENV_FILE [--runs N] [--rtt MS]
// Times scheduled rounds of twenty accounts (the soak set of the test Dovecot) behind delay proxies of RTT_MS
// round trip (100 by default), as the program runs them, next to one account's check: twenty accounts at twenty
// servers (a proxy each, so each is a server of its own) and twenty at one server, at the default settings and
// one after another. Then the same rounds with a first account whose server accepts the connection and never
// answers: how long the others' results take to show, next to the time-out that server holds its own for.
// bench/round.sh starts the server and calls this.
#include "DelayProxy.h"
#include "Median.h"
#include "RecordingTrayPort.h"
#include "TestServerEnv.h"
#include "base/accounts/AccountTable.h"
#include "base/checking/CheckingSettings.h"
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
#include <memory>
#include <vector>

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
    // Twenty servers as the checker tells them apart (host and port), all in front of the one Dovecot.
    std::vector<std::unique_ptr<DelayProxy>> proxies;
    for (int n = 0; n < 20; ++n) {
        proxies.push_back(std::make_unique<DelayProxy>(env.pop3sPort(), std::chrono::milliseconds(rtt)));
        if (!proxies.back()->listen()) {
            QTextStream(stderr) << "delay proxy: " << proxies.back()->errorString() << '\n';
            return 2;
        }
    }
    SilentServer silent;
    const auto serverOf = [&](int n) { return u"pop3s://127.0.0.1:%1"_s.arg(proxies.at(std::size_t(n))->port()); };

    QList<Account> oneServer;
    QList<Account> twentyServers;
    for (int n = 1; n <= 20; ++n) {
        const QString user = u"soak%1"_s.arg(n, 2, 10, QLatin1Char('0'));
        oneServer.append({user, serverOf(0), user, env.password(), u"1"_s, true});
        twentyServers.append({user, serverOf(n - 1), user, env.password(), u"1"_s, true});
    }
    const auto deadFirst = [&](const QList<Account>& accounts) {
        QList<Account> withDead = accounts.mid(1);
        withDead.prepend({u"mrtvy"_s, u"pop3s://127.0.0.1:%1"_s.arg(silent.port()), u"mrtvy"_s, u"x"_s, u"1"_s, true});
        return withDead;
    };

    struct Case
    {
        QString name;
        QList<Account> accounts;
        int parallel;
    };
    const int byDefault = CheckingSettings::DEFAULT_PARALLEL_CHECKS;
    const QList<Case> cases{
        {u"1 account (the slowest single check)"_s, oneServer.mid(0, 1), 1},
        {u"20 accounts at 20 servers (default)"_s, twentyServers, byDefault},
        {u"20 accounts at one server (default)"_s, oneServer, byDefault},
        {u"20 accounts, one after another"_s, twentyServers, 1},
        {u"dead first + 19 at 19 servers (default)"_s, deadFirst(twentyServers), byDefault},
        {u"dead first + 19 at one server (default)"_s, deadFirst(oneServer), byDefault},
    };
    out << "round trip " << rtt << " ms, time-out " << TIMEOUT_MS << " ms (median of " << runs << " runs)\n";
    out << qSetFieldWidth(40) << Qt::left << "round" << qSetFieldWidth(14) << Qt::right << "round ms"
        << "others shown" << qSetFieldWidth(0) << '\n';
    // First rounds warm Dovecot and the sessions' memory of each server's capabilities.
    runRound(oneServer.mid(0, 1), 1, env.caFile());
    runRound(twentyServers, byDefault, env.caFile());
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
