#include "FakePop3Server.h"
#include "RecordingTrayPort.h"
#include "SampleMail.h"
#include "TestServerEnv.h"
#include "base/accounts/AccountTable.h"
#include "base/auth/CredentialsProvider.h"
#include "base/checking/MailChecker.h"
#include "base/pop3/MailboxSession.h"
#include "base/pop3/SessionError.h"
#include "base/summary/SummaryList.h"
#include "base/tray/StatusDisplay.h"
#include "base/tray/TrayController.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;
using namespace posterak;

namespace {

constexpr int ROUND_LIMIT_MS = 30000;
const QString IDLE = u"Nečinný"_s;
const QString CHECKING = u"Kontrola"_s;
const QString FAILED = u"Chyba"_s;

QString iconName(TrayIcon icon)
{
    switch (icon) {
    case TrayIcon::Program:
        return u"Program"_s;
    case TrayIcon::Check:
        return u"Check"_s;
    case TrayIcon::Error:
        return u"Error"_s;
    case TrayIcon::Download:
        return u"Download"_s;
    case TrayIcon::NewMail:
        return u"NewMail"_s;
    }
    return u"?"_s;
}

// A port on 127.0.0.1 where nothing listens: the connection is refused at once.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// The main window's parts that a round touches, with one log of every visible effect in the order it
// happened: status cells, the display (Label1, Image1, window icon), tray calls and summary rows.
class Rig
{
public:
    explicit Rig(const testing::TestServerEnv& env) : m_env(env)
    {
        display.setLabel(u"NEČINNÝ"_s);
        tray.SetNidData();
        tray.add();
        session.setOptions({10000, env.caFile()});
        timer1.setInterval(60000);
        timer1.start();
        checker.setTimer(&timer1);
        checker.setSummaryProvider([this] { return summary.get(); });
        connectSummary();

        QObject::connect(&table, &AccountTable::dataChanged, &context,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             for (int row = from.row(); row <= to.row(); ++row) {
                                 if (from.column() <= AccountTable::Status && to.column() >= AccountTable::Status) {
                                     logStatus(row);
                                 }
                             }
                         });
        QObject::connect(&display, &StatusDisplay::changed, &context, [this] {
            note(u"display %1 %2 %3"_s.arg(display.label(), iconName(display.image()), iconName(display.windowIcon())));
        });
        QObject::connect(&checker, &MailChecker::roundFinished, &context, [this] { ++rounds; });
        takeLog();
    }

    Account account(const QString& name, const QString& user, const QString& interval = u"1"_s,
                    bool active = true) const
    {
        return {name, m_env.stlsServer(), user, m_env.password(), interval, active};
    }

    Account unreachable(const QString& name) const
    {
        return {name, u"pop3://127.0.0.1:%1"_s.arg(closedPort()), u"nikdo"_s, u"heslo"_s, u"1"_s, true};
    }

    void connectSummary()
    {
        QObject::connect(summary.get(), &SummaryList::modelReset, &context, [this] { note(u"summary cleared"_s); });
        QObject::connect(summary.get(), &SummaryList::rowsInserted, &context,
                         [this](const QModelIndex&, int first, int last) {
                             for (int i = first; i <= last; ++i) {
                                 const SummaryRow& row = summary->row(i);
                                 note(u"summary %1 %2"_s.arg(row.account, QString::number(row.number)));
                             }
                         });
    }

    QList<TrayRecord> balloons() const
    {
        QList<TrayRecord> records;
        for (const auto& call : port.calls()) {
            if (call.record.showsBalloon()) {
                records.append(call.record);
            }
        }
        return records;
    }

    QString status(int row) const { return table.status(row); }
    QString tooltip(int row) const
    {
        return table.data(table.index(row, AccountTable::Status), Qt::ToolTipRole).toString();
    }

    QStringList takeLog()
    {
        flushTray();
        return std::exchange(m_log, {});
    }

