#include "CheckingRig.h"
#include "EnglishTexts.h"
#include "SampleMail.h"
#include "ScriptedMailClients.h"
#include "base/auth/CredentialsProvider.h"
#include "base/checking/EffectOrder.h"
#include "base/checking/MachineState.h"
#include "base/memory/MailboxMemory.h"
#include "base/pop3/SessionError.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;
using namespace posterak;
using namespace posterak::testing;

namespace {

const QString SERVER = u"pop3s://pošta.example:995"_s;
const QString PASSWORD = u"heslo"_s;
const QString UNREACHABLE = u"nedostupny"_s;

// The mailboxes of the test servers' sample mail, and one server that cannot be reached, behind scripted
// clients; a round over them takes milliseconds.
struct Scripted
{
    Scripted()
    {
        for (const QString& user : {u"prazdna"_s, u"novak"_s, u"svoboda"_s, u"hlavicka"_s}) {
            clients.setMailbox(user, ScriptedMailbox::sample(user));
        }
        clients.setMailbox(UNREACHABLE, ScriptedMailbox::unreachable());
        clients.setPassword(PASSWORD);
    }

    Account unreachable(const QString& name) const { return rig.account(name, UNREACHABLE); }

    ScriptedMailClients clients;
    CheckingRig rig{clients, SERVER, PASSWORD};
};

} // namespace

class TestMailChecker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scheduleOverThirtyMinutes();
    void tickWithNothingDue();
    void effectOrder_data();
    void effectOrder();
    void balloon_data();
    void balloon();
    void failingAccount();
    void credentialsFromProvider();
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
    void rememberingRounds();
    void listingRefusedKeepsTheCount_data();
    void listingRefusedKeepsTheCount();
    void sideBySideAsOneAfterAnother_data();
    void sideBySideAsOneAfterAnother();
    void deadServerHoldsNobody();
    void sessionsFollowTheServers_data();
    void sessionsFollowTheServers();
    void tableOrderWhateverTheAnswers_data();
    void tableOrderWhateverTheAnswers();
    void offline();
    void wakeFromSleep();
    void backOff();
};

void TestMailChecker::scheduleOverThirtyMinutes()
{
    Scripted s;
    CheckingRig& rig = s.rig;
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
        rig.checker().tick();
        QCOMPARE(rig.checker().cas(), minute);
        QVERIFY(rig.waitForRounds(before + 1));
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
    Scripted s;
    CheckingRig& rig = s.rig;
    rig.table.setAccounts({
        rig.account(u"pet"_s, u"svoboda"_s, u"5"_s),
        rig.account(u"vypnuty"_s, u"svoboda"_s, u"1"_s, false),
        rig.account(u"nula"_s, u"svoboda"_s, u"0"_s),
    });
    rig.tray.setStahnout(true);
    rig.takeLog();

    for (int minute = 1; minute <= 4; ++minute) {
        rig.checker().tick();
        QVERIFY(!rig.checker().isRunning());
    }
    QTest::qWait(50);

    QCOMPARE(rig.checker().cas(), 4);
    QCOMPARE(rig.takeLog(), QStringList{});
    QCOMPARE(rig.rounds, 0);
    QVERIFY(rig.tray.stahnout());
    QCOMPARE(s.clients.calls(), QStringList{});
}

void TestMailChecker::effectOrder_data()
{
    addEffectOrderRows();
}

void TestMailChecker::effectOrder()
{
    QFETCH(bool, checkNow);
    QFETCH(QStringList, expected);

    Scripted s;
    CheckingRig& rig = s.rig;
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s)});
    rig.takeLog();

    if (checkNow) {
        rig.checker().checkNow();
    } else {
        rig.checker().tick();
    }
    QVERIFY(rig.waitForRounds(1));

    QCOMPARE(rig.takeLog(), expected);
    QCOMPARE(s.clients.calls(), QStringList{(checkNow ? u"list svoboda"_s : u"count svoboda"_s)});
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

    Scripted s;
    CheckingRig& rig = s.rig;
    QList<Account> accounts;
    for (const QString& user : users) {
        const QString name(QChar(char16_t(u'A' + accounts.size())));
        accounts.append(user == "-"_L1 ? s.unreachable(name) : rig.account(name, user));
    }
    rig.table.setAccounts(accounts);
    rig.tray.setStahnout(true);
    rig.takeLog();

    if (checkNow) {
        rig.checker().checkNow();
    } else {
        rig.checker().tick();
    }
    QVERIFY(rig.waitForRounds(1));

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

