// The pictures of the program's states: a file in the data folder wins over the built-in picture and is read
// anew at every call, so a replaced file shows at the next change of state; a picture shown again is the same
// QIcon, so a program that changes state at every check does not pile up pixmaps in Qt's pixmap cache.
#include "TestFiles.h"
#include "gui/main/IconLoader.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// A 16 x 16 picture of one colour, as the bytes of a PNG file (the reader goes by the contents, not the name).
QByteArray pictureFile(const QColor& colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QColor colourOf(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().pixelColor(8, 8);
}

// What the second call gives after check.ico changed (or not) since the first.
enum class Then {
    SameIcon,
    BluePicture,
    BuiltInPicture,
};

} // namespace

class TestIconLoader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void pictureShownAgainIsTheSame_data();
    void pictureShownAgainIsTheSame();
    void fileReadAgain_data();
    void fileReadAgain();

private:
    QTemporaryDir m_dataDir;
    QString m_checkIco;
};

void TestIconLoader::initTestCase()
{
    QVERIFY(m_dataDir.isValid());
    m_checkIco = m_dataDir.filePath(u"check.ico"_s);
}

void TestIconLoader::init()
{
    QFile::remove(m_checkIco);
}

void TestIconLoader::pictureShownAgainIsTheSame_data()
{
    QTest::addColumn<TrayIcon>("which");
    QTest::newRow("program") << TrayIcon::Program;
    QTest::newRow("new mail") << TrayIcon::NewMail;
    QTest::newRow("check, built in") << TrayIcon::Check;
    QTest::newRow("error, built in") << TrayIcon::Error;
    QTest::newRow("download, built in") << TrayIcon::Download;
}

void TestIconLoader::pictureShownAgainIsTheSame()
{
    QFETCH(TrayIcon, which);
    IconLoader loader(m_dataDir.path());
    const QIcon first = loader.icon(which);
    QVERIFY(!first.isNull());
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(loader.icon(which).cacheKey(), first.cacheKey());
    }
}

void TestIconLoader::fileReadAgain_data()
{
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QByteArray>("contents"); // of check.ico before the second call, unless removed
    QTest::addColumn<Then>("then");
    QTest::newRow("unchanged") << false << pictureFile(Qt::red) << Then::SameIcon;
    QTest::newRow("replaced") << false << pictureFile(Qt::blue) << Then::BluePicture;
    QTest::newRow("damaged") << false << QByteArray("no picture\r\n") << Then::BuiltInPicture;
    QTest::newRow("emptied") << false << QByteArray() << Then::BuiltInPicture;
    QTest::newRow("removed") << true << QByteArray() << Then::BuiltInPicture;
}

void TestIconLoader::fileReadAgain()
{
    QFETCH(bool, removed);
    QFETCH(QByteArray, contents);
    QFETCH(Then, then);

    IconLoader loader(m_dataDir.path());
    const qint64 builtIn = loader.icon(TrayIcon::Check).cacheKey();
    QVERIFY(testing::writeFile(m_checkIco, pictureFile(Qt::red)));
    const QIcon first = loader.icon(TrayIcon::Check);
    QCOMPARE(colourOf(first), QColor(Qt::red));

    if (removed) {
        QVERIFY(QFile::remove(m_checkIco));
    } else {
        QVERIFY(testing::writeFile(m_checkIco, contents));
    }
    const QIcon second = loader.icon(TrayIcon::Check);
    switch (then) {
    case Then::SameIcon:
        QCOMPARE(second.cacheKey(), first.cacheKey());
        break;
    case Then::BluePicture:
        QCOMPARE(colourOf(second), QColor(Qt::blue));
        QCOMPARE(loader.icon(TrayIcon::Check).cacheKey(), second.cacheKey());
        break;
    case Then::BuiltInPicture:
        QCOMPARE(second.cacheKey(), builtIn);
        break;
    }
}

} // namespace posterak

QTEST_MAIN(posterak::TestIconLoader)
#include "tst_iconloader.moc"