    // Tray calls are recorded by the port; they are moved into the log whenever another effect happens,
    // so the log keeps the true order.
    void flushTray()
    {
        const auto calls = port.calls();
        for (qsizetype i = m_traySeen; i < calls.size(); ++i) {
            const TrayRecord& record = calls.at(i).record;
            QString line = u"tray %1 %2"_s.arg(record.szTip, iconName(record.hIcon));
            if (record.showsBalloon()) {
                line += u" balloon"_s;
            }
            m_log.append(line);
        }
        m_traySeen = calls.size();
    }

    StatusDisplay display;
    RecordingTrayPort port;
    TrayController tray{display, port};
    AccountTable table{IDLE};
    pop3::MailboxSession session;
    QTimer timer1;
    std::unique_ptr<SummaryList> summary = std::make_unique<SummaryList>();
    MailChecker checker{table, display, tray, session};
    int rounds = 0;
    QObject context;

private:
    void note(const QString& line)
    {
        flushTray();
        m_log.append(line);
    }

    void logStatus(int row) { note(u"status %1 %2 | %3"_s.arg(row).arg(status(row), tooltip(row))); }

    const testing::TestServerEnv& m_env;
    QStringList m_log;
    qsizetype m_traySeen = 0;
};

} // namespace

class TestMailChecker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void scheduleOverThirtyMinutes();
    void tickWithNothingDue();
    void effectOrder_data();
    void effectOrder();
    void balloon_data();
    void balloon();
    void failingAccount();
    void credentialsFromProvider();
    void hostileServerAmongOthers();
    void checkNowTimer1();
    void checkNowListsMessagesInAccountOrder();
    void checkNowWithoutActiveAccounts();
    void tickDuringRound();
    void checkNowDuringRound();
    void reloadDuringRound_data();
    void reloadDuringRound();
    void quitFromElsewhere();
    void summaryClosedDuringCheckNow();
    void destroyedDuringCheck();

private:
    testing::TestServerEnv m_env;
};

void TestMailChecker::initTestCase()
{
    QString error;
    QVERIFY2(m_env.load(TESTS_BINARY_DIR "/dovecot/env"_L1, &error), qPrintable(error));
}

void TestMailChecker::scheduleOverThirtyMinutes()
{
    Rig rig(m_env);
    rig.table.setAccounts({
        rig.account(u"minuta"_s, u"prazdna"_s, u"1"_s),
        rig.account(u"pet"_s, u"prazdna"_s, u"5"_s),
        rig.account(u"deset"_s, u"prazdna"_s, u"10"_s),
        rig.account(u"patnact"_s, u"prazdna"_s, u"15"_s),
        rig.account(u"vypnuty"_s, u"prazdna"_s, u"1"_s, false),
        rig.account(u"nesmysl"_s, u"prazdna"_s, u"x"_s),
    });
    QObject context;
    QList<QList<int>> checkedAt(rig.table.rowCount());
    qint64 minute = 0;
    QObject::connect(&rig.table, &AccountTable::dataChanged, &context, [&](const QModelIndex& index) {
        if (rig.status(index.row()) == CHECKING) {
            checkedAt[index.row()].append(int(minute));
        }
    });

    for (minute = 1; minute <= 30; ++minute) {
        const int before = rig.rounds;
        rig.checker.tick();
        QCOMPARE(rig.checker.cas(), minute);
        QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, before + 1, ROUND_LIMIT_MS);
    }

    QCOMPARE(checkedAt[0].size(), 30);
    QCOMPARE(checkedAt[1], (QList<int>{5, 10, 15, 20, 25, 30}));
    QCOMPARE(checkedAt[2], (QList<int>{10, 20, 30}));
    QCOMPARE(checkedAt[3], (QList<int>{15, 30}));
    QCOMPARE(checkedAt[4], QList<int>{});
    QCOMPARE(checkedAt[5], QList<int>{});
    for (int row = 0; row < rig.table.rowCount(); ++row) {
        QCOMPARE(rig.status(row), IDLE);
    }
}

