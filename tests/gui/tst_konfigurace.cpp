#include "MainWindowFixture.h"
#include "TestFiles.h"
#include "gui/common/MessageBox.h"
#include "gui/main/Posterak.h"
#include "gui/settings/Konfigurace.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace posterak {

using testing::readFile;

namespace {

// The main window started, and its configuration window.
struct Fixture : testing::MainWindowFixture
{
    QPointer<Konfigurace> konfigurace;

    // config: what config.cfg holds when the program starts; a null array for no file.
    explicit Fixture(const QByteArray& config = {})
    {
        if (!config.isNull()) {
            QVERIFY(testing::writeFile(configPath(), config));
        }
        start();
    }

    QString configPath() const { return dataFile(u"config.cfg"_s); }

    Konfigurace* open()
    {
        konfigurace = opened<Konfigurace>("configuration");
        return konfigurace;
    }

    QSlider* slider(const char* name) const { return konfigurace->findChild<QSlider*>(QLatin1StringView(name)); }

    void close()
    {
        QVERIFY(konfigurace->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!konfigurace);
    }
};

} // namespace

class TestKonfigurace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { MessageBox::clearLastShown(); }

    void window();
    void controls_data();
    void controls();
    void storedValues_data();
    void storedValues();
    void movedSlidersStored();
    void unwritableFile_data();
    void unwritableFile();
    void announceOnlyNewStored();
    void exitWhileOpenStoresNothing();
    void oneWindowReadingAnew();
};

void TestKonfigurace::window()
{
    Fixture f;
    Konfigurace* w = f.open();
    QVERIFY(w);
    QCOMPARE(w->objectName(), u"Konfigurace"_s);
    QCOMPARE(w->windowTitle(), u"Konfigurace"_s);
    QCOMPARE(w->parentWidget(), f.window.get());
    // An owned dialog: no button of its own in the taskbar.
    QCOMPARE(w->windowType(), Qt::Dialog);
    QVERIFY(!w->isModal());
    QVERIFY(!w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(w->size(), QSize(352, 109));
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(!w->windowIcon().isNull());
    QVERIFY(w->windowIcon().cacheKey() != f.window->windowIcon().cacheKey());
    // Centred as a whole, with its frame; the client area may sit off by the frame's width.
    const QPoint offCentre = w->geometry().center() - w->screen()->availableGeometry().center();
    const QSize frame = w->frameGeometry().size() - w->size();
    QVERIFY2(std::abs(offCentre.x()) <= frame.width() + 1 && std::abs(offCentre.y()) <= frame.height() + 1,
             qPrintable(u"%1,%2"_s.arg(offCentre.x()).arg(offCentre.y())));
}

void TestKonfigurace::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text"); // a label's text; empty for a slider
    QTest::addColumn<QRect>("place");  // pixels

    QTest::newRow("Label1") << u"Label1"_s << u"POP3 TimeOut (doba, jakou mám max. čekat na odezvu)"_s
                            << QRect(8, 8, 329, 17);
    // The sliders leave the right end of the room they were drawn in to their values in seconds.
    QTest::newRow("Slider1") << u"Slider1"_s << QString() << QRect(8, 24, 281, 17);
    QTest::newRow("Value1") << u"Value1"_s << u"2,0 s"_s << QRect(293, 24, 52, 17);
    QTest::newRow("Label2") << u"Label2"_s << u"Doba, po jakou mám zobrazovat informační bublinu"_s
                            << QRect(8, 48, 329, 17);
    QTest::newRow("Slider2") << u"Slider2"_s << QString() << QRect(8, 64, 281, 17);
    QTest::newRow("Value2") << u"Value2"_s << u"1,0 s"_s << QRect(293, 64, 52, 17);
    QTest::newRow("Check1") << u"Check1"_s << u"Upozorňovat jen na nové zprávy"_s << QRect(8, 88, 329, 17);
}

