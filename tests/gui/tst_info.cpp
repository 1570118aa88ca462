/*
 * Tests the program's about window, Info, both as opened from the main window's menu and built on
 * its own with a parent and a function that takes a QUrl. The tests pass a lambda in that place
 * which records each address it is handed, so the link button is checked by what it asks for. They
 * also check the window's fixed size, its centred place, and the fonts, texts and fit of its
 * controls. The closing tests rely on the window deleting itself once closed, which they watch
 * through a QPointer after running the pending deletes.
 */
#include "MainWindowFixture.h"
#include "gui/main/Posterak.h"
#include "gui/settings/Info.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// Finds a descendant at any depth by its object name; gives null when no child of type T has that
// name.
template <typename T> T* child(QWidget* window, const char* name)
{
    return window->findChild<T*>(QLatin1StringView(name));
}

// Runs the pending deleteLater requests now, so a window that deletes itself on closing is gone
// before the test looks at its QPointer; without this the pointer would still be set.
void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openedFromMenu();
    void texts_data();
    void texts();
    void visitOpensWebSite();
    void okCloses_data();
    void okCloses();
};

void TestInfo::openedFromMenu()
{
    testing::MainWindowFixture f;
    f.start();
    // Triggering the menu a second time must not make a second window: only one Info child may
    // exist afterwards.
    f.trigger("mnu_info");
    f.trigger("mnu_info");

    const QList<Info*> windows = f.window->findChildren<Info*>();
    QCOMPARE(windows.size(), 1);
    Info* info = windows.first();
    QVERIFY(info->isVisible());
    QVERIFY(!info->isModal());
    QCOMPARE(info->objectName(), u"Info"_s);
    QCOMPARE(info->windowTitle(), u"O programu POP3 Posterak"_s);
    QCOMPARE(info->windowType(), Qt::Dialog);
    QVERIFY(!info->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!info->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(info->size(), QSize(312, 206));
    // Equal minimum and maximum sizes mean the 312 by 206 window cannot be resized.
    QCOMPARE(info->minimumSize(), info->maximumSize());
    // Centred on the screen as a whole, not over its owner; the client area may sit off by the frame's width.
    const QPoint offCentre = info->geometry().center() - info->screen()->availableGeometry().center();
    // The decorations' total width and height; for a frame of 2 by 24, the centre may be off by up
    // to 3 across and 25 down, the extra 1 allowing for rounding.
    const QSize frame = info->frameGeometry().size() - info->size();
    QVERIFY2(std::abs(offCentre.x()) <= frame.width() + 1 && std::abs(offCentre.y()) <= frame.height() + 1,
             qPrintable(u"%1,%2"_s.arg(offCentre.x()).arg(offCentre.y())));

    auto* image1 = child<QLabel>(info, "Image1");
    QCOMPARE(image1->geometry().size(), QSize(32, 32));
    QCOMPARE(image1->pixmap().size(), QSize(32, 32));
}

void TestInfo::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("bold");

    QTest::newRow("Label1") << u"Label1"_s << u"POP3 Posterak"_s << u"Verdana"_s << 9.75 << true;
    QTest::newRow("Label2") << u"Label2"_s << u"Verze 2.0 (sestavení: 0)"_s << u"Arial"_s << 8.25 << true;
    QTest::newRow("Label3") << u"Label3"_s << u"Svobodný program pro kontrolu pošty POP3."_s << u"Verdana"_s << 8.25
                            << false;
    QTest::newRow("Command2") << u"Command2"_s << u"&Navštívit https://posterak.cz"_s << u"Verdana"_s << 8.25 << false;
    QTest::newRow("Command1") << u"Command1"_s << u"OK"_s << u"Verdana"_s << 8.25 << false;
}

void TestInfo::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(qreal, points);
    QFETCH(bool, bold);

    // A callback that does nothing, since only fonts, texts and layout are looked at here.
    Info info(nullptr, [](const QUrl&) {});
    auto* control = info.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->font().family(), family);
    QCOMPARE(control->font().pointSizeF(), points);
    QCOMPARE(control->font().bold(), bold);
    // Whatever font the system puts in place of the named one, the text fits its control.
    QVERIFY(info.rect().contains(control->geometry().translated(control->parentWidget()->mapTo(&info, QPoint()))));
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        QVERIFY(!label->wordWrap());
        QVERIFY(label->sizeHint().width() <= label->width());
    } else {
        auto* button = qobject_cast<QPushButton*>(control);
        QCOMPARE(button->text(), text);
        // Measured with the mnemonic shown, so the '&' takes no room; strictly narrower leaves the
        // button a margin.
        QVERIFY(button->fontMetrics().size(Qt::TextShowMnemonic, text).width() < button->width());
        // Only OK is the default button, which is what lets Enter close the window in okCloses.
        QCOMPARE(button->isDefault(), name == u"Command1");
    }
    if (name == u"Label3") {
        QCOMPARE(control->parentWidget(), child<QFrame>(&info, "Frame1"));
        QCOMPARE(qobject_cast<QLabel*>(control)->alignment(), Qt::AlignCenter);
    }
}

void TestInfo::visitOpensWebSite()
{
    QList<QUrl> opened;
    Info info(nullptr, [&opened](const QUrl& url) { opened.append(url); });
    info.show();
    child<QPushButton>(&info, "Command2")->click();
    QCOMPARE(opened, QList<QUrl>{QUrl(u"https://posterak.cz"_s)});
    // Visiting the site leaves the window open.
    QVERIFY(info.isVisible());
}

// OK, Enter on its default button, and Esc as in any dialog of the desktop, all close the window alike.
void TestInfo::okCloses_data()
{
    QTest::addColumn<int>("key"); // 0: OK clicked
    QTest::newRow("click OK") << 0;
    QTest::newRow("Enter key") << int(Qt::Key_Return);
    QTest::newRow("Esc key") << int(Qt::Key_Escape);
}

void TestInfo::okCloses()
{
    QFETCH(int, key);

    QList<QUrl> opened;
    // Made on the heap without a parent so that the window can delete itself; the QPointer turns
    // null when it does.
    QPointer<Info> info = new Info(nullptr, [&opened](const QUrl& url) { opened.append(url); });
    info->show();
    if (key != 0) {
        QTest::keyClick(info, Qt::Key(key));
    } else {
        child<QPushButton>(info, "Command1")->click();
    }
    processDeletes();
    QVERIFY(!info);
    // None of the ways of closing asks for the web site.
    QVERIFY(opened.isEmpty());
}

} // namespace posterak

QTEST_MAIN(posterak::TestInfo)
#include "tst_info.moc"