void TestMailChecker::tickWithNothingDue()
{
    Rig rig(m_env);
    rig.table.setAccounts({
        rig.account(u"pet"_s, u"svoboda"_s, u"5"_s),
        rig.account(u"vypnuty"_s, u"svoboda"_s, u"1"_s, false),
        rig.account(u"nula"_s, u"svoboda"_s, u"0"_s),
    });
    rig.tray.setStahnout(true);
    rig.takeLog();

    for (int minute = 1; minute <= 4; ++minute) {
        rig.checker.tick();
        QVERIFY(!rig.checker.isRunning());
    }
    QTest::qWait(50);

    QCOMPARE(rig.checker.cas(), 4);
    QCOMPARE(rig.takeLog(), QStringList{});
    QCOMPARE(rig.rounds, 0);
    QVERIFY(rig.tray.stahnout());
}

void TestMailChecker::effectOrder_data()
{
    QTest::addColumn<bool>("checkNow");
    QTest::addColumn<QStringList>("expected");

    const QString balloonLine = u"Na účtu 'A' máte 2 zpráv.\r\n"_s;
    QTest::newRow("scheduled: unchanged send, then SetNidData")
        << false
        << QStringList{
               u"status 0 Kontrola | Nečinný"_s,
               u"display KONTROLA Program Program"_s,
               u"display KONTROLA Check Program"_s,
               u"display KONTROLA Check Check"_s,
               u"tray NEČINNÝ Program"_s, // the record as the load left it
               u"tray KONTROLA Check"_s,
               u"status 0 Nečinný | Nečinný"_s,
               u"display NEČINNÝ Check Check"_s,
               u"display NEČINNÝ Error Check"_s,
               u"display NEČINNÝ Error Error"_s,
               u"tray KONTROLA Check"_s,
               u"tray NEČINNÝ Error"_s,
               u"tray NEČINNÝ NewMail balloon"_s,
               u"tray NEČINNÝ NewMail balloon"_s,
           };
    QTest::newRow("check now: SetNidData, then unchanged send") << true
                                                                << QStringList{
                                                                       u"summary cleared"_s,
                                                                       u"status 0 Kontrola | Nečinný"_s,
                                                                       u"display KONTROLA Program Program"_s,
                                                                       u"display KONTROLA Check Program"_s,
                                                                       u"display KONTROLA Check Check"_s,
                                                                       u"tray KONTROLA Check"_s,
                                                                       u"tray KONTROLA Check"_s,
                                                                       u"summary A 1"_s,
                                                                       u"summary A 2"_s,
                                                                       u"status 0 Nečinný | Nečinný"_s,
                                                                       u"display NEČINNÝ Check Check"_s,
                                                                       u"display NEČINNÝ Error Check"_s,
                                                                       u"display NEČINNÝ Error Error"_s,
                                                                       u"tray NEČINNÝ Error"_s,
                                                                       u"tray NEČINNÝ Error"_s,
                                                                       u"tray NEČINNÝ NewMail balloon"_s,
                                                                       u"tray NEČINNÝ NewMail balloon"_s,
                                                                   };
}

void TestMailChecker::effectOrder()
{
    QFETCH(bool, checkNow);
    QFETCH(QStringList, expected);

    Rig rig(m_env);
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s)});
    rig.takeLog();

    if (checkNow) {
        rig.checker.checkNow();
    } else {
        rig.checker.tick();
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, 1, ROUND_LIMIT_MS);

    QCOMPARE(rig.takeLog(), expected);
}

