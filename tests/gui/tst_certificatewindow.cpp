// The certificate window against the test Dovecot and its throw-away certificate: an account fails on it, the
// row's menu shows the certificate as the server presents it, "Důvěřovat tomuto certifikátu" pins it, and the
// account then checks without error; replacing a pin asks first; the editor looks at the server as typed.
#include "MainWindowFixture.h"
#include "ResultCheck.h"
#include "TestServerEnv.h"
#include "base/accounts/AccountFile.h"
#include "base/checking/MailChecker.h"
#include "base/pop3/SessionError.h"
#include "base/trust/CertificatePins.h"
#include "gui/common/MessageBox.h"
#include "gui/editor/Ucty.h"
#include "gui/main/Posterak.h"
#include "gui/trust/CertificateWindow.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTreeView>
#include <memory>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// Upper limit for every wait on the test server. A check round and the certificate window's own
// fetch must each end within 30 seconds, or the helpers below give a failing value instead of
// hanging.
constexpr int SERVER_WAIT_MS = 30000;

// Reads a field whichever widget shows it: a QLineEdit with that object name first, then a QLabel,
// then a QPlainTextEdit. Each name passed in is expected to exist under one of these three types.
QString text(const QWidget* window, const char* name)
{
    if (const auto* line = window->findChild<QLineEdit*>(QLatin1StringView(name))) {
        return line->text();
    }
    if (const auto* label = window->findChild<QLabel*>(QLatin1StringView(name))) {
        return label->text();
    }
    return window->findChild<QPlainTextEdit*>(QLatin1StringView(name))->toPlainText();
}

// Looks a button up by its object name; the result is null when no QPushButton has that name.
QPushButton* button(const QWidget* window, const char* name)
{
    return window->findChild<QPushButton*>(QLatin1StringView(name));
}

} // namespace

// Each test slot gets a new main window on one account that points at the STARTTLS server. init
// builds it and cleanup drops it. The environment, certificate and fingerprint are loaded once in
// initTestCase and read by every slot.
class TstCertificateWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void pinFromTheAccountRow();
    void replacingAPinAsks();
    void vouchedCertificate();
    void editorLooksAtTheTypedServer();

private:
    // Path of the pin file inside the current fixture's data directory, so a test can read or
    // write pins directly.
    QString pinFile() const;
    // Runs check now and gives the account's status cell and its tooltip.
    std::pair<QString, QString> checkNow();
    // Gives the certificate window that is a child of owner once its fetch has ended, or null.
    CertificateWindow* waitForCertificate(QWidget* owner);

    // Describes the test Dovecot: server strings, port, password, certificate and authority files.
    testing::TestServerEnv m_env;
    // The server's certificate as read from disk, used for its dates.
    QSslCertificate m_certificate;
    // Fingerprint computed the same way the pins compute it, so texts in the window, the tooltip
    // and the pin file compare as exact strings.
    QString m_fingerprint;
    std::unique_ptr<testing::MainWindowFixture> m_fixture;
    // Points into m_fixture and is valid only between init and cleanup.
    Posterak* m_main = nullptr;
};

void TstCertificateWindow::initTestCase()
{
    QString error;
    // The env file lives in the build tree; when it cannot be loaded, the error text becomes the
    // failure message.
    QVERIFY2(m_env.load(QStringLiteral(TESTS_BINARY_DIR "/dovecot/env"), &error), qPrintable(error));
    // value(0) yields a null certificate when the file holds none, which the next line catches.
    m_certificate = QSslCertificate::fromPath(m_env.certificateFile()).value(0);
    QVERIFY(!m_certificate.isNull());
    m_fingerprint = trust::CertificatePins::fingerprint(m_certificate.toDer());
}

void TstCertificateWindow::init()
{
    // A new fixture for each test, so pins written by one test are not read by the next.
    m_fixture = std::make_unique<testing::MainWindowFixture>();
    QVERIFY(m_fixture->dir.isValid());
    const Account account{u"Novák"_s, m_env.stlsServer(), u"novak"_s, m_env.password(), u"1"_s, true};
    // The account file must exist before start() so that the window loads the account as row 0,
    // which checkNow and the row menu both read.
    QVERIFY_OK(AccountFile::write(m_fixture->dataFile(u"ucty.dat"_s), {account}));
    m_main = &m_fixture->start();
}

