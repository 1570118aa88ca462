// The pictures built into the program and the icon files shipped for the data folder: every one must load
// in the sizes the windows and the tray ask for, with a transparent background (a render that lost its alpha
// would show as a white square in a dark tray). And the desktop files, named as the program names itself.
#include "Resources.h"
#include "base/common/ProjectInfo.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace posterak {

class TestResources : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void builtinPictures_data();
    void builtinPictures();
    void unknownPictureIsNull();
    void iconFiles_data();
    void iconFiles();
    void desktopFilesNamedAsTheProgramNamesItself();
};

static bool hasTransparentCorner(const QImage& image)
{
    return image.hasAlphaChannel() && qAlpha(image.pixel(0, 0)) == 0;
}

// The picture's own drawing, not a blank: some pixel must be opaque.
static bool hasOpaquePixel(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 255) {
                return true;
            }
        }
    }
    return false;
}

void TestResources::builtinPictures_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"program", "newmail", "check", "error", "download", "summary", "settings", "busy-delete", "busy-header"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestResources::builtinPictures()
{
    QFETCH(QString, name);
    const QIcon icon = builtinIcon(name);
    QVERIFY(!icon.isNull());
    // 128 and the doubled 32 come only from the drawing: the PNG copies stop at 64, and an icon gives no pixmap
    // larger than its largest picture.
    for (const int size : {16, 22, 24, 32, 48, 64, 128}) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(hasTransparentCorner(image));
        QVERIFY(hasOpaquePixel(image));
    }
    const QPixmap doubled = icon.pixmap(QSize(32, 32), 2.0);
    QCOMPARE(doubled.size(), QSize(64, 64));
    QCOMPARE(doubled.devicePixelRatio(), 2.0);
}

void TestResources::unknownPictureIsNull()
{
    QVERIFY(builtinIcon(u"no-such-picture"_s).isNull());
    QVERIFY(builtinIcon(QString()).isNull());
}

void TestResources::iconFiles_data()
{
    QTest::addColumn<QString>("fileName");
    for (const char* name : {"check.ico", "error.ico", "download.ico", "program.ico", "newmail.ico"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

// These are the files a user may find or replace in the data folder; they are read through Qt's ICO reader.
void TestResources::iconFiles()
{
    QFETCH(QString, fileName);
    QImageReader reader(QStringLiteral(TESTS_SOURCE_DIR "/../resources/ico/") + fileName);
    QCOMPARE(reader.format(), QByteArray("ico"));
    QList<QSize> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QVERIFY(hasTransparentCorner(image));
        sizes.append(image.size());
    }
    QCOMPARE(sizes, (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
}

// The program gives its desktop file name to the desktop and to its notifications; the desktop finds the entry
// and the software centre the metainfo by that name, so a rename on one side only would cut them apart.
void TestResources::desktopFilesNamedAsTheProgramNamesItself()
{
    const QString resources = QStringLiteral(TESTS_SOURCE_DIR "/../resources/");
    QVERIFY(QFile::exists(resources + DESKTOP_ID + u".desktop"_s));

    QFile metainfo(resources + DESKTOP_ID + u".metainfo.xml"_s);
    QVERIFY2(metainfo.open(QIODevice::ReadOnly), qPrintable(metainfo.errorString()));
    QXmlStreamReader xml(&metainfo);
    QString id;
    QString launchable;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == "id"_L1) {
            id = xml.readElementText();
        } else if (xml.name() == "launchable"_L1) {
            launchable = xml.readElementText();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(id, QString(DESKTOP_ID));
    QCOMPARE(launchable, DESKTOP_ID + u".desktop"_s);
}

} // namespace posterak

QTEST_MAIN(posterak::TestResources)
#include "tst_resources.moc"