void TestMailChecker::balloon_data()
{
    QTest::addColumn<bool>("checkNow");
    QTest::addColumn<QStringList>("users"); // account i is named "A", "B", ... ; "-" is unreachable
    QTest::addColumn<QString>("text");      // empty: no balloon

    const QString twoAccounts = u"Na účtu 'A' máte 2 zpráv.\r\n"
                                u"Na účtu 'B' máte 1 zpráv.\r\n"
                                u"Celkem: 3 zpráv na všech účtech.\r\n"
                                u"Klikněte na ikonu pro stažení."_s;
    QTest::newRow("scheduled, A 2 and B 1") << false << QStringList{u"svoboda"_s, u"hlavicka"_s} << twoAccounts;
    QTest::newRow("check now, A 2 and B 1") << true << QStringList{u"svoboda"_s, u"hlavicka"_s} << twoAccounts;
    QTest::newRow("unreachable account adds no line")
        << false << QStringList{u"-"_s, u"svoboda"_s}
        << u"Na účtu 'B' máte 2 zpráv.\r\nCelkem: 2 zpráv na všech účtech.\r\nKlikněte na ikonu pro stažení."_s;
    QTest::newRow("empty and unreachable: no balloon") << false << QStringList{u"prazdna"_s, u"-"_s} << QString();
    QTest::newRow("check now, empty: no balloon") << true << QStringList{u"prazdna"_s} << QString();
}

void TestMailChecker::balloon()
{
    QFETCH(bool, checkNow);
    QFETCH(QStringList, users);
    QFETCH(QString, text);

    Rig rig(m_env);
    QList<Account> accounts;
    for (const QString& user : users) {
        const QString name(QChar(char16_t(u'A' + accounts.size())));
        accounts.append(user == "-"_L1 ? rig.unreachable(name) : rig.account(name, user));
    }
    rig.table.setAccounts(accounts);
    rig.tray.setStahnout(true);
    rig.takeLog();

    if (checkNow) {
        rig.checker.checkNow();
    } else {
        rig.checker.tick();
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, 1, ROUND_LIMIT_MS);

    const QStringList log = rig.takeLog();
    const QList<TrayRecord> balloons = rig.balloons();
    if (text.isEmpty()) {
        QCOMPARE(balloons.size(), 0);
        QVERIFY(!log.last().endsWith(u"balloon"_s));
        QVERIFY(!rig.tray.stahnout());
    } else {
        // The balloon is sent, then sent unchanged once more.
        QCOMPARE(balloons.size(), 2);
        QCOMPARE(balloons.at(0).szInfo, text);
        QCOMPARE(balloons.at(0).szInfoTitle, u"Nová zpráva"_s);
        QCOMPARE(balloons.at(1), balloons.at(0));
        QVERIFY(rig.tray.stahnout());
    }
    QCOMPARE(rig.tray.pocet(), 0);
    QCOMPARE(rig.tray.text(), QString());
    QVERIFY(!rig.tray.bublina1());
}

void TestMailChecker::failingAccount()
{
    Rig rig(m_env);
    Account wrongPassword = rig.account(u"B"_s, u"svoboda"_s);
    wrongPassword.password = u"spatne-heslo"_s;
    rig.table.setAccounts({rig.unreachable(u"A"_s), wrongPassword, rig.account(u"C"_s, u"hlavicka"_s)});

    rig.checker.tick();
    QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, 1, ROUND_LIMIT_MS);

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
    rig.checker.tick();
    QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, 2, ROUND_LIMIT_MS);
    QCOMPARE(rig.status(0), FAILED);
    QCOMPARE(rig.status(1), IDLE);
    QCOMPARE(rig.tooltip(1), IDLE);
}

