// Rounds end to end: real sessions against the test Dovecot (and the fake server for a hostile one), for what
// only a real server shows: its listing decoded, its own words for a refused login, the time-outs.
#include "CheckingRig.h"
#include "FakePop3Server.h"
#include "ServerRows.h"
#include "TestServerEnv.h"
#include "base/pop3/SessionError.h"
#include "base/pop3/SessionFactory.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak;
using namespace posterak::testing;

namespace {

// A port on 127.0.0.1 where nothing listens: the connection is refused at once.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

struct Real
{
    explicit Real(const TestServerEnv& env, int timeoutMs = 10000) : rig(pop, env.stlsServer(), env.password())
    {
        pop.setOptions({timeoutMs, env.caFile()});
    }

    static Account unreachable(const QString& name)
    {
        return {name, u"pop3://127.0.0.1:%1"_s.arg(closedPort()), u"nikdo"_s, u"heslo"_s, u"1"_s, true};
    }

    pop3::SessionFactory pop;
    CheckingRig rig;
};

} // namespace

class TestMailCheckerDovecot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void effectOrder_data();
    void effectOrder();
    void failingAccount();
    void hostileServerAmongOthers();
    void checkNowListsMessagesInAccountOrder();
    void silentServerSideBySide_data();
    void silentServerSideBySide();

private:
    TestServerEnv m_env;
};

void TestMailCheckerDovecot::initTestCase()
{
    QString error;
    QVERIFY2(m_env.load(TESTS_BINARY_DIR "/dovecot/env"_L1, &error), qPrintable(error));
}

void TestMailCheckerDovecot::effectOrder_data()
{
    addEffectOrderRows();
}

void TestMailCheckerDovecot::effectOrder()
{
    QFETCH(bool, checkNow);
    QFETCH(QStringList, expected);

    Real real(m_env);
    CheckingRig& rig = real.rig;
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s)});
    rig.takeLog();

    if (checkNow) {
        rig.checker().checkNow();
    } else {
        rig.checker().tick();
    }
    QVERIFY(rig.waitForRounds(1));

    QCOMPARE(rig.takeLog(), expected);
}

void TestMailCheckerDovecot::failingAccount()
{
    Real real(m_env);
    CheckingRig& rig = real.rig;
    Account wrongPassword = rig.account(u"B"_s, u"svoboda"_s);
    wrongPassword.password = u"spatne-heslo"_s;
    rig.table.setAccounts({Real::unreachable(u"A"_s), wrongPassword, rig.account(u"C"_s, u"hlavicka"_s)});

    rig.checker().tick();
    QVERIFY(rig.waitForRounds(1));

    QCOMPARE(rig.status(0), FAILED);
    QVERIFY(!rig.tooltip(0).isEmpty());
    QVERIFY(rig.tooltip(0) != FAILED && rig.tooltip(0) != IDLE);
    QCOMPARE(rig.status(1), FAILED);
    QVERIFY2(rig.tooltip(1).contains(u"Authentication failed"_s), qPrintable(rig.tooltip(1))); // Dovecot's words
    QVERIFY(rig.tooltip(1) != rig.tooltip(0));
    QCOMPARE(rig.status(2), IDLE);
    QCOMPARE(rig.display.label(), u"NEČINNÝ"_s);
    QCOMPARE(rig.display.image(), TrayIcon::Error);
    QCOMPARE(rig.balloons().value(0).szInfo,
             u"Na účtu 'C' máte 1 zpráv.\r\nCelkem: 1 zpráv na všech účtech.\r\nKlikněte na ikonu pro stažení."_s);

    // The reason stays until the account is checked successfully again.
    Account fixed = wrongPassword;
    fixed.password = m_env.password();
    rig.table.updateAccount(1, fixed);
    rig.checker().tick();
    QVERIFY(rig.waitForRounds(2));
    QCOMPARE(rig.status(0), FAILED);
    QCOMPARE(rig.status(1), IDLE);
    QCOMPARE(rig.tooltip(1), IDLE);
}

