/*
 * Tests the Vlastnosti window: its look as built, how its header box and one-line fields stretch
 * on resize, which reason replaces the busy notice when loading fails, and that closing the window
 * ends the mail connection. Each test makes a Fixture, which owns an AccountTable and the window.
 * A test either only constructs the window, which leaves it unshown and unloaded, or calls open(),
 * which shows it and then calls load(). Accounts are set on the table before open() so that they
 * are already there when load() runs. The failure and close cases only use loopback addresses.
 */
#include "base/accounts/AccountTable.h"
#include "base/summary/MailboxKey.h"
#include "base/summary/SummaryList.h"
#include "engine/pop3/MailboxSession.h"
#include "gui/summary/Vlastnosti.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// Label4 shows this text from construction until a load replaces it, so the tests compare against
// it to tell whether a load has finished.
const QString BUSY_NOTICE = u"Příjímám hlavičku zprávy"_s;

SummaryRow rowOn(const QString& server)
{
    // Builds the row with the server passed in and the user name "jana", the same user name the
    // tests give their account, so a row and an account can be made to match.
    return {u"A"_s, u"Jan Novák <jan@example.cz>"_s, u"Věc"_s, 2, server, u"jana"_s, u"uid-2"_s};
}

struct Fixture
{
    AccountTable accounts{u"Nečinný"_s};
    std::unique_ptr<Vlastnosti> window;

    void open(const std::optional<SummaryRow>& row)
    {
        // The window gets the account table by reference, so accounts set on f.accounts later are
        // still seen by the window.
        window = std::make_unique<Vlastnosti>(accounts, row, session());
        window->show();
        window->load();
    }

    // A session as the window gets one: a time-out of its own.
    static std::unique_ptr<pop3::MailClient> session()
    {
        auto session = std::make_unique<pop3::MailboxSession>();
        // The failure test waits 15000 for the notice to change, which leaves room beyond the
        // 10000 given to the session here.
        session->setOptions({10000, {}});
        return session;
    }

    // Looks a child up by object name and returns null if none matches; callers dereference the
    // result directly, so each name they pass must exist.
    template <typename T> T* child(const char* name) const { return window->findChild<T*>(QLatin1StringView(name)); }
};

} // namespace

class TestVlastnosti : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void window();
    void controls_data();
    void controls();
    void boxes();
    void grows();
    void failureReplacesNotice_data();
    void failureReplacesNotice();
    void closeEndsSession();
};

void TestVlastnosti::window()
{
    Fixture f;
    f.open(std::nullopt);
    QCOMPARE(f.window->objectName(), u"Vlastnosti"_s);
    QCOMPARE(f.window->windowTitle(), u"Vlastnosti zprávy"_s);
    QCOMPARE(f.window->size(), QSize(337, 260));
    // A minimum equal to the starting size means the window can grow but never shrink below 337 by
    // 260.
    QCOMPARE(f.window->minimumSize(), f.window->size());
    QVERIFY(f.window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(f.window->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(!f.window->windowIcon().isNull());
    QVERIFY(f.window->testAttribute(Qt::WA_DeleteOnClose));
}

void TestVlastnosti::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("place"); // pixels, from the twips the window was drawn in

    QTest::newRow("Label1") << u"Label1"_s << u"Od:"_s << QRect(8, 16, 49, 17);
    QTest::newRow("Text1") << u"Text1"_s << QString() << QRect(72, 13, 257, 19);
    QTest::newRow("Label2") << u"Label2"_s << u"Datum:"_s << QRect(8, 35, 49, 17);
    QTest::newRow("Text2") << u"Text2"_s << QString() << QRect(72, 32, 257, 19);
    QTest::newRow("Label3") << u"Label3"_s << u"Předmět:"_s << QRect(8, 53, 49, 17);
    QTest::newRow("Text3") << u"Text3"_s << QString() << QRect(72, 51, 257, 19);
    QTest::newRow("Text4") << u"Text4"_s << QString() << QRect(8, 80, 321, 171);
    QTest::newRow("Frame1") << u"Frame1"_s << QString() << QRect(8, 144, 321, 57);
    QTest::newRow("Image1") << u"Image1"_s << QString() << QRect(8, 16, 32, 32);
    QTest::newRow("Label4") << u"Label4"_s << BUSY_NOTICE << QRect(56, 24, 257, 17);
}

void TestVlastnosti::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, place);

    // As drawn, before a load could replace the notice with a reason.
    Fixture f;
    f.window = std::make_unique<Vlastnosti>(f.accounts, std::nullopt, Fixture::session());
    auto* control = f.window->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
    // Only labels with an expected text are compared, so Image1, a label with no text row, skips
    // this block.
    if (auto* label = qobject_cast<QLabel*>(control); label && !text.isEmpty()) {
        QCOMPARE(label->text(), text);
        // Label4 is left out of the right-alignment rule that the caption labels keep.
        if (name != u"Label4") {
            QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        }
    }
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        QVERIFY(line->isReadOnly());
        QVERIFY(line->text().isEmpty());
    }
}

