#pragma once

#include "RecordingTrayPort.h"
#include "SampleMail.h"
#include "base/accounts/AccountTable.h"
#include "base/checking/MailChecker.h"
#include "base/pop3/MailClient.h"
#include "base/summary/SummaryList.h"
#include "base/tray/StatusDisplay.h"
#include "base/tray/TrayController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <memory>
#include <utility>

namespace posterak::testing {

inline const QString IDLE = QStringLiteral("Nečinný");
inline const QString CHECKING = QStringLiteral("Kontrola");
inline const QString FAILED = QStringLiteral("Chyba");

inline QString iconName(TrayIcon icon)
{
    switch (icon) {
    case TrayIcon::Program:
        return QStringLiteral("Program");
    case TrayIcon::Check:
        return QStringLiteral("Check");
    case TrayIcon::Error:
        return QStringLiteral("Error");
    case TrayIcon::Download:
        return QStringLiteral("Download");
    case TrayIcon::NewMail:
        return QStringLiteral("NewMail");
    }
    return QStringLiteral("?");
}

// The main window's parts that a round touches, with one log of every visible effect in the order it
// happened: status cells, the display (Label1, Image1, window icon), tray calls and summary rows. The
// accounts it makes are on `server` with `password`; the clients come from the factory given.
class CheckingRig
{
public:
    CheckingRig(pop3::MailClientFactory& factory, QString server, QString password)
        : clients(factory), m_server(std::move(server)), m_password(std::move(password))
    {
        display.setLabel(QStringLiteral("NEČINNÝ"));
        tray.SetNidData();
        tray.add();
        timer1.setInterval(60000);
        timer1.start();
        rebuild();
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
            note(QStringLiteral("display %1 %2 %3")
                     .arg(display.label(), iconName(display.image()), iconName(display.windowIcon())));
        });
        takeLog();
    }

    // The checker, built anew with these settings (Timer1 and the summary's list are the rig's), as a start of
    // the program builds it.
    void rebuild(MailChecker::Settings settings = {})
    {
        m_checker.reset();
        settings.timer1 = &timer1;
        settings.summary = [this] { return summary.get(); };
        m_checker = std::make_unique<MailChecker>(table, display, tray, clients, std::move(settings));
        QObject::connect(m_checker.get(), &MailChecker::roundFinished, &context, [this] { ++rounds; });
    }

    MailChecker& checker() { return *m_checker; }

    Account account(const QString& name, const QString& user, const QString& interval = QStringLiteral("1"),
                    bool active = true) const
    {
        return {name, m_server, user, m_password, interval, active};
    }

    void connectSummary()
    {
        QObject::connect(summary.get(), &SummaryList::modelReset, &context,
                         [this] { note(QStringLiteral("summary cleared")); });
        QObject::connect(summary.get(), &SummaryList::rowsInserted, &context,
                         [this](const QModelIndex&, int first, int last) {
                             for (int i = first; i <= last; ++i) {
                                 const SummaryRow& row = summary->row(i);
                                 note(QStringLiteral("summary %1 %2").arg(row.account, QString::number(row.number)));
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

    // Runs the event loop until `count` rounds have finished in all; false when they did not within the limit.
    bool waitForRounds(int count, int limitMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (rounds < count && clock.elapsed() < limitMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return rounds >= count;
    }

    // The text of the notification the last round ended with; empty when it ended without one. (A scheduled
    // round's first tray send repeats the last notification; only its end counts.)
    QString announced() const
    {
        const auto& calls = port.calls();
        return !calls.isEmpty() && calls.last().record.showsBalloon() ? calls.last().record.szInfo : QString();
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
            QString line = QStringLiteral("tray %1 %2").arg(record.szTip, iconName(record.hIcon));
            if (record.showsBalloon()) {
                line += QStringLiteral(" balloon");
            }
            m_log.append(line);
        }
        m_traySeen = calls.size();
    }

    pop3::MailClientFactory& clients;
    StatusDisplay display;
    RecordingTrayPort port;
    TrayController tray{display, port};
    AccountTable table{IDLE};
    QTimer timer1;
    std::unique_ptr<SummaryList> summary = std::make_unique<SummaryList>();
    int rounds = 0;
    QObject context;

private:
    void note(const QString& line)
    {
        flushTray();
        m_log.append(line);
    }

    void logStatus(int row) { note(QStringLiteral("status %1 %2 | %3").arg(row).arg(status(row), tooltip(row))); }

    // Built after the parts it works on and destroyed before them, ending a running check quietly.
    std::unique_ptr<MailChecker> m_checker;
    QString m_server;
    QString m_password;
    QStringList m_log;
    qsizetype m_traySeen = 0;
};

// Check now over accounts of the sample mailboxes: "A" (novak), an inactive one, an empty one and "B" (svoboda),
// run twice: the list holds the second run's rows only, A's messages then B's, each with its own sender and
// subject, number, mailbox and a unique id of its own within its mailbox.
inline void checkNowListsInAccountOrder(CheckingRig& rig, const QString& server)
{
    rig.table.setAccounts({
        rig.account(QStringLiteral("A"), QStringLiteral("novak"), QStringLiteral("nesmysl")),
        rig.account(QStringLiteral("vypnuty"), QStringLiteral("novak"), QStringLiteral("1"), false),
        rig.account(QStringLiteral("prazdny"), QStringLiteral("prazdna")),
        rig.account(QStringLiteral("B"), QStringLiteral("svoboda"), QStringLiteral("60")),
    });
    rig.summary->append({QStringLiteral("stary"), QStringLiteral("x"), QStringLiteral("y"), 1, QStringLiteral("s"),
                         QStringLiteral("u"), QStringLiteral("id")});

    // A second run replaces the list of the first.
    for (int run = 1; run <= 2; ++run) {
        rig.checker().checkNow();
        QVERIFY(rig.waitForRounds(run));
    }

    struct Expected
    {
        QString account;
        QString user;
        int number;
        SampleMessage message;
    };
    QList<Expected> expected;
    for (const auto& [account, user] : {std::pair{QStringLiteral("A"), QStringLiteral("novak")},
                                        std::pair{QStringLiteral("B"), QStringLiteral("svoboda")}}) {
        const QList<SampleMessage> messages = SampleMail::mailbox(user).messages;
        for (int i = 0; i < messages.size(); ++i) {
            expected.append({account, user, i + 1, messages.at(i)});
        }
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
        QCOMPARE(row.server, server);
        QVERIFY(!row.uid.isEmpty());
        // A unique id names a message within its own mailbox; two mailboxes may well use the same ids.
        uids.insert(row.user + u'/' + row.uid);
    }
    QCOMPARE(uids.size(), rows.size());
    QCOMPARE(rig.checker().cas(), 0);
}

// Every effect of a round of one account "A" with 2 messages, scheduled and check now, in order.
inline void addEffectOrderRows()
{
    QTest::addColumn<bool>("checkNow");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("scheduled: unchanged send, then SetNidData")
        << false
        << QStringList{
               QStringLiteral("status 0 Kontrola | Nečinný"),
               QStringLiteral("display KONTROLA Program Program"),
               QStringLiteral("display KONTROLA Check Program"),
               QStringLiteral("display KONTROLA Check Check"),
               QStringLiteral("tray NEČINNÝ Program"), // the record as the load left it
               QStringLiteral("tray KONTROLA Check"),
               QStringLiteral("status 0 Nečinný | Nečinný"),
               QStringLiteral("display NEČINNÝ Check Check"),
               QStringLiteral("display NEČINNÝ Error Check"),
               QStringLiteral("display NEČINNÝ Error Error"),
               QStringLiteral("tray KONTROLA Check"),
               QStringLiteral("tray NEČINNÝ Error"),
               QStringLiteral("tray NEČINNÝ NewMail balloon"),
               QStringLiteral("tray NEČINNÝ NewMail balloon"),
           };
    QTest::newRow("check now: SetNidData, then unchanged send")
        << true
        << QStringList{
               QStringLiteral("summary cleared"),
               QStringLiteral("status 0 Kontrola | Nečinný"),
               QStringLiteral("display KONTROLA Program Program"),
               QStringLiteral("display KONTROLA Check Program"),
               QStringLiteral("display KONTROLA Check Check"),
               QStringLiteral("tray KONTROLA Check"),
               QStringLiteral("tray KONTROLA Check"),
               QStringLiteral("summary A 1"),
               QStringLiteral("summary A 2"),
               QStringLiteral("status 0 Nečinný | Nečinný"),
               QStringLiteral("display NEČINNÝ Check Check"),
               QStringLiteral("display NEČINNÝ Error Check"),
               QStringLiteral("display NEČINNÝ Error Error"),
               QStringLiteral("tray NEČINNÝ Error"),
               QStringLiteral("tray NEČINNÝ Error"),
               QStringLiteral("tray NEČINNÝ NewMail balloon"),
               QStringLiteral("tray NEČINNÝ NewMail balloon"),
           };
}

} // namespace posterak::testing