// The round asks the provider before each session and waits for its late answer; an account whose credentials
// cannot be had fails alone, and no connection is made for it.
void TestMailChecker::credentialsFromProvider()
{
    class Provider : public CredentialsProvider
    {
    public:
        explicit Provider(QString password) : m_password(std::move(password)) {}
        void credentials(const Account& account, Done done) override
        {
            asked.append(account.name);
            QTimer::singleShot(50, [this, account, done] {
                if (account.name == "B"_L1) {
                    done(pop3::sessionError(pop3::ErrorCode::SignIn, pop3::Fault::GrantRevoked));
                } else {
                    done(pop3::Credentials{account.server, account.user, m_password, pop3::AuthMethod::Password});
                }
            });
        }
        QStringList asked;

    private:
        QString m_password;
    };

    Rig rig(m_env);
    Provider provider(m_env.password());
    rig.checker.setCredentialsProvider(&provider);
    test::FakePop3Server untouched;
    QVERIFY(untouched.listen());
    Account fromKeyring = rig.account(u"A"_s, u"hlavicka"_s);
    fromKeyring.password.clear(); // as ucty.dat keeps an account whose password is in the keyring
    Account revoked = rig.account(u"B"_s, u"svoboda"_s);
    revoked.server = u"pop3://"_s + untouched.address();
    rig.table.setAccounts({fromKeyring, revoked, rig.account(u"C"_s, u"hlavicka"_s)});

    rig.checker.tick();
    QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, 1, ROUND_LIMIT_MS);
    QCOMPARE(provider.asked, (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    QCOMPARE(rig.status(0), IDLE);
    QCOMPARE(rig.status(1), FAILED);
    QVERIFY2(rig.tooltip(1).startsWith(u"Přihlaste se znovu"_s), qPrintable(rig.tooltip(1)));
    QCOMPARE(untouched.connectionCount(), 0);
    QCOMPARE(rig.status(2), IDLE);
}

// A server that takes STLS and then never speaks TLS holds the round for one time-out, not more; the
// accounts before and after it are checked as usual, and one reached in the clear says so in its tooltip.
void TestMailChecker::hostileServerAmongOthers()
{
    test::FakePop3Server hostile;
    hostile.send("+OK ready\r\n").expect("CAPA").send("+OK\r\nSTLS\r\nUSER\r\n.\r\n").expect("STLS");
    hostile.send("+OK begin\r\n").stall();
    QVERIFY(hostile.listen());

    Rig rig(m_env);
    rig.session.setOptions({500, m_env.caFile()});
    Account plain = rig.account(u"C"_s, u"hlavicka"_s);
    plain.server = m_env.plainServer();
    rig.table.setAccounts(
        {rig.account(u"A"_s, u"svoboda"_s), {u"B"_s, hostile.address(), u"joe"_s, u"heslo"_s, u"1"_s, true}, plain});
    QElapsedTimer clock;
    clock.start();
    rig.checker.tick();
    QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, 1, ROUND_LIMIT_MS);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));

    QCOMPARE(rig.status(0), IDLE);
    QCOMPARE(rig.tooltip(0), IDLE);
    QCOMPARE(rig.status(1), FAILED);
    QVERIFY2(rig.tooltip(1).startsWith(u"Server neodpověděl včas"_s), qPrintable(rig.tooltip(1)));
    QCOMPARE(rig.status(2), IDLE);
    QCOMPARE(rig.tooltip(2), IDLE + u"\n"_s + pop3::plainLoginNotice());
    QCOMPARE(rig.balloons().value(0).szInfo, u"Na účtu 'A' máte 2 zpráv.\r\nNa účtu 'C' máte 1 zpráv.\r\n"
                                             u"Celkem: 3 zpráv na všech účtech.\r\nKlikněte na ikonu pro stažení."_s);
}

void TestMailChecker::checkNowTimer1()
{
    Rig rig(m_env);
    rig.table.setAccounts({rig.account(u"A"_s, u"prazdna"_s, u"1"_s), rig.account(u"B"_s, u"svoboda"_s, u"x"_s)});
    QObject context;
    QList<bool> timerAtStatus;
    QObject::connect(&rig.table, &AccountTable::dataChanged, &context,
                     [&] { timerAtStatus.append(rig.timer1.isActive()); });

    rig.checker.checkNow();
    QVERIFY(!rig.timer1.isActive());
    QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, 1, ROUND_LIMIT_MS);
    QCOMPARE(timerAtStatus, (QList<bool>{false, false, false, false}));
    QVERIFY(rig.timer1.isActive());

    // A scheduled round leaves Timer1 alone; the schedule still counts from the start.
    timerAtStatus.clear();
    rig.checker.tick();
    QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, 2, ROUND_LIMIT_MS);
    QCOMPARE(rig.checker.cas(), 1);
    QCOMPARE(timerAtStatus, (QList<bool>{true, true}));
}