// A failed account shows "Chyba" with its reason as the tooltip, the reason of each failure its own; one
// reached in the clear says so in its tooltip.
void TestMailChecker::failingAccount()
{
    Scripted s;
    CheckingRig& rig = s.rig;
    Account wrongPassword = rig.account(u"B"_s, u"svoboda"_s);
    wrongPassword.password = u"spatne-heslo"_s;
    s.clients.mailbox(u"hlavicka"_s).plainLogin = true;
    rig.table.setAccounts({s.unreachable(u"A"_s), wrongPassword, rig.account(u"C"_s, u"hlavicka"_s)});

    rig.checker().tick();
    QVERIFY(rig.waitForRounds(1));

    QCOMPARE(rig.status(0), FAILED);
    QCOMPARE(rig.tooltip(0), pop3::sessionError(pop3::ErrorCode::Connect).text);
    QCOMPARE(rig.status(1), FAILED);
    QVERIFY2(rig.tooltip(1).contains(u"Authentication failed"_s), qPrintable(rig.tooltip(1)));
    QVERIFY(rig.tooltip(1).startsWith(pop3::sessionError(pop3::ErrorCode::Login).text + u": "_s));
    QCOMPARE(rig.status(2), IDLE);
    QCOMPARE(rig.tooltip(2), IDLE + u"\nPřihlášení nebylo šifrováno (server nenabízí TLS)."_s);
    QCOMPARE(rig.display.label(), u"NEČINNÝ"_s);
    QCOMPARE(rig.display.image(), TrayIcon::Error);
    QCOMPARE(rig.balloons().value(0).szInfo,
             u"Na účtu 'C' máte 1 zpráv.\r\nCelkem: 1 zpráv na všech účtech.\r\nKlikněte na ikonu pro stažení."_s);

    // The reason stays until the account is checked successfully again.
    Account fixed = wrongPassword;
    fixed.password = PASSWORD;
    rig.table.updateAccount(1, fixed);
    rig.checker().tick();
    QVERIFY(rig.waitForRounds(2));
    QCOMPARE(rig.status(0), FAILED);
    QCOMPARE(rig.status(1), IDLE);
    QCOMPARE(rig.tooltip(1), IDLE);
}

// The round asks the provider before each session and waits for its late answer; an account whose credentials
// cannot be had fails alone, and no session is opened for it.
void TestMailChecker::credentialsFromProvider()
{
    class Provider : public CredentialsProvider
    {
    public:
        void credentials(const Account& account, Done done) override
        {
            asked.append(account.name);
            QTimer::singleShot(50, [account, done] {
                if (account.name == "B"_L1) {
                    done(pop3::sessionError(pop3::ErrorCode::SignIn, pop3::Fault::GrantRevoked));
                } else {
                    done(pop3::Credentials{account.server, account.user, PASSWORD, pop3::AuthMethod::Password});
                }
            });
        }
        QStringList asked;
    };

    Scripted s;
    CheckingRig& rig = s.rig;
    Provider provider;
    rig.rebuild({.credentials = &provider});
    Account fromKeyring = rig.account(u"A"_s, u"hlavicka"_s);
    fromKeyring.password.clear(); // as ucty.dat keeps an account whose password is in the keyring
    rig.table.setAccounts({fromKeyring, rig.account(u"B"_s, u"svoboda"_s), rig.account(u"C"_s, u"hlavicka"_s)});

    rig.checker().tick();
    QVERIFY(rig.waitForRounds(1));
    QCOMPARE(provider.asked, (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    QCOMPARE(rig.status(0), IDLE);
    QCOMPARE(rig.status(1), FAILED);
    QVERIFY2(rig.tooltip(1).startsWith(u"Přihlaste se znovu"_s), qPrintable(rig.tooltip(1)));
    QCOMPARE(rig.status(2), IDLE);
    QVERIFY(!s.clients.calls().join(u' ').contains(u"svoboda"_s));
}

void TestMailChecker::checkNowTimer1()
{
    Scripted s;
    CheckingRig& rig = s.rig;
    rig.table.setAccounts({rig.account(u"A"_s, u"prazdna"_s, u"1"_s), rig.account(u"B"_s, u"svoboda"_s, u"x"_s)});
    QObject context;
    QList<bool> timerAtStatus;
    QObject::connect(&rig.table, &AccountTable::dataChanged, &context,
                     [&] { timerAtStatus.append(rig.timer1.isActive()); });

    rig.checker().checkNow();
    QVERIFY(!rig.timer1.isActive());
    QVERIFY(rig.waitForRounds(1));
    QCOMPARE(timerAtStatus, (QList<bool>{false, false, false, false}));
    QVERIFY(rig.timer1.isActive());

    // A scheduled round leaves Timer1 alone; the schedule still counts from the start.
    timerAtStatus.clear();
    rig.checker().tick();
    QVERIFY(rig.waitForRounds(2));
    QCOMPARE(rig.checker().cas(), 1);
    QCOMPARE(timerAtStatus, (QList<bool>{true, true}));
}

void TestMailChecker::checkNowListsMessagesInAccountOrder()
{
    Scripted s;
    checkNowListsInAccountOrder(s.rig, SERVER);
}

void TestMailChecker::checkNowWithoutActiveAccounts()
{
    Scripted s;
    CheckingRig& rig = s.rig;
    rig.table.setAccounts({rig.account(u"vypnuty"_s, u"svoboda"_s, u"1"_s, false)});
    rig.summary->append({u"stary"_s, u"x"_s, u"y"_s, 1, u"s"_s, u"u"_s, u"id"_s});
    rig.takeLog();

    rig.checker().checkNow();
    QVERIFY(rig.waitForRounds(1));

    QCOMPARE(rig.takeLog(), QStringList{u"summary cleared"_s});
    QCOMPARE(rig.summary->rows().size(), 0);
    QVERIFY(rig.timer1.isActive());
    QCOMPARE(s.clients.calls(), QStringList{});
}

void TestMailChecker::tickDuringRound()
{
    Scripted s;
    CheckingRig& rig = s.rig;
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s, u"1"_s), rig.account(u"B"_s, u"hlavicka"_s, u"2"_s)});
    rig.takeLog();

    rig.checker().tick();
    QVERIFY(rig.checker().isRunning());
    rig.checker().tick(); // arrives while A of the first minute is still being checked
    QCOMPARE(rig.checker().cas(), 2);
    QVERIFY(rig.waitForRounds(2));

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
    Scripted s;
    CheckingRig& rig = s.rig;
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s, u"1"_s), rig.account(u"B"_s, u"hlavicka"_s, u"5"_s)});
    rig.takeLog();

    rig.checker().tick();
    rig.checker().checkNow();
    // It waits for the scheduled round: the list and Timer1 are untouched meanwhile.
    QVERIFY(rig.timer1.isActive());
    rig.checker().tick(); // waiting ticks are served by the check now, which checks every account
    QVERIFY(rig.waitForRounds(2));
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
    QCOMPARE(rig.checker().cas(), 2);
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
#if defined(Q_OS_WIN)
    // The reload is placed between two steps of the round by the order of the event loop's work, and Windows' event
    // loop runs a client's zero-time answer before a call posted earlier, so the rows cannot be changed there.
    QSKIP("the reload cannot be placed between the round's steps in Windows' event loop");
