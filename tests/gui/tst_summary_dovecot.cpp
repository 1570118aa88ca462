// A confirmed deletion in "Souhrn" that the user leaves at once by closing the window: the messages are
// deleted all the same, on the private Dovecot behind a relay that makes it a slow, distant server.
#include "DelayProxy.h"
#include "RecordingTrayPort.h"
#include "SampleMail.h"
#include "SessionWait.h"
#include "TestServerEnv.h"
#include "base/accounts/AccountTable.h"
#include "base/pop3/SessionFactory.h"
#include "base/summary/DeleteJob.h"
#include "base/tray/StatusDisplay.h"
#include "base/tray/TrayController.h"
#include "gui/common/MessageBox.h"
#include "gui/summary/Summary.h"
#include "gui/summary/SummaryHost.h"

#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using posterak::testing::SampleMail;
using posterak::testing::TestServerEnv;

namespace posterak {

namespace {

const QString MAILBOX = u"mazani-dve"_s; // four messages

} // namespace

class TestSummaryDovecot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void deletionOutlivesWindow();

private:
    TestServerEnv m_env;
};

void TestSummaryDovecot::initTestCase()
{
    QString error;
    QVERIFY2(m_env.load(TESTS_BINARY_DIR "/dovecot/env"_L1, &error), qPrintable(error));
    QCOMPARE(m_env.resetMailbox(MAILBOX), QString());
}

void TestSummaryDovecot::cleanupTestCase()
{
    m_env.resetMailbox(MAILBOX);
}

void TestSummaryDovecot::deletionOutlivesWindow()
{
    // Each round trip takes 300 ms, so the deletion is far from done when the window closes.
    testing::DelayProxy proxy(m_env.pop3Port(), 300ms);
    QVERIFY2(proxy.listen(), qPrintable(proxy.errorString()));
    const QString slowServer = u"127.0.0.1:%1"_s.arg(proxy.port());

    StatusDisplay display;
    RecordingTrayPort port;
    TrayController tray(display, port);
    AccountTable accounts(u"Nečinný"_s);
    accounts.setAccounts({{u"Mazání"_s, slowServer, MAILBOX, m_env.password(), u"5"_s, true}});
    pop3::SessionFactory mainPop;
    pop3::SessionOptions options = mainPop.options();
    options.caFile = m_env.caFile();
    mainPop.setOptions(options);
    SummaryHost host(SummaryContext{accounts, display, tray, mainPop});

    // The rows as check now lists them, unique ids and all.
    QPointer<Summary> summary = host.ensureSummary();
    pop3::MailboxSession lister;
    lister.setOptions(options);
    const auto listed = testing::waitForResult(lister, &pop3::MailboxSession::listFinished, [&] {
        lister.list({m_env.stlsServer(), MAILBOX, m_env.password()});
    });
    QVERIFY(listed && listed->ok());
    QCOMPARE(listed->value().size(), 4);
    for (const pop3::MessageSummary& message : listed->value()) {
        summary->list().append(
            {u"Mazání"_s, message.from, message.subject, message.number, slowServer, MAILBOX, message.uid});
    }
    summary->show();
    auto* view = summary->findChild<QTreeView*>(u"ListView1"_s);
    for (int row : {1, 2}) {
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    MessageBox::clearLastShown();
    MessageBox::setNextAnswer(QMessageBox::Yes);
    summary->findChild<QPushButton*>(u"Command2"_s)->click();
    QVERIFY(summary->findChild<QFrame*>(u"Frame1"_s)->isVisible());
    MessageBox::clearLastShown();
    summary->close();
    QTRY_VERIFY(!summary);
    const QList<DeleteJob*> running = host.findChildren<DeleteJob*>();
    QCOMPARE(running.size(), 1);
    QVERIFY(running.first()->isRunning());

    QTRY_VERIFY_WITH_TIMEOUT(host.findChildren<DeleteJob*>().isEmpty(), 30000);
    // Everything was deleted, so there was nothing to tell.
    QVERIFY2(!MessageBox::lastShown(), qPrintable(MessageBox::lastShown() ? MessageBox::lastShown()->text : QString()));
    QCOMPARE(testing::listedSubjects(options, {m_env.stlsServer(), MAILBOX, m_env.password()}),
             (QStringList{SampleMail::numbered(1).subject, SampleMail::numbered(4).subject}));
}

} // namespace posterak

QTEST_MAIN(posterak::TestSummaryDovecot)
#include "tst_summary_dovecot.moc"