void TestMailChecker::checkNowListsMessagesInAccountOrder()
{
    Rig rig(m_env);
    rig.table.setAccounts({
        rig.account(u"A"_s, u"novak"_s, u"nesmysl"_s),
        rig.account(u"vypnuty"_s, u"novak"_s, u"1"_s, false),
        rig.account(u"prazdny"_s, u"prazdna"_s),
        rig.account(u"B"_s, u"svoboda"_s, u"60"_s),
    });
    rig.summary->append({u"stary"_s, u"x"_s, u"y"_s, 1, u"s"_s, u"u"_s, u"id"_s});

    // A second run replaces the list of the first.
    for (int run = 1; run <= 2; ++run) {
        rig.checker.checkNow();
        QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, run, ROUND_LIMIT_MS);
    }

    struct Expected
    {
        QString account;
        QString user;
        int number;
        testing::SampleMessage message;
    };
    QList<Expected> expected;
    const QList<testing::SampleMessage> novak = testing::SampleMail::mailbox(u"novak"_s).messages;
    const QList<testing::SampleMessage> svoboda = testing::SampleMail::mailbox(u"svoboda"_s).messages;
    for (int i = 0; i < novak.size(); ++i) {
        expected.append({u"A"_s, u"novak"_s, i + 1, novak.at(i)});
    }
    for (int i = 0; i < svoboda.size(); ++i) {
        expected.append({u"B"_s, u"svoboda"_s, i + 1, svoboda.at(i)});
    }

    const QList<SummaryRow> rows = rig.summary->rows();
    QCOMPARE(rows.size(), expected.size());
    QSet<QString> uids;
    for (int i = 0; i < rows.size(); ++i) {
        const SummaryRow& row = rows.at(i);
        const Expected& want = expected.at(i);
        QCOMPARE(row.account, want.account);
        QCOMPARE(row.number, want.number);
        QCOMPARE(row.from, want.message.from);
        QCOMPARE(row.subject, want.message.subject);
        QCOMPARE(row.user, want.user);
        QCOMPARE(row.server, m_env.stlsServer());
        QVERIFY(!row.uid.isEmpty());
        // A unique id names a message within its own mailbox; two mailboxes may well use the same ids.
        uids.insert(row.user + u'/' + row.uid);
    }
    QCOMPARE(uids.size(), rows.size());
    QCOMPARE(rig.checker.cas(), 0);
}

void TestMailChecker::checkNowWithoutActiveAccounts()
{
    Rig rig(m_env);
    rig.table.setAccounts({rig.account(u"vypnuty"_s, u"svoboda"_s, u"1"_s, false)});
    rig.summary->append({u"stary"_s, u"x"_s, u"y"_s, 1, u"s"_s, u"u"_s, u"id"_s});
    rig.takeLog();

    rig.checker.checkNow();
    QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, 1, ROUND_LIMIT_MS);

    QCOMPARE(rig.takeLog(), QStringList{u"summary cleared"_s});
    QCOMPARE(rig.summary->rows().size(), 0);
    QVERIFY(rig.timer1.isActive());
}