#endif
    QFETCH(bool, checkNow);
    QFETCH(bool, afterFirstAccount);

    Scripted s;
    CheckingRig& rig = s.rig;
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
        rig.checker().checkNow();
    } else {
        rig.checker().tick();
    }
    if (!afterFirstAccount) {
        rig.table.setAccounts(edited);
    }
    QVERIFY(rig.waitForRounds(1));
    QTest::qWait(100);

    // The old rows' round wrote nothing into the new rows, and the display is idle again.
    QCOMPARE(rig.status(0), IDLE);
    QCOMPARE(rig.status(1), IDLE);
    QCOMPARE(rig.display.label(), u"NEČINNÝ"_s);
    QCOMPARE(rig.display.windowIcon(), TrayIcon::Error);
    QCOMPARE(rig.tray.record().szTip, u"NEČINNÝ"_s);
    QVERIFY(rig.checker().isRunning() == false);
    QCOMPARE(rig.timer1.isActive(), true);
    // Mail found before the reload is announced under its own account's name, never a new row's.
    const QList<TrayRecord> balloons = rig.balloons();
    if (afterFirstAccount) {
        QCOMPARE(balloons.value(0).szInfo.section(u"\r\n"_s, 0, 0), u"Na účtu 'A' máte 2 zpráv."_s);
    } else {
        QCOMPARE(balloons.size(), 0);
        QVERIFY(s.clients.calls().contains(u"abort svoboda"_s));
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
    rig.checker().tick();
    QVERIFY(rig.waitForRounds(2));
    QCOMPARE(rig.takeLog().filter(u"status"_s),
             (QStringList{u"status 0 Kontrola | Nečinný"_s, u"status 0 Nečinný | Nečinný"_s}));
}

void TestMailChecker::quitFromElsewhere()
{
    Scripted s;
    CheckingRig& rig = s.rig;
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s), rig.account(u"B"_s, u"hlavicka"_s)});
    rig.table.setStatus(0, FAILED, u"dřívější důvod"_s);

    rig.checker().tick();
    QCOMPARE(rig.status(0), CHECKING);
    s.clients.abort(); // as download-all quits the main session
    QVERIFY(rig.waitForRounds(1));

    // Nothing was learnt about A: it keeps what it showed; the round went on with B.
    QCOMPARE(rig.status(0), FAILED);
    QCOMPARE(rig.tooltip(0), u"dřívější důvod"_s);
    QCOMPARE(rig.status(1), IDLE);
    QCOMPARE(rig.balloons().value(0).szInfo.section(u"\r\n"_s, 0, 0), u"Na účtu 'B' máte 1 zpráv."_s);
}

void TestMailChecker::summaryClosedDuringCheckNow()
{
    Scripted s;
    CheckingRig& rig = s.rig;
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s), rig.account(u"B"_s, u"hlavicka"_s)});

    rig.checker().checkNow();
    rig.summary.reset(); // the user closes the summary window
    QVERIFY(rig.waitForRounds(1));

    QCOMPARE(rig.status(0), IDLE);
    QCOMPARE(rig.status(1), IDLE);
    QVERIFY(rig.balloons().value(0).szInfo.contains(u"Celkem: 3 zpráv"_s));
}

