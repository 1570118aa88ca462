#include "EnglishTexts.h"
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
    void movedSlidersStored_data();
    void movedSlidersStored();
    void valuesInTheLanguage_data();
    void valuesInTheLanguage();
    void unwritableFile_data();
    void unwritableFile();
    void announceOnlyNewStored();
    void exitWhileOpenStoresNothing();
    void oneWindowOpeningAnew();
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
    QTest::newRow("Value1") << u"Value1"_s << u"10,0 s"_s << QRect(293, 24, 52, 17);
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

// Each row: config.cfg at the start (null: none) and, when it changed on disk since (null: it did not), what it
// holds then; where the sliders open, and the values in effect. Closed untouched, the window changes neither.
void TestKonfigurace::storedValues_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QByteArray>("changedSince");
    QTest::addColumn<int>("slider1");
    QTest::addColumn<int>("slider2");
    QTest::addColumn<qint32>("poptimeout");
    QTest::addColumn<qint32>("timeout");

    QTest::newRow("no file") << QByteArray() << QByteArray() << 10000 << 1000 << 10000 << 0;
    QTest::newRow("empty file") << QByteArray("") << QByteArray() << 10000 << 1000 << 10000 << 0;
    QTest::newRow("3000 and 5000") << QByteArray(" 3000 \r\n 5000 \r\n") << QByteArray() << 3000 << 5000 << 3000
                                   << 5000;
    QTest::newRow("single line 4000") << QByteArray(" 4000 \r\n") << QByteArray() << 4000 << 4000 << 4000 << 4000;
    QTest::newRow("between ticks") << QByteArray("2300\r\n1750\r\n") << QByteArray() << 2300 << 1750 << 2300 << 1750;
    QTest::newRow("not numbers") << QByteArray("dva\r\n1 000\r\n") << QByteArray() << 10000 << 1000 << 10000 << 0;
    QTest::newRow("above the range") << QByteArray(" 20000 \r\n 2147483647 \r\n") << QByteArray() << 10000 << 10000
                                     << 20000 << 2147483647;
    QTest::newRow("below the range") << QByteArray(" 0 \r\n-5 \r\n") << QByteArray() << 1000 << 1000 << 0 << -5;
    QTest::newRow("changed on disk since the start")
        << QByteArray(" 3000 \r\n 5000 \r\n") << QByteArray(" 7000 \r\n 8000 \r\n") << 3000 << 5000 << 3000 << 5000;
}

void TestKonfigurace::storedValues()
{
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, changedSince);
    QFETCH(int, slider1);
    QFETCH(int, slider2);
    QFETCH(qint32, poptimeout);
    QFETCH(qint32, timeout);

    Fixture f(config);
    QCOMPARE(f.window->program().poptimeout(), poptimeout);
    QCOMPARE(f.window->program().tray().timeout(), timeout);
    if (!changedSince.isNull()) {
        QVERIFY(testing::writeFile(f.configPath(), changedSince));
    }
    const QByteArray onDisk = changedSince.isNull() ? config : changedSince;
    f.open();
    QCOMPARE(f.slider("Slider1")->value(), slider1);
    QCOMPARE(f.slider("Slider2")->value(), slider2);

    f.close();
    QCOMPARE(QFile::exists(f.configPath()), !onDisk.isNull());
    if (!onDisk.isNull()) {
        QCOMPARE(readFile(f.configPath()), onDisk);
    }
    QCOMPARE(f.window->program().poptimeout(), poptimeout);
    QCOMPARE(f.window->program().pop().options().timeoutMs, poptimeout);
    QCOMPARE(f.window->program().tray().timeout(), timeout);
}

// Each row: config.cfg at the start (null: none), how many steps each slider is moved (to the right when
// positive), and then what config.cfg holds and the values in effect. A slider left alone keeps its value in
// effect, even one its range cannot show.
void TestKonfigurace::movedSlidersStored_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("wanders"); // the time-out is moved away and back first
    QTest::addColumn<int>("steps1");
    QTest::addColumn<int>("steps2");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<qint32>("poptimeout");
    QTest::addColumn<qint32>("timeout");

    QTest::newRow("both moved") << QByteArray(" 3000 \r\n 5000 \r\n") << false << 1 << -2
                                << QByteArray(" 3500 \r\n 4000 \r\n") << 3500 << 4000;
    QTest::newRow("no file, the time-out moved")
        << QByteArray() << false << -1 << 0 << QByteArray(" 9500 \r\n 0 \r\n") << 9500 << 0;
    QTest::newRow("no file, the balloon time moved")
        << QByteArray() << false << 0 << 1 << QByteArray(" 10000 \r\n 1500 \r\n") << 10000 << 1500;
    QTest::newRow("above the range, the balloon time moved") << QByteArray(" 20000 \r\n 20000 \r\n") << false << 0 << -1
                                                             << QByteArray(" 20000 \r\n 9500 \r\n") << 20000 << 9500;
    QTest::newRow("moved away and back") << QByteArray(" 3000 \r\n 5000 \r\n") << true << 0 << 0
                                         << QByteArray(" 3000 \r\n 5000 \r\n") << 3000 << 5000;
}