void TestMailChecker::tickDuringRound()
{
    Rig rig(m_env);
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s, u"1"_s), rig.account(u"B"_s, u"hlavicka"_s, u"2"_s)});
    rig.takeLog();

    rig.checker.tick();
    QVERIFY(rig.checker.isRunning());
    rig.checker.tick(); // arrives while A of the first minute is still being checked
    QCOMPARE(rig.checker.cas(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, 2, ROUND_LIMIT_MS);

    const QStringList statuses = rig.takeLog().filter(u"status"_s);
    QCOMPARE(statuses, (QStringList{
                           u"status 0 Kontrola | Nečinný"_s,
                           u"status 0 Nečinný | Nečinný"_s,
                           u"status 0 Kontrola | Nečinný"_s,
                           u"status 0 Nečinný | Nečinný"_s,
                           u"status 1 Kontrola | Nečinný"_s,
                           u"status 1 Nečinný | Nečinný"_s,
                       }));
    // Each round announced its own mail; the second round's first, unchanged send repeats the first balloon.
    const QList<TrayRecord> balloons = rig.balloons();
    QCOMPARE(balloons.size(), 5);
    QVERIFY(balloons.at(0).szInfo.startsWith(u"Na účtu 'A' máte 2 zpráv.\r\nCelkem: 2 "_s));
    QCOMPARE(balloons.at(2), balloons.at(0));
    QVERIFY(
        balloons.at(3).szInfo.startsWith(u"Na účtu 'A' máte 2 zpráv.\r\nNa účtu 'B' máte 1 zpráv.\r\nCelkem: 3 "_s));
}

void TestMailChecker::checkNowDuringRound()
{
    Rig rig(m_env);
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s, u"1"_s), rig.account(u"B"_s, u"hlavicka"_s, u"5"_s)});
    rig.takeLog();

    rig.checker.tick();
    rig.checker.checkNow();
    // It waits for the scheduled round: the list and Timer1 are untouched meanwhile.
    QVERIFY(rig.timer1.isActive());
    rig.checker.tick(); // waiting ticks are served by the check now, which checks every account
    QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, 2, ROUND_LIMIT_MS);
    QTest::qWait(100);
    QCOMPARE(rig.rounds, 2);

    const QStringList log = rig.takeLog();
    const qsizetype cleared = log.indexOf(u"summary cleared"_s);
    QVERIFY(cleared > 0);
    QCOMPARE(log.mid(0, cleared).filter(u"status"_s),
             (QStringList{u"status 0 Kontrola | Nečinný"_s, u"status 0 Nečinný | Nečinný"_s}));
    QCOMPARE(log.mid(cleared).filter(u"status"_s), (QStringList{
                                                       u"status 0 Kontrola | Nečinný"_s,
                                                       u"status 0 Nečinný | Nečinný"_s,
                                                       u"status 1 Kontrola | Nečinný"_s,
                                                       u"status 1 Nečinný | Nečinný"_s,
                                                   }));
    QCOMPARE(rig.summary->rows().size(), 3);
    QCOMPARE(rig.checker.cas(), 2);
    QVERIFY(rig.timer1.isActive());
}

void TestMailChecker::reloadDuringRound_data()
{
    QTest::addColumn<bool>("checkNow");
    QTest::addColumn<bool>("afterFirstAccount"); // else while the first account's session runs

    QTest::newRow("scheduled, during a session") << false << false;
    QTest::newRow("scheduled, between accounts") << false << true;
    QTest::newRow("check now, during a session") << true << false;
    QTest::newRow("check now, between accounts") << true << true;
}