void TestMailChecker::destroyedDuringCheck()
{
    Scripted s;
    CheckingRig& rig = s.rig;
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s)});
    auto checker = std::make_unique<MailChecker>(rig.table, rig.display, rig.tray, s.clients);

    checker->tick();
    QCOMPARE(s.clients.busy(), 1);
    rig.takeLog();
    checker.reset(); // the program ends in the middle of a check

    QCOMPARE(s.clients.busy(), 0);
    QTest::qWait(200);
    QCOMPARE(rig.takeLog(), QStringList{});
}

// With a memory and "Upozorňovat jen na nové zprávy": the mail waiting at a mailbox's first check is told, a
// scheduled check of an unchanged mailbox is one STAT, old mail puts the envelope in the tray without a
// notification, a failed check forgets nothing, a delivered message is told with its count, and check now asks
// only for headers it does not hold.
void TestMailChecker::rememberingRounds()
{
    Scripted s;
    CheckingRig& rig = s.rig;
    QTemporaryDir dir;
    MailboxMemory memory(dir.filePath(u"memory.sqlite"_s));
    rig.rebuild({.memory = &memory, .announceOnlyNew = true});
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s)});
    const auto stamp = [&] {
        qint64 size = 0;
        for (const pop3::MessageSummary& message : s.clients.mailbox(u"svoboda"_s).messages) {
            size += message.size;
        }
        return u"%1:%2"_s.arg(s.clients.mailbox(u"svoboda"_s).messages.size()).arg(size);
    };
    const auto round = [&](bool checkNow) {
        const int rounds = rig.rounds;
        checkNow ? rig.checker().checkNow() : rig.checker().tick();
        return rig.waitForRounds(rounds + 1) ? rig.announced() : u"(no end)"_s;
    };

    QCOMPARE(round(false),
             u"Na účtu 'A' máte 2 zpráv.\r\nCelkem: 2 zpráv na všech účtech.\r\nKlikněte na ikonu pro stažení."_s);
    QCOMPARE(s.clients.takeCalls(), QStringList{u"scan svoboda"_s});

    const QString learnt = stamp();
    QCOMPARE(round(false), QString());
    QCOMPARE(rig.tray.record().hIcon, TrayIcon::NewMail);
    QVERIFY(rig.tray.stahnout());
    QCOMPARE(s.clients.takeCalls(), QStringList{u"scan svoboda "_s + learnt});

    s.clients.mailbox(u"svoboda"_s).error = pop3::sessionError(pop3::ErrorCode::Timeout);
    QCOMPARE(round(false), QString());
    QCOMPARE(rig.status(0), FAILED);
    s.clients.mailbox(u"svoboda"_s).error.reset();
    QCOMPARE(round(false), QString());
    QCOMPARE(rig.status(0), IDLE);
    s.clients.takeCalls();

    pop3::MessageSummary delivered = s.clients.mailbox(u"svoboda"_s).messages.first();
    delivered.number = 3;
    delivered.uid = u"uid-3"_s;
    delivered.subject = u"Nová"_s;
    s.clients.mailbox(u"svoboda"_s).messages.append(delivered);
    QCOMPARE(round(false),
             u"Na účtu 'A' máte 1 zpráv.\r\nCelkem: 1 zpráv na všech účtech.\r\nKlikněte na ikonu pro stažení."_s);
    QCOMPARE(round(false), QString());

    // Scheduled checks read no headers: the first check now asks for all, the next for none.
    s.clients.takeCalls();
    QCOMPARE(round(true), QString());
    QCOMPARE(round(true), QString());
    QCOMPARE(s.clients.takeCalls(), (QStringList{u"list svoboda"_s, u"list svoboda top none"_s}));
    QCOMPARE(rig.summary->rows().size(), 3);
    QCOMPARE(rig.summary->rows().at(2).subject, u"Nová"_s);
    // Nothing shown yet: every message is still new.
    QStringList unseen = rig.summary->unseenByMailbox().value(MailboxId{SERVER, u"svoboda"_s});
    unseen.sort();
    QCOMPARE(unseen, (QStringList{u"uid-1"_s, u"uid-2"_s, u"uid-3"_s}));
}

// A scheduled check whose STAT was answered but whose UIDL or LIST was refused counts what STAT said: the account
// is not in error, the balloon tells the count (only-new: nothing it cannot tell is new, and the envelope says
// mail waits), and the memory stays as it was, so the next check that lists tells what came.
void TestMailChecker::listingRefusedKeepsTheCount_data()
{
    QTest::addColumn<bool>("onlyNew");
    QTest::addColumn<QString>("whileRefused"); // the notification; empty: none
    QTest::addColumn<QString>("listedAgain");

    const QString three =
        u"Na účtu 'A' máte 3 zpráv.\r\nCelkem: 3 zpráv na všech účtech.\r\nKlikněte na ikonu pro stažení."_s;
    const QString one =
        u"Na účtu 'A' máte 1 zpráv.\r\nCelkem: 1 zpráv na všech účtech.\r\nKlikněte na ikonu pro stažení."_s;
    QTest::newRow("every message announced") << false << three << three;
    QTest::newRow("only new messages announced") << true << QString() << one;
}