void TstCertificateWindow::cleanup()
{
    // The pointer is cleared before the fixture that owns the window goes.
    m_main = nullptr;
    m_fixture.reset();
    // Without this, a message box shown in one test would satisfy the lastShown checks of the
    // next.
    MessageBox::clearLastShown();
}

QString TstCertificateWindow::pinFile() const
{
    return m_fixture->dataFile(QString::fromLatin1(trust::CertificatePins::PIN_FILE_NAME));
}

std::pair<QString, QString> TstCertificateWindow::checkNow()
{
    // The spy is connected before the round starts, so a round that finishes at once is still
    // counted.
    QSignalSpy finished(&m_main->program().checker(), &MailChecker::roundFinished);
    m_main->program().checker().checkNow();
    if (!finished.wait(SERVER_WAIT_MS)) {
        // A status that no assertion accepts, so a round that never ends fails the next compare
        // with a readable value.
        return {u"(no end of the check)"_s, {}};
    }
    // Row 0 is the only account written in init.
    const QModelIndex status = m_main->program().accounts().index(0, AccountTable::Status);
    return {status.data().toString(), status.data(Qt::ToolTipRole).toString()};
}

CertificateWindow* TstCertificateWindow::waitForCertificate(QWidget* owner)
{
    CertificateWindow* window = owner->findChild<CertificateWindow*>();
    // Waits until the "again" button is enabled, which marks the end of the fetch. A window whose
    // fetch does not end in time gives null; so does an owner without a window.
    if (window && !QTest::qWaitFor([&] { return button(window, "again")->isEnabled(); }, SERVER_WAIT_MS)) {
        return nullptr;
    }
    return window;
}

void TstCertificateWindow::pinFromTheAccountRow()
{
    // Fails on the certificate: "Chyba", with the reason and the fingerprint in the tooltip.
    const auto [failed, reason] = checkNow();
    QCOMPARE(failed, u"Chyba"_s);
    QVERIFY2(reason.contains(u"neznámá autorita"_s) && reason.contains(m_fingerprint), qPrintable(reason));

    // The row's menu.
    auto* list = m_main->findChild<QTreeView*>(u"ListView1"_s);
    auto* menu = m_main->findChild<QMenu*>(u"mnuAccount"_s);
    QVERIFY(list && menu);
    // The signal is emitted directly at the centre of row 0 instead of simulating a right click;
    // the window is expected to pop the menu up in response.
    Q_EMIT list->customContextMenuRequested(list->visualRect(list->model()->index(0, 0)).center());
    QTRY_VERIFY(menu->isVisible());
    QAction* item = menu->findChild<QAction*>(u"mnuCertificate"_s);
    QCOMPARE(item->text(), u"Certifikát serveru…"_s);
    item->trigger();
    // Triggering the action does not close the popup, so the menu is hidden by hand.
    menu->hide();

    CertificateWindow* window = waitForCertificate(m_main);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), u"Certifikát serveru"_s);
    QVERIFY(text(window, "heading").contains(m_env.stlsServer()));
    QVERIFY2(text(window, "verdict").contains(u"neznámá autorita"_s), qPrintable(text(window, "verdict")));
    QCOMPARE(text(window, "subject"), u"CN=localhost"_s);
    QCOMPARE(text(window, "issuer"), u"CN=Posterak throw-away test CA"_s);
    QVERIFY(text(window, "alternativeNames").contains(u"IP 127.0.0.1"_s));
    QVERIFY(text(window, "alternativeNames").contains(u"DNS localhost"_s));
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    // Expected dates are formatted from the same certificate in local time with the Czech locale,
    // so the result does not depend on when the certificate was made.
    QCOMPARE(text(window, "validFrom"),
             czech.toString(m_certificate.effectiveDate().toLocalTime(), u"d. M. yyyy H:mm"_s));
    QCOMPARE(text(window, "validUntil"),
             czech.toString(m_certificate.expiryDate().toLocalTime(), u"d. M. yyyy H:mm"_s));
    QCOMPARE(text(window, "fingerprint"), m_fingerprint);
    QVERIFY(!text(window, "detail").isEmpty());
    // Nothing is pinned yet, so the field for a previous pin stays hidden.
    QVERIFY(!window->findChild<QLineEdit*>(u"pinnedFingerprint"_s)->isVisibleTo(window));

    QPushButton* trust = button(window, "trust");
    QVERIFY(trust->isEnabled());
    trust->click();
    QVERIFY(!MessageBox::lastShown()); // nothing to replace: nothing asked
    QCOMPARE(*trust::CertificatePins::open(pinFile())->find(u"127.0.0.1"_s, m_env.pop3Port()), m_fingerprint);
    QVERIFY(text(window, "verdict").contains(u"teď důvěřujete"_s));
    QVERIFY(!trust->isEnabled());

    // The account now checks without error.
    const auto [status, tooltip] = checkNow();
    QCOMPARE(status, u"Nečinný"_s);
    QVERIFY2(!tooltip.contains(u"Chyba"_s), qPrintable(tooltip));

    // Looked at again, it is the one trusted.
    button(window, "again")->click();
    // Clicking "again" reuses the same window, so waitForCertificate finds it and waits for the
    // new fetch.
    QVERIFY(waitForCertificate(m_main));
    QCOMPARE(text(window, "verdict"), u"Tomuto certifikátu důvěřujete."_s);
    QVERIFY(!trust->isEnabled());
}