void TestKonfigurace::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, place);

    Fixture f;
    f.open();
    auto* control = f.konfigurace->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->font().family(), u"Verdana"_s);
        QCOMPARE(label->font().pointSizeF(), 8.25);
        return;
    }
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        QCOMPARE(check->text(), text);
        QCOMPARE(check->font().family(), u"Verdana"_s);
        // Off unless the user chose it.
        QVERIFY(!check->isChecked());
        return;
    }
    auto* slider = qobject_cast<QSlider*>(control);
    QVERIFY(slider);
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    QCOMPARE(slider->minimum(), 1000);
    QCOMPARE(slider->maximum(), 10000);
    QCOMPARE(slider->singleStep(), 500);
    QCOMPARE(slider->pageStep(), 500);
    QCOMPARE(slider->tickPosition(), QSlider::TicksBelow);
    QCOMPARE(slider->tickInterval(), 500);
}

void TestKonfigurace::storedValues_data()
{
    QTest::addColumn<QByteArray>("config"); // null: no file
    QTest::addColumn<int>("slider1");
    QTest::addColumn<int>("slider2");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("no file") << QByteArray() << 2000 << 1000 << QByteArray(" 2000 \r\n 1000 \r\n");
    QTest::newRow("empty file") << QByteArray("") << 2000 << 1000 << QByteArray(" 2000 \r\n 1000 \r\n");
    QTest::newRow("3000 and 5000") << QByteArray(" 3000 \r\n 5000 \r\n") << 3000 << 5000
                                   << QByteArray(" 3000 \r\n 5000 \r\n");
    QTest::newRow("single line 4000") << QByteArray(" 4000 \r\n") << 4000 << 4000 << QByteArray(" 4000 \r\n 4000 \r\n");
    QTest::newRow("between ticks") << QByteArray("2300\r\n1750\r\n") << 2300 << 1750
                                   << QByteArray(" 2300 \r\n 1750 \r\n");
    QTest::newRow("not numbers") << QByteArray("dva\r\n1 000\r\n") << 2000 << 1000
                                 << QByteArray(" 2000 \r\n 1000 \r\n");
    QTest::newRow("above the range") << QByteArray(" 20000 \r\n 2147483647 \r\n") << 10000 << 10000
                                     << QByteArray(" 10000 \r\n 10000 \r\n");
    QTest::newRow("below the range") << QByteArray(" 0 \r\n-5 \r\n") << 1000 << 1000
                                     << QByteArray(" 1000 \r\n 1000 \r\n");
}

void TestKonfigurace::storedValues()
{
    QFETCH(QByteArray, config);
    QFETCH(int, slider1);
    QFETCH(int, slider2);
    QFETCH(QByteArray, written);

    Fixture f(config);
    const qint32 poptimeoutBefore = f.window->program().poptimeout();
    const qint32 timeoutBefore = f.window->program().tray().timeout();
    f.open();
    QCOMPARE(f.slider("Slider1")->value(), slider1);
    QCOMPARE(f.slider("Slider2")->value(), slider2);
    // Nothing applies while the window is open.
    QCOMPARE(f.window->program().poptimeout(), poptimeoutBefore);
    QCOMPARE(f.window->program().tray().timeout(), timeoutBefore);

    f.close();
    QCOMPARE(readFile(f.configPath()), written);
    QCOMPARE(f.window->program().poptimeout(), slider1);
    QCOMPARE(f.window->program().pop().options().timeoutMs, slider1);
    QCOMPARE(f.window->program().tray().timeout(), slider2);
}

void TestKonfigurace::movedSlidersStored()
{
    Fixture f(" 3000 \r\n 5000 \r\n");
    f.open();
    QTest::keyClick(f.slider("Slider1"), Qt::Key_Right);
    QTest::keyClick(f.slider("Slider2"), Qt::Key_PageDown);
    QTest::keyClick(f.slider("Slider2"), Qt::Key_PageDown);
    QCOMPARE(f.slider("Slider1")->value(), 3500);
    QCOMPARE(f.slider("Slider2")->value(), 4000);
    QCOMPARE(f.konfigurace->findChild<QLabel*>(u"Value1"_s)->text(), u"3,5 s"_s);
    QCOMPARE(f.konfigurace->findChild<QLabel*>(u"Value2"_s)->text(), u"4,0 s"_s);

    f.close();
    QCOMPARE(readFile(f.configPath()), QByteArray(" 3500 \r\n 4000 \r\n"));
    QCOMPARE(f.window->program().poptimeout(), 3500);
    QCOMPARE(f.window->program().tray().timeout(), 4000);
}