void TestMailChecker::listingRefusedKeepsTheCount()
{
    QFETCH(bool, onlyNew);
    QFETCH(QString, whileRefused);
    QFETCH(QString, listedAgain);

    Scripted s;
    CheckingRig& rig = s.rig;
    QTemporaryDir dir;
    MailboxMemory memory(dir.filePath(u"memory.sqlite"_s));
    rig.rebuild({.memory = &memory, .announceOnlyNew = onlyNew});
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s)});
    const auto round = [&] {
        const int rounds = rig.rounds;
        rig.checker().tick();
        return rig.waitForRounds(rounds + 1) ? rig.announced() : u"(no end)"_s;
    };
    round();
    QCOMPARE(s.clients.takeCalls(), QStringList{u"scan svoboda"_s});
    const QString learnt = u"2:%1"_s.arg(s.clients.mailbox(u"svoboda"_s).messages.at(0).size +
                                         s.clients.mailbox(u"svoboda"_s).messages.at(1).size);

    pop3::MessageSummary delivered = s.clients.mailbox(u"svoboda"_s).messages.first();
    delivered.number = 3;
    delivered.uid = u"uid-3"_s;
    s.clients.mailbox(u"svoboda"_s).messages.append(delivered);
    s.clients.mailbox(u"svoboda"_s).listingRefused = true;
    rig.tray.setStahnout(false);
    QCOMPARE(round(), whileRefused);
    QCOMPARE(rig.status(0), IDLE);
    QCOMPARE(rig.tooltip(0), IDLE);
    QCOMPARE(rig.tray.record().hIcon, TrayIcon::NewMail);
    QVERIFY(rig.tray.stahnout());
    QCOMPARE(round(), whileRefused);
    // The memory still holds the last listing: each check asks against it again.
    QCOMPARE(s.clients.takeCalls(), (QStringList{u"scan svoboda "_s + learnt, u"scan svoboda "_s + learnt}));

    s.clients.mailbox(u"svoboda"_s).listingRefused = false;
    QCOMPARE(round(), listedAgain);
    QCOMPARE(s.clients.takeCalls(), QStringList{u"scan svoboda "_s + learnt});
}

// What the user sees of a round is the same whether its accounts are checked one after another or side by side,
// whichever answers first; only the time differs.
void TestMailChecker::sideBySideAsOneAfterAnother_data()
{
    QTest::addColumn<bool>("checkNow");
    QTest::addColumn<QList<int>>("delays"); // per account, ms; accounts A (svoboda), B (unreachable), C, D, E

    QTest::newRow("scheduled, all at once") << false << QList<int>{0, 0, 0, 0, 0};
    QTest::newRow("scheduled, later ones answer first") << false << QList<int>{60, 40, 20, 0, 10};
    QTest::newRow("check now, later ones answer first") << true << QList<int>{60, 40, 20, 0, 10};
    QTest::newRow("check now, the first answers first") << true << QList<int>{0, 30, 60, 10, 20};
}

void TestMailChecker::sideBySideAsOneAfterAnother()
{
    QFETCH(bool, checkNow);
    QFETCH(QList<int>, delays);

    const auto run = [&](int parallel, int* busyAtStart) {
        Scripted s;
        CheckingRig& rig = s.rig;
        const QStringList users{u"svoboda"_s, UNREACHABLE, u"hlavicka"_s, u"prazdna"_s, u"novak"_s};
        QList<Account> accounts;
        for (qsizetype i = 0; i < users.size(); ++i) {
            s.clients.mailbox(users.at(i)).delayMs = delays.at(i);
            accounts.append(rig.account(QString(QChar(char16_t(u'A' + i))), users.at(i)));
        }
        rig.table.setAccounts(accounts);
        rig.table.setStatus(3, FAILED, u"dřívější důvod"_s);
        rig.rebuild({.parallelChecks = parallel});
        rig.takeLog();
        checkNow ? rig.checker().checkNow() : rig.checker().tick();
        *busyAtStart = s.clients.busy();
        return rig.waitForRounds(1) ? rig.takeLog() : QStringList{u"(no end)"_s};
    };

    int oneAtATime = 0;
    int sideBySide = 0;
    const QStringList sequential = run(1, &oneAtATime);
    const QStringList parallel = run(4, &sideBySide);
    QCOMPARE(oneAtATime, 1);
    QCOMPARE(sideBySide, 4);
    QCOMPARE(parallel, sequential);
    QCOMPARE(sequential.filter(u"status"_s).size(), 10);
}