void TstCertificateWindow::replacingAPinAsks()
{
    // A fingerprint other than the server's. Pinning it first makes the check meet a certificate
    // that no longer matches its pin.
    const QString before =
        u"00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF"_s;
    QVERIFY_OK(trust::CertificatePins::open(pinFile())->pin(u"127.0.0.1"_s, m_env.pop3Port(), before));
    const auto [failed, reason] = checkNow();
    QCOMPARE(failed, u"Chyba"_s);
    // The reason names both the pinned and the presented fingerprint.
    QVERIFY2(reason.contains(before) && reason.contains(m_fingerprint), qPrintable(reason));

    // Opens the window directly with the program's own session options, bypassing the row menu.
    CertificateWindow::open(m_main, u"Novák"_s, m_env.stlsServer(), m_main->program().pop().options());
    CertificateWindow* window = waitForCertificate(m_main);
    QVERIFY(window);
    QVERIFY(text(window, "verdict").contains(u"změnil"_s));
    QVERIFY(window->findChild<QLineEdit*>(u"pinnedFingerprint"_s)->isVisibleTo(window));
    QCOMPARE(text(window, "pinnedFingerprint"), before);

    // No: the old pin stays.
    MessageBox::setNextAnswer(QMessageBox::No);
    button(window, "trust")->click();
    QVERIFY(MessageBox::lastShown());
    QVERIFY(MessageBox::lastShown()->text.contains(before));
    QVERIFY(MessageBox::lastShown()->text.contains(m_fingerprint));
    // Declining is the default button, so a stray Enter keeps the old pin.
    QCOMPARE(MessageBox::lastShown()->defaultButton, QMessageBox::No);
    QCOMPARE(*trust::CertificatePins::open(pinFile())->find(u"127.0.0.1"_s, m_env.pop3Port()), before);

    MessageBox::setNextAnswer(QMessageBox::Yes);
    button(window, "trust")->click();
    QCOMPARE(*trust::CertificatePins::open(pinFile())->find(u"127.0.0.1"_s, m_env.pop3Port()), m_fingerprint);
    // Once the presented certificate is pinned, the round ends in the idle status.
    QCOMPARE(checkNow().first, u"Nečinný"_s);
}