void TestVlastnosti::boxes()
{
    Fixture f;
    f.window = std::make_unique<Vlastnosti>(f.accounts, std::nullopt, Fixture::session());
    auto* text4 = f.child<QPlainTextEdit>("Text4");
    QVERIFY(text4->isReadOnly());
    QCOMPARE(text4->font().family(), u"Courier New"_s);
    QCOMPARE(text4->font().pointSizeF(), 8.25);
    QCOMPARE(text4->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(text4->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Both the read-only header box and the one-line fields take the window's button colour as
    // their background.
    const QColor buttonFace = f.window->palette().color(QPalette::Button);
    QCOMPARE(text4->palette().color(QPalette::Base), buttonFace);
    QCOMPARE(f.child<QLineEdit>("Text1")->palette().color(QPalette::Base), buttonFace);
    auto* label4 = f.child<QLabel>("Label4");
    QCOMPARE(label4->font().family(), u"MS Sans Serif"_s);
    QVERIFY(label4->font().bold());
    QVERIFY(!f.child<QFrame>("Frame1")->isHidden());
    QVERIFY(!f.child<QLabel>("Image1")->pixmap().isNull());
}

// The header takes what the window grows by; the one-line fields grow in width only.
void TestVlastnosti::grows()
{
    Fixture f;
    f.open(std::nullopt);
    // Geometries are read only after the window is exposed, so they are the laid-out ones rather
    // than the ones from construction.
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const QRect header = f.child<QPlainTextEdit>("Text4")->geometry();
    const QRect sender = f.child<QLineEdit>("Text1")->geometry();
    const QRect label = f.child<QLabel>("Label1")->geometry();

    f.window->resize(f.window->width() + 160, f.window->height() + 120);
    // QTRY is used here because the layout applies the new size only after the resize event is
    // handled. For example, growing by 160 by 120 widens and heightens Text4 by exactly those
    // amounts.
    QTRY_COMPARE(f.child<QPlainTextEdit>("Text4")->geometry(), header.adjusted(0, 0, 160, 120));
    QCOMPARE(f.child<QLineEdit>("Text1")->geometry(), sender.adjusted(0, 0, 160, 0));
    QCOMPARE(f.child<QLabel>("Label1")->geometry(), label);
}

void TestVlastnosti::failureReplacesNotice_data()
{
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<QString>("server"); // the account's server; empty: no account
    QTest::addColumn<QString>("reason"); // empty: the engine's words, whatever they are

    // Accounts are set, but the window gets no row, so load must fail before any connection is
    // made.
    QTest::newRow("no current row") << false << u"pop3://127.0.0.1:1"_s << u"V souhrnu není vybrána žádná zpráva."_s;
    // With no server, no account is added, and the row names pop.a.cz, so the lookup finds nothing
    // and the key's not-found text is expected.
    QTest::newRow("account removed since the check") << true << QString() << MailboxKey::notFoundText();
    // The row expects the connection to port 1 on loopback to fail. The reason comes from the
    // engine, so only its non-emptiness is checked.
    QTest::newRow("server refuses the connection") << true << u"pop3://127.0.0.1:1"_s << QString();
}

void TestVlastnosti::failureReplacesNotice()
{
    QFETCH(bool, hasRow);
    QFETCH(QString, server);
    QFETCH(QString, reason);

    Fixture f;
    if (!server.isEmpty()) {
        f.accounts.setAccounts({{u"A"_s, server, u"jana"_s, u"heslo"_s, u"5"_s, true}});
    }
    std::optional<SummaryRow> row;
    if (hasRow) {
        row = rowOn(server.isEmpty() ? u"pop.a.cz"_s : server);
    }
    f.open(row);
    // Right after open() the notice is still showing, so every failure case, including the one
    // with no row, must be reported after load() returns.
    QCOMPARE(f.child<QLabel>("Label4")->text(), BUSY_NOTICE);

    auto* label4 = f.child<QLabel>("Label4");
    QTRY_VERIFY_WITH_TIMEOUT(label4->text() != BUSY_NOTICE, 15000);
    if (!reason.isEmpty()) {
        QCOMPARE(label4->text(), reason);
    }
    QVERIFY(!label4->text().isEmpty());
    // On failure the image is hidden, the frame stays visible, and no message data reaches the
    // fields.
    QVERIFY(f.child<QLabel>("Image1")->isHidden());
    QVERIFY(f.child<QFrame>("Frame1")->isVisible());
    QVERIFY(f.child<QLineEdit>("Text1")->text().isEmpty());
    QVERIFY(f.child<QPlainTextEdit>("Text4")->toPlainText().isEmpty());
}

void TestVlastnosti::closeEndsSession()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    Fixture f;
    const QString address = u"pop3://127.0.0.1:%1"_s.arg(server.serverPort());
    f.accounts.setAccounts({{u"A"_s, address, u"jana"_s, u"heslo"_s, u"5"_s, true}});
    f.open(rowOn(address));
    // The listener accepts the connection but never sends anything, so the session is still
    // connected and waiting when the window closes.
    QTRY_VERIFY(server.hasPendingConnections());
    // The socket is held in a QPointer, so the check below also passes if the socket has been
    // destroyed.
    QPointer<QTcpSocket> peer = server.nextPendingConnection();

    // The window deletes itself on close, so ownership is released first to keep the unique_ptr
    // from deleting it a second time.
    f.window.release()->close();
    // Passes once the server side of the connection is gone or disconnected, which shows that
    // closing the window ended the session's connection.
    QTRY_VERIFY(!peer || peer->state() == QAbstractSocket::UnconnectedState);
}

} // namespace posterak

// QTEST_MAIN creates the application object that the widgets in every test need.
QTEST_MAIN(posterak::TestVlastnosti)
#include "tst_vlastnosti.moc"