// Six accounts at one provider, one mailbox in the table twice, three accounts at servers of their own: at most
// four sessions at once go to the provider, never two to the mailbox, the rest start at once; and the user sees
// exactly what a round checking one account after another shows.
void TestMailChecker::sessionsFollowTheServers_data()
{
    QTest::addColumn<bool>("checkNow");
    QTest::newRow("scheduled") << false;
    QTest::newRow("check now") << true;
}

void TestMailChecker::sessionsFollowTheServers()
{
    QFETCH(bool, checkNow);

    const QString provider = u"pop3s://pop.poskytovatel.example"_s;
    const QString twice = u"posta.example:110"_s;
    struct Row
    {
        QString server;
        QString user;
        int delayMs;
    };
    const QList<Row> rows{
        {provider, u"p1"_s, 40},
        {provider, u"p2"_s, 10},
        {twice, u"dvakrat"_s, 30},
        {provider, u"p3"_s, 0},
        {provider, u"p4"_s, 20},
        {u"jiny1.example"_s, u"j1"_s, 0},
        {twice, u"dvakrat"_s, 30},
        {provider, u"p5"_s, 5},
        {u"jiny2.example"_s, u"j2"_s, 50},
        {provider, u"p6"_s, 0},
        {u"pop3s://jiny3.example"_s, u"j3"_s, 15},
    };
    struct Run
    {
        QStringList log;
        int busyAtStart = 0;
        int atProvider = 0;
        int atMailbox = 0;
    };
    const auto run = [&](int parallel) {
        Scripted s;
        CheckingRig& rig = s.rig;
        QList<Account> accounts;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row& row = rows.at(i);
            ScriptedMailbox mailbox = ScriptedMailbox::sample(i % 2 ? u"svoboda"_s : u"novak"_s);
            mailbox.delayMs = row.delayMs;
            s.clients.setMailbox(row.user, mailbox);
            Account account = rig.account(u"Účet %1"_s.arg(i + 1), row.user);
            account.server = row.server;
            accounts.append(account);
        }
        rig.table.setAccounts(accounts);
        rig.rebuild({.parallelChecks = parallel});
        rig.takeLog();
        checkNow ? rig.checker().checkNow() : rig.checker().tick();
        Run result;
        result.busyAtStart = s.clients.busy();
        result.log = rig.waitForRounds(1) ? rig.takeLog() : QStringList{u"(no end)"_s};
        result.atProvider = s.clients.mostAtOnceToServer(provider);
        result.atMailbox = s.clients.mostAtOnceToMailbox(twice, u"dvakrat"_s);
        return result;
    };

    const Run sequential = run(1);
    const Run byServers = run(CheckingSettings::DEFAULT_PARALLEL_CHECKS);
    QCOMPARE(sequential.busyAtStart, 1);
    QCOMPARE(sequential.atProvider, 1);
    // Four at the provider, one at the mailbox written twice, three at the other servers.
    QCOMPARE(byServers.busyAtStart, 8);
    QCOMPARE(byServers.atProvider, 4);
    QCOMPARE(byServers.atMailbox, 1);
    QCOMPARE(byServers.log, sequential.log);
    QCOMPARE(sequential.log.filter(u"status"_s).size(), 2 * rows.size());
}

// A server that never answers leaves the accounts after it shown as soon as their own wait for their turn ends,
// not after its time-out; its own result comes when it comes.
void TestMailChecker::deadServerHoldsNobody()
{
    Scripted s;
    CheckingRig& rig = s.rig;
    s.clients.setMailbox(u"mrtvy"_s, ScriptedMailbox::sample(u"novak"_s));
    s.clients.mailbox(u"mrtvy"_s).delayMs = ScriptedMailbox::HOLD;
    rig.table.setAccounts(
        {rig.account(u"A"_s, u"mrtvy"_s), rig.account(u"B"_s, u"svoboda"_s), rig.account(u"C"_s, u"hlavicka"_s)});
    rig.table.setStatus(1, FAILED, u"x"_s);
    rig.table.setStatus(2, FAILED, u"x"_s);
    rig.takeLog();

    QElapsedTimer clock;
    clock.start();
    rig.checker().tick();
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(2), IDLE, 3000);
    QVERIFY2(clock.elapsed() < 2 * EffectOrder::MIN_HOLD_MS + 500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(rig.status(0), CHECKING);
    QCOMPARE(rig.status(1), IDLE);
    QVERIFY(rig.checker().isRunning());

    s.clients.release(u"mrtvy"_s);
    QVERIFY(rig.waitForRounds(1));
    QCOMPARE(rig.status(0), IDLE);
    // Each account's effects stay together: A's checking first, then B's and C's whole, then A's result.
    QCOMPARE(rig.takeLog().filter(u"status"_s), (QStringList{
                                                    u"status 0 Kontrola | Nečinný"_s,
                                                    u"status 1 Kontrola | x"_s,
                                                    u"status 1 Nečinný | Nečinný"_s,
                                                    u"status 2 Kontrola | x"_s,
                                                    u"status 2 Nečinný | Nečinný"_s,
                                                    u"status 0 Nečinný | Nečinný"_s,
                                                }));
    QCOMPARE(rig.display.label(), u"NEČINNÝ"_s);
    QVERIFY(rig.announced().startsWith(u"Na účtu 'A' máte 4 zpráv.\r\nNa účtu 'B' máte 2 zpráv.\r\nNa účtu 'C'"_s));
}