// An authority vouches for the certificate (the test's authority given to the sessions): the window says a pin is
// not needed and asks before it pins; a pin to another certificate, replaced by one the authority vouches for,
// says the administrator most likely renewed it.
void TstCertificateWindow::vouchedCertificate()
{
    // A copy of the program's options that also trusts the test authority, so only this window's
    // sessions see it as vouched for.
    pop3::SessionOptions options = m_main->program().pop().options();
    options.caFile = m_env.caFile();
    CertificateWindow::open(m_main, u"Novák"_s, m_env.stlsServer(), options);
    CertificateWindow* window = waitForCertificate(m_main);
    QVERIFY(window);
    QCOMPARE(text(window, "verdict").simplified(), u"Certifikát je platný: ověřila ho certifikační autorita, které "
                                                   u"systém důvěřuje; důvěřovat mu zvlášť není potřeba."_s);
    MessageBox::setNextAnswer(QMessageBox::No);
    button(window, "trust")->click();
    QVERIFY(MessageBox::lastShown());
    QCOMPARE(MessageBox::lastShown()->text,
             u"Tento certifikát ověřila certifikační autorita, které systém důvěřuje: důvěřovat mu zvlášť není "
             u"potřeba. Důvěřovaný certifikát se navíc odmítne, až ho server obnoví, dokud nebudete důvěřovat i "
             u"novému.\n\nPřesto důvěřovat jen tomuto certifikátu?"_s);
    QCOMPARE(MessageBox::lastShown()->defaultButton, QMessageBox::No);
    // With the answer No, no pin is written at all.
    QVERIFY(!trust::CertificatePins::open(pinFile())->find(u"127.0.0.1"_s, m_env.pop3Port()));
    window->close();
    // Waits until the closed window is gone, so the next open creates a new window and
    // waitForCertificate finds that one.
    QTRY_VERIFY(!m_main->findChild<CertificateWindow*>());

    const QString before =
        u"00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF"_s;
    QVERIFY_OK(trust::CertificatePins::open(pinFile())->pin(u"127.0.0.1"_s, m_env.pop3Port(), before));
    // The window's sessions must see the pin written just above; the copied options would not.
    options.pins = trust::CertificatePins::open(pinFile());
    CertificateWindow::open(m_main, u"Novák"_s, m_env.stlsServer(), options);
    window = waitForCertificate(m_main);
    QVERIFY(window);
    QCOMPARE(text(window, "verdict").simplified(),
             u"Zabezpečené spojení (TLS) selhalo: certifikát serveru se změnil od chvíle, kdy jste mu začali "
             u"důvěřovat; nový certifikát ale ověřila certifikační autorita, které systém důvěřuje (Posterak "
             u"throw-away test CA), takže ho nejspíš jen obnovil správce serveru"_s);
}

void TstCertificateWindow::editorLooksAtTheTypedServer()
{
    // Opens the account editor from the main window's menu.
    m_main->findChild<QAction*>(u"mnu_define"_s)->trigger();
    auto* editor = m_main->findChild<Ucty*>();
    QVERIFY(editor);
    button(editor, "Command3")->click();
    auto* server = editor->findChild<QLineEdit*>(u"Text2"_s);
    QPushButton* look = button(editor, "Certificate");
    QCOMPARE(look->text(), u"Certifikát serveru…"_s);
    QVERIFY(look->isVisible());

    // Typed, not yet applied: the POP3S port of the same server.
    server->setText(m_env.tlsServer());
    look->click();
    CertificateWindow* window = waitForCertificate(editor);
    QVERIFY(window);
    QVERIFY(text(window, "heading").contains(m_env.tlsServer()));
    // The same fingerprint on the POP3S port shows that both ports present one certificate.
    QCOMPARE(text(window, "fingerprint"), m_fingerprint);

    // Nothing to show where nothing answers; nothing to trust.
    QTcpServer closed;
    // Takes a free local port and closes it at once, so a connection to it is refused.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString nowhere = u"127.0.0.1:%1"_s.arg(closed.serverPort());
    closed.close();
    server->setText(nowhere);
    look->click();
    // A second click reuses the open window instead of adding another.
    QCOMPARE(editor->findChildren<CertificateWindow*>().size(), 1);
    QVERIFY(waitForCertificate(editor));
    QVERIFY2(text(window, "verdict").contains(u"Nelze se připojit"_s), qPrintable(text(window, "verdict")));
    QVERIFY(text(window, "fingerprint").isEmpty());
    // Without a certificate, the trust button stays disabled.
    QVERIFY(!button(window, "trust")->isEnabled());
}

} // namespace posterak

QTEST_MAIN(posterak::TstCertificateWindow)
#include "tst_certificatewindow.moc"
