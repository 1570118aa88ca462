// The properties window with a message's header from the private Dovecot.
#include "SampleMail.h"
#include "TestServerEnv.h"
#include "base/accounts/AccountTable.h"
#include "engine/pop3/MailboxSession.h"
#include "gui/summary/Vlastnosti.h"

#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::StringLiterals;
using posterak::testing::SampleMail;
using posterak::testing::TestServerEnv;

namespace posterak {

class TestVlastnostiDovecot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fetchedFields();
};

void TestVlastnostiDovecot::fetchedFields()
{
    // Loads the settings of the running test server; if they are missing, the failure prints the
    // reason that load() gives.
    TestServerEnv env;
    QString error;
    QVERIFY2(env.load(TESTS_BINARY_DIR "/dovecot/env"_L1, &error), qPrintable(error));
    AccountTable accounts(u"Nečinný"_s);
    // One account whose server and password come from the environment, using the sample mailbox
    // hlavicka.
    accounts.setAccounts({{u"Dvořák"_s, env.tlsServer(), u"hlavicka"_s, env.password(), u"5"_s, true}});
    // One message of 3072 bytes.
    const testing::SampleMessage sample = SampleMail::mailbox(u"hlavicka"_s).messages.at(0);
    // The row as check now listed it; the unique id is left out, so only the number picks the message.
    const SummaryRow row{u"Dvořák"_s, sample.from, sample.subject, 1, env.tlsServer(), u"hlavicka"_s, QString()};
    auto session = std::make_unique<pop3::MailboxSession>();
    session->setOptions({10000, env.caFile()});

    // The window takes ownership of the session.
    Vlastnosti window(accounts, row, std::move(session));
    window.show();
    window.load();
    // Frame1 must be visible right after load() and hidden once the fetch ends; the QTRY macro
    // spins the event loop for up to 20 s so that the network exchange can run.
    auto* frame1 = window.findChild<QFrame*>(u"Frame1"_s);
    QVERIFY(frame1->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(frame1->isHidden(), 20000);

    QCOMPARE(window.findChild<QLineEdit*>(u"Text1"_s)->text(), sample.from);
    QCOMPARE(window.findChild<QLineEdit*>(u"Text3"_s)->text(), sample.subject);
    // Text2 joins the date and the size: the 3072-byte message shows as 3 kB.
    QCOMPARE(window.findChild<QLineEdit*>(u"Text2"_s)->text(), u"Mon, 21 Oct 2024 10:00:00 +0200 @ 3 kB"_s);
    const QStringList header = window.findChild<QPlainTextEdit*>(u"Text4"_s)->toPlainText().split(u'\n');
    QVERIFY2(header.contains(u"Date: Mon, 21 Oct 2024 10:00:00 +0200"_s), qPrintable(header.join(u'|')));
    QVERIFY2(header.contains(u"Subject: Podklady k jednání"_s), qPrintable(header.join(u'|')));
    // The body's text must be absent, so the window showed only the header.
    QVERIFY2(!header.join(u'\n').contains(u"Posilam podklady"_s), "the body is not part of the header");
}

} // namespace posterak

QTEST_MAIN(posterak::TestVlastnostiDovecot)
#include "tst_vlastnosti_dovecot.moc"