// An account that answers after the ones below it shows its result in its status cell when it comes, and the
// ones below show theirs before it; but the balloon's lines and the summary's rows keep the table's order.
void TestMailChecker::tableOrderWhateverTheAnswers_data()
{
    QTest::addColumn<bool>("checkNow");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("announced");

    const QString czech = u"Na účtu 'A' máte 1 zpráv.\r\nNa účtu 'B' máte 2 zpráv.\r\nNa účtu 'C' máte 4 zpráv.\r\n"
                          u"Celkem: 7 zpráv na všech účtech.\r\nKlikněte na ikonu pro stažení."_s;
    const QString english = u"You have 1 message in account 'A'.\r\nYou have 2 messages in account 'B'.\r\n"
                            u"You have 4 messages in account 'C'.\r\nTotal: 7 messages in all accounts.\r\n"
                            u"Click the icon to download."_s;
    QTest::newRow("scheduled") << false << false << czech;
    QTest::newRow("check now") << true << false << czech;
    QTest::newRow("scheduled, in English") << false << true << english;
    QTest::newRow("check now, in English") << true << true << english;
}

void TestMailChecker::tableOrderWhateverTheAnswers()
{
    QFETCH(bool, checkNow);
    QFETCH(bool, english);
    QFETCH(QString, announced);

    const posterak::testing::EnglishTexts texts(english);
    QVERIFY(texts.loaded());
    const QString idle = english ? u"Idle"_s : IDLE;
    const QString checking = english ? u"Checking"_s : CHECKING;

    Scripted s;
    CheckingRig& rig = s.rig;
    s.clients.setMailbox(u"pomaly"_s, ScriptedMailbox::sample(u"hlavicka"_s));
    s.clients.mailbox(u"pomaly"_s).delayMs = ScriptedMailbox::HOLD;
    rig.table.setAccounts(
        {rig.account(u"A"_s, u"pomaly"_s), rig.account(u"B"_s, u"svoboda"_s), rig.account(u"C"_s, u"novak"_s)});

    checkNow ? rig.checker().checkNow() : rig.checker().tick();
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(2), idle, 3000);
    QCOMPARE(rig.status(1), idle);
    QCOMPARE(rig.status(0), checking);
    // B's and C's rows wait for A's.
    QCOMPARE(rig.summary->rows().size(), 0);
    QCOMPARE(rig.tray.text(), QString());

    s.clients.release(u"pomaly"_s);
    QVERIFY(rig.waitForRounds(1));
    QCOMPARE(rig.status(0), idle);
    QCOMPARE(rig.announced(), announced);
    QStringList listed;
    for (const SummaryRow& row : rig.summary->rows()) {
        listed.append(u"%1 %2"_s.arg(row.account).arg(row.number));
    }
    const QStringList inTableOrder{u"A 1"_s, u"B 1"_s, u"B 2"_s, u"C 1"_s, u"C 2"_s, u"C 3"_s, u"C 4"_s};
    QCOMPARE(listed, checkNow ? inTableOrder : QStringList());
}

// Without a network no connection is tried and every account keeps what it showed; the tray says why. Back
// online, the accounts that came due meanwhile are checked at once, and the schedule goes on.
void TestMailChecker::offline()
{
    Scripted s;
    CheckingRig& rig = s.rig;
    MachineState machine;
    rig.rebuild({.machine = &machine});
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s, u"1"_s), rig.account(u"B"_s, u"hlavicka"_s, u"3"_s),
                           rig.account(u"C"_s, u"novak"_s, u"10"_s)});
    rig.table.setStatus(1, FAILED, u"dřívější důvod"_s);
    rig.checker().tick();
    QVERIFY(rig.waitForRounds(1));
    rig.tray.setStahnout(false);
    const TrayIcon icon = rig.tray.record().hIcon;
    rig.takeLog();
    s.clients.takeCalls();

    machine.setOnline(false);
    QCOMPARE(rig.display.label(), u"Bez připojení"_s);
    QCOMPARE(rig.tray.record().szTip, u"Bez připojení"_s);
    QCOMPARE(rig.tray.record().hIcon, icon);
    for (int minute = 2; minute <= 4; ++minute) {
        rig.checker().tick();
    }
    QTest::qWait(50);
    QCOMPARE(s.clients.calls(), QStringList{});
    QCOMPARE(rig.rounds, 1);
    QCOMPARE(rig.status(0), IDLE);
    QCOMPARE(rig.status(1), FAILED);
    QCOMPARE(rig.tooltip(1), u"dřívější důvod"_s);
    QCOMPARE(rig.takeLog(),
             (QStringList{u"display Bez připojení Error Error"_s, u"tray Bez připojení "_s + iconName(icon)}));

    // A and B came due while offline; C did not.
    machine.setOnline(true);
    QVERIFY(rig.waitForRounds(2));
    QCOMPARE(s.clients.takeCalls(), (QStringList{u"count svoboda"_s, u"count hlavicka"_s}));
    QCOMPARE(rig.status(1), IDLE);
    QCOMPARE(rig.display.label(), u"NEČINNÝ"_s);
    QCOMPARE(rig.checker().cas(), 4);

    rig.checker().tick();
    QVERIFY(rig.waitForRounds(3));
    QCOMPARE(s.clients.takeCalls(), QStringList{u"count svoboda"_s});
}