void TestKonfigurace::movedSlidersStored()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, wanders);
    QFETCH(int, steps1);
    QFETCH(int, steps2);
    QFETCH(QByteArray, written);
    QFETCH(qint32, poptimeout);
    QFETCH(qint32, timeout);

    Fixture f(config);
    const qint32 poptimeoutBefore = f.window->program().poptimeout();
    const qint32 timeoutBefore = f.window->program().tray().timeout();
    f.open();
    const auto move = [](QSlider* slider, int steps) {
        for (int step = 0; step < std::abs(steps); ++step) {
            QTest::keyClick(slider, steps > 0 ? Qt::Key_Right : Qt::Key_Left);
        }
    };
    if (wanders) {
        move(f.slider("Slider1"), 2);
        move(f.slider("Slider1"), -2);
    }
    move(f.slider("Slider1"), steps1);
    move(f.slider("Slider2"), steps2);
    // Nothing applies while the window is open.
    QCOMPARE(f.window->program().poptimeout(), poptimeoutBefore);
    QCOMPARE(f.window->program().tray().timeout(), timeoutBefore);

    f.close();
    QCOMPARE(readFile(f.configPath()), written);
    QCOMPARE(f.window->program().poptimeout(), poptimeout);
    QCOMPARE(f.window->program().tray().timeout(), timeout);
}

// The values read in the language of the texts.
void TestKonfigurace::valuesInTheLanguage_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("value1");
    QTest::addColumn<QString>("value2");
    QTest::addColumn<QString>("moved2");

    QTest::newRow("Czech") << false << u"3,0 s"_s << u"5,0 s"_s << u"5,5 s"_s;
    QTest::newRow("English") << true << u"3.0 s"_s << u"5.0 s"_s << u"5.5 s"_s;
}

void TestKonfigurace::valuesInTheLanguage()
{
    QFETCH(bool, english);
    QFETCH(QString, value1);
    QFETCH(QString, value2);
    QFETCH(QString, moved2);

    const posterak::testing::EnglishTexts texts(english);
    QVERIFY(texts.loaded());
    Fixture f(" 3000 \r\n 5000 \r\n");
    f.open();
    const auto shown = [&f](const char* name) {
        return f.konfigurace->findChild<QLabel*>(QLatin1StringView(name))->text();
    };
    QCOMPARE(shown("Value1"), value1);
    QCOMPARE(shown("Value2"), value2);
    QTest::keyClick(f.slider("Slider2"), Qt::Key_Right);
    QCOMPARE(shown("Value2"), moved2);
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
    QTest::keyClick(f.slider("Slider1"), Qt::Key_Left);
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
    QTest::keyClick(f.slider("Slider1"), Qt::Key_Left);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    f.window->findChild<QAction*>(u"mnu_exit"_s)->trigger();
    QCOMPARE(f.quits, 1);

    // The program's end destroys the windows with the main window.
    f.window.reset();
    QVERIFY(!f.konfigurace);
    QVERIFY(!QFile::exists(f.configPath()));
}

// Opening it while it is open only brings it forward; each new window opens at the values in effect then.
void TestKonfigurace::oneWindowOpeningAnew()
{
    Fixture f;
    Konfigurace* first = f.open();
    QTest::keyClick(f.slider("Slider1"), Qt::Key_Left);
    QCOMPARE(f.open(), first);
    QCOMPARE(f.window->findChildren<Konfigurace*>().size(), 1);
    QCOMPARE(f.slider("Slider1")->value(), 9500);

    f.close();
    f.open();
    QCOMPARE(f.window->findChildren<Konfigurace*>().size(), 1);
    QCOMPARE(f.slider("Slider1")->value(), 9500);
    QCOMPARE(f.slider("Slider2")->value(), 1000);
}

} // namespace posterak

QTEST_MAIN(posterak::TestKonfigurace)
#include "tst_konfigurace.moc"