// The tests run as root, whom mode bits on a folder do not stop: a folder in the file's place stops everyone,
// and a file without its owner's write bit is one the program itself leaves alone.
void TestKonfigurace::unwritableFile_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("folder named config.cfg") << true;
    QTest::newRow("read-only config.cfg") << false;
}

void TestKonfigurace::unwritableFile()
{
    QFETCH(bool, folder);

    const QByteArray stored(" 3000 \r\n 5000 \r\n");
    Fixture f(folder ? QByteArray() : stored);
    if (folder) {
        QVERIFY(QDir(f.dir.path()).mkdir(u"config.cfg"_s));
    } else {
        QVERIFY(QFile::setPermissions(f.configPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    }
    const qint32 poptimeout = f.window->program().poptimeout();
    const qint32 timeout = f.window->program().tray().timeout();
    f.open();
    QTest::keyClick(f.slider("Slider1"), Qt::Key_Right);
    QTest::keyClick(f.slider("Slider2"), Qt::Key_Right);
    f.close();

    if (folder) {
        QVERIFY(QFileInfo(f.configPath()).isDir());
    } else {
        QCOMPARE(readFile(f.configPath()), stored);
    }
    QCOMPARE(f.window->program().poptimeout(), poptimeout);
    QCOMPARE(f.window->program().tray().timeout(), timeout);
    QVERIFY(!MessageBox::lastShown());
}

// The check box lives in posterak.ini, apart from config.cfg: stored and handed to the rounds when the window
// closes, read back when it opens; a read-only config.cfg does not hold it back.
void TestKonfigurace::announceOnlyNewStored()
{
    Fixture f(" 3000 \r\n 5000 \r\n");
    QVERIFY(QFile::setPermissions(f.configPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QVERIFY(!f.window->program().checker().announceOnlyNew());
    f.open();
    auto* check = f.konfigurace->findChild<QCheckBox*>(u"Check1"_s);
    QVERIFY(!check->isChecked());
    QTest::keyClick(check, Qt::Key_Space);
    QVERIFY(check->isChecked());
    QVERIFY(!f.window->program().checker().announceOnlyNew());
    f.close();

    QVERIFY(f.window->program().checker().announceOnlyNew());
    QSettings ini(f.dir.filePath(u"posterak.ini"_s), QSettings::IniFormat);
    QCOMPARE(ini.value(u"Checking/announceOnlyNew"_s).toString(), u"true"_s);
    f.open();
    QVERIFY(f.konfigurace->findChild<QCheckBox*>(u"Check1"_s)->isChecked());
    // A restart reads it as the window left it.
    f.close();
    RecordingTrayPort port;
    Program restarted(DataFolder{f.dir.path(), true}, port);
    QVERIFY(restarted.checker().announceOnlyNew());
}

void TestKonfigurace::exitWhileOpenStoresNothing()
{
    Fixture f;
    f.open();
    QTest::keyClick(f.slider("Slider1"), Qt::Key_Right);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    f.window->findChild<QAction*>(u"mnu_exit"_s)->trigger();
    QCOMPARE(f.quits, 1);

    // The program's end destroys the windows with the main window.
    f.window.reset();
    QVERIFY(!f.konfigurace);
    QVERIFY(!QFile::exists(f.configPath()));
}

void TestKonfigurace::oneWindowReadingAnew()
{
    Fixture f;
    Konfigurace* first = f.open();
    QTest::keyClick(f.slider("Slider1"), Qt::Key_Right);
    QCOMPARE(f.open(), first);
    QCOMPARE(f.window->findChildren<Konfigurace*>().size(), 1);
    QCOMPARE(f.slider("Slider1")->value(), 2500);

    f.close();
    f.open();
    QCOMPARE(f.window->findChildren<Konfigurace*>().size(), 1);
    QCOMPARE(f.slider("Slider1")->value(), 2500);
    QCOMPARE(f.slider("Slider2")->value(), 1000);
}

} // namespace posterak

QTEST_MAIN(posterak::TestKonfigurace)
#include "tst_konfigurace.moc"