// Timer1 stops for the sleep, so the minutes slept are never ticked; after the wake, the accounts whose interval
// passed on the clock are checked within seconds.
void TestMailChecker::wakeFromSleep()
{
    Scripted s;
    CheckingRig& rig = s.rig;
    MachineState machine;
    QDateTime now(QDate(2026, 12, 13), QTime(8, 0));
    rig.rebuild({.machine = &machine, .clock = [&now] { return now; }});
    rig.table.setAccounts({rig.account(u"A"_s, u"svoboda"_s, u"1"_s), rig.account(u"B"_s, u"hlavicka"_s, u"60"_s),
                           rig.account(u"C"_s, u"novak"_s, u"600"_s)});
    rig.checker().tick();
    QVERIFY(rig.waitForRounds(1));
    s.clients.takeCalls();

    machine.setAsleep(true);
    QVERIFY(!rig.timer1.isActive());
    now = now.addSecs(2 * 3600);
    machine.setAsleep(false);
    QVERIFY(rig.timer1.isActive());
    QCOMPARE(rig.timer1.remainingTime() > 50000, true);
    QCOMPARE(rig.checker().cas(), 1);

    QVERIFY(rig.waitForRounds(2, MailChecker::WAKE_SETTLE_MS + 3000));
    QCOMPARE(s.clients.takeCalls(), (QStringList{u"count svoboda"_s, u"count hlavicka"_s}));
    QCOMPARE(rig.checker().cas(), 1);

    // Offline at the wake: the overdue accounts wait for the network.
    machine.setOnline(false);
    machine.setAsleep(true);
    now = now.addSecs(3600);
    machine.setAsleep(false);
    QTest::qWait(MailChecker::WAKE_SETTLE_MS + 200);
    QCOMPARE(s.clients.calls(), QStringList{});
    machine.setOnline(true);
    QVERIFY(rig.waitForRounds(3));
    QCOMPARE(s.clients.takeCalls(), (QStringList{u"count svoboda"_s, u"count hlavicka"_s}));
}

// An account that keeps failing is tried less often, its tooltip says when next; a success returns it to its
// interval.
void TestMailChecker::backOff()
{
    Scripted s;
    CheckingRig& rig = s.rig;
    QDateTime now(QDate(2026, 12, 13), QTime(9, 0, 30));
    rig.rebuild({.clock = [&now] { return now; }});
    rig.table.setAccounts({s.unreachable(u"A"_s), rig.account(u"B"_s, u"svoboda"_s)});

    QList<qint64> attemptsOfA;
    QString tooltipAfterSecond;
    for (qint64 minute = 1; minute <= 10; ++minute) {
        now = now.addSecs(60);
        rig.checker().tick();
        QVERIFY(rig.waitForRounds(int(minute)));
        if (s.clients.takeCalls().contains(u"count "_s + UNREACHABLE)) {
            attemptsOfA.append(minute);
        }
        if (minute == 2) {
            tooltipAfterSecond = rig.tooltip(0);
        }
    }
    QCOMPARE(attemptsOfA, (QList<qint64>{1, 2, 4, 8}));
    // Failed at minute 2 (9:02:30), next at minute 4.
    QCOMPARE(tooltipAfterSecond, pop3::sessionError(pop3::ErrorCode::Connect).text + u"\nDalší pokus v 9:04."_s);

    s.clients.setMailbox(UNREACHABLE, ScriptedMailbox::sample(u"novak"_s));
    for (qint64 minute = 11; minute <= 16; ++minute) {
        rig.checker().tick();
        QVERIFY(rig.waitForRounds(int(minute)));
        if (s.clients.takeCalls().contains(u"count "_s + UNREACHABLE)) {
            attemptsOfA.append(minute);
        }
    }
    QCOMPARE(attemptsOfA, (QList<qint64>{1, 2, 4, 8, 16}));
    QCOMPARE(rig.status(0), IDLE);
    rig.checker().tick();
    QVERIFY(rig.waitForRounds(17));
    QVERIFY(s.clients.takeCalls().contains(u"count "_s + UNREACHABLE));
}

QTEST_GUILESS_MAIN(TestMailChecker)
#include "tst_MailChecker.moc"