void TestMailChecker::reloadDuringRound()
{
    QFETCH(bool, checkNow);
    QFETCH(bool, afterFirstAccount);

    Rig rig(m_env);
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s), rig.account(u"B"_s, u"hlavicka"_s)});
    QObject context;
    bool reloaded = false;
    const QList<Account> edited{rig.account(u"X"_s, u"prazdna"_s), rig.account(u"Y"_s, u"prazdna"_s, u"7"_s)};
    if (afterFirstAccount) {
        QObject::connect(&rig.table, &AccountTable::dataChanged, &context, [&](const QModelIndex& index) {
            if (!reloaded && index.row() == 0 && rig.status(0) == IDLE) {
                reloaded = true;
                QTimer::singleShot(0, &context, [&] { rig.table.setAccounts(edited); });
            }
        });
    }

    if (checkNow) {
        rig.checker.checkNow();
    } else {
        rig.checker.tick();
    }
    if (!afterFirstAccount) {
        rig.table.setAccounts(edited);
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, 1, ROUND_LIMIT_MS);
    QTest::qWait(100);

    // The old rows' round wrote nothing into the new rows, and the display is idle again.
    QCOMPARE(rig.status(0), IDLE);
    QCOMPARE(rig.status(1), IDLE);
    QCOMPARE(rig.display.label(), u"NEČINNÝ"_s);
    QCOMPARE(rig.display.windowIcon(), TrayIcon::Error);
    QCOMPARE(rig.tray.record().szTip, u"NEČINNÝ"_s);
    QVERIFY(rig.checker.isRunning() == false);
    QCOMPARE(rig.timer1.isActive(), true);
    // Mail found before the reload is announced under its own account's name, never a new row's.
    const QList<TrayRecord> balloons = rig.balloons();
    if (afterFirstAccount) {
        QCOMPARE(balloons.value(0).szInfo.section(u"\r\n"_s, 0, 0), u"Na účtu 'A' máte 2 zpráv."_s);
    } else {
        QCOMPARE(balloons.size(), 0);
    }
    for (const TrayRecord& record : balloons) {
        QVERIFY(!record.szInfo.contains(u"'X'"_s) && !record.szInfo.contains(u"'B'"_s));
    }
    if (checkNow) {
        for (const SummaryRow& row : rig.summary->rows()) {
            QCOMPARE(row.account, u"A"_s);
        }
    }

    // The schedule carries on with the new rows.
    rig.takeLog();
    rig.checker.tick();
    QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, 2, ROUND_LIMIT_MS);
    QCOMPARE(rig.takeLog().filter(u"status"_s),
             (QStringList{u"status 0 Kontrola | Nečinný"_s, u"status 0 Nečinný | Nečinný"_s}));
}

void TestMailChecker::quitFromElsewhere()
{
    Rig rig(m_env);
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s), rig.account(u"B"_s, u"hlavicka"_s)});
    rig.table.setStatus(0, FAILED, u"dřívější důvod"_s);

    rig.checker.tick();
    QCOMPARE(rig.status(0), CHECKING);
    rig.session.abort(); // as download-all quits the main session
    QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, 1, ROUND_LIMIT_MS);

    // Nothing was learnt about A: it keeps what it showed; the round went on with B.
    QCOMPARE(rig.status(0), FAILED);
    QCOMPARE(rig.tooltip(0), u"dřívější důvod"_s);
    QCOMPARE(rig.status(1), IDLE);
    QCOMPARE(rig.balloons().value(0).szInfo.section(u"\r\n"_s, 0, 0), u"Na účtu 'B' máte 1 zpráv."_s);
}

void TestMailChecker::summaryClosedDuringCheckNow()
{
    Rig rig(m_env);
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s), rig.account(u"B"_s, u"hlavicka"_s)});

    rig.checker.checkNow();
    rig.summary.reset(); // the user closes the summary window
    QTRY_COMPARE_WITH_TIMEOUT(rig.rounds, 1, ROUND_LIMIT_MS);

    QCOMPARE(rig.status(0), IDLE);
    QCOMPARE(rig.status(1), IDLE);
    QVERIFY(rig.balloons().value(0).szInfo.contains(u"Celkem: 3 zpráv"_s));
}

void TestMailChecker::destroyedDuringCheck()
{
    Rig rig(m_env);
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s)});
    auto checker = std::make_unique<MailChecker>(rig.table, rig.display, rig.tray, rig.session);

    checker->tick();
    QVERIFY(rig.session.isBusy());
    rig.takeLog();
    checker.reset(); // the program ends in the middle of a check

    QVERIFY(!rig.session.isBusy());
    QTest::qWait(200);
    QCOMPARE(rig.takeLog(), QStringList{});
}

QTEST_GUILESS_MAIN(TestMailChecker)
#include "tst_MailChecker.moc"