// A server that takes STLS and then never speaks TLS holds the round for one time-out, not more; the
// accounts before and after it are checked as usual, and one reached in the clear says so in its tooltip.
void TestMailCheckerDovecot::hostileServerAmongOthers()
{
    test::FakePop3Server hostile;
    hostile.send("+OK ready\r\n").expect("CAPA").send("+OK\r\nSTLS\r\nUSER\r\n.\r\n").expect("STLS");
    hostile.send("+OK begin\r\n").stall();
    QVERIFY(hostile.listen());

    Real real(m_env, 500);
    CheckingRig& rig = real.rig;
    Account plain = rig.account(u"C"_s, u"hlavicka"_s);
    plain.server = m_env.plainServer();
    rig.table.setAccounts(
        {rig.account(u"A"_s, u"svoboda"_s), {u"B"_s, hostile.address(), u"joe"_s, u"heslo"_s, u"1"_s, true}, plain});
    QElapsedTimer clock;
    clock.start();
    rig.checker().tick();
    QVERIFY(rig.waitForRounds(1));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));

    QCOMPARE(rig.status(0), IDLE);
    QCOMPARE(rig.tooltip(0), IDLE);
    QCOMPARE(rig.status(1), FAILED);
    QVERIFY2(rig.tooltip(1).startsWith(u"Server neodpověděl včas"_s), qPrintable(rig.tooltip(1)));
    QCOMPARE(rig.status(2), IDLE);
    // The account asks for the clear (pop3://), though the server offers STLS.
    QCOMPARE(rig.tooltip(2),
             IDLE + u"\nPřihlášení nebylo šifrováno (účet je nastaven na nešifrované spojení pop3://)."_s);
    QCOMPARE(rig.balloons().value(0).szInfo, u"Na účtu 'A' máte 2 zpráv.\r\nNa účtu 'C' máte 1 zpráv.\r\n"
                                             u"Celkem: 3 zpráv na všech účtech.\r\nKlikněte na ikonu pro stažení."_s);
}

void TestMailCheckerDovecot::checkNowListsMessagesInAccountOrder()
{
    Real real(m_env);
    checkNowListsInAccountOrder(real.rig, m_env.stlsServer());
}

void TestMailCheckerDovecot::silentServerSideBySide_data()
{
    addServerRows();
}

// Four accounts checked at once, the second on a server that takes the connection and never speaks: the accounts
// after it are shown long before its time-out, and it fails on its own time.
void TestMailCheckerDovecot::silentServerSideBySide()
{
    QFETCH(QString, server);
    TestServerEnv env;
    QString error;
    QVERIFY2(env.load(serverEnvFile(server), &error), qPrintable(error));
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));

    constexpr int TIMEOUT_MS = 4000;
    Real real(env, TIMEOUT_MS);
    CheckingRig& rig = real.rig;
    rig.rebuild({.parallelChecks = 4});
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s),
                           {u"B"_s, u"pop3://127.0.0.1:%1"_s.arg(silent.serverPort()), u"joe"_s, u"x"_s, u"1"_s, true},
                           rig.account(u"C"_s, u"hlavicka"_s),
                           rig.account(u"D"_s, u"prazdna"_s)});
    for (int row = 0; row < 4; ++row) {
        rig.table.setStatus(row, FAILED, u"dřívější"_s);
    }
    QElapsedTimer clock;
    clock.start();
    rig.checker().tick();
    QTRY_VERIFY_WITH_TIMEOUT(rig.status(3) == IDLE, TIMEOUT_MS);
    QVERIFY2(clock.elapsed() < TIMEOUT_MS - 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(rig.status(0), IDLE);
    QCOMPARE(rig.status(1), CHECKING);
    QCOMPARE(rig.status(2), IDLE);

    QVERIFY(rig.waitForRounds(1));
    QCOMPARE(rig.status(1), FAILED);
    QVERIFY2(rig.tooltip(1).startsWith(u"Server neodpověděl včas"_s), qPrintable(rig.tooltip(1)));
    QCOMPARE(rig.balloons().value(0).szInfo, u"Na účtu 'A' máte 2 zpráv.\r\nNa účtu 'C' máte 1 zpráv.\r\n"
                                             u"Celkem: 3 zpráv na všech účtech.\r\nKlikněte na ikonu pro stažení."_s);
}

QTEST_GUILESS_MAIN(TestMailCheckerDovecot)
#include "tst_MailChecker_dovecot.moc"
