/*
 * Checks how CheckingSettings reads the [Checking] section of an INI file through QSettings. Each
 * parallelChecks row writes a one-line section to a file of its own and reads it back with a fresh
 * QSettings. The announceOnlyNew test writes through the setter, syncs, and reads from a second
 * QSettings opened on the same file, so both tests cover what reaches the disk.
 */
#include "base/checking/CheckingSettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using posterak::CheckingSettings;

// What a user may have written under [Checking] in posterak.ini, read back as the rounds take it.
class TestCheckingSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parallelChecks_data();
    void parallelChecks();
    void announceOnlyNew();

private:
    // Shared by every row; each row's file is named by its data tag, so no row reads another's
    // file.
    QTemporaryDir m_dir;
};

void TestCheckingSettings::parallelChecks_data()
{
    QTest::addColumn<QString>("written"); // the line under [Checking]; empty: no line
    QTest::addColumn<int>("count");

    const int fallback = 20; // the default
    QTest::newRow("missing") << QString() << fallback;
    QTest::newRow("one after another") << u"parallelChecks=1"_s << 1;
    QTest::newRow("the most") << u"parallelChecks=20"_s << 20;
    QTest::newRow("spaces around") << u"parallelChecks= 6 "_s << 6;
    // Zero gives 20, not 1: a value outside 1..20 falls back to the default instead of being
    // clamped to the nearest bound.
    QTest::newRow("zero") << u"parallelChecks=0"_s << fallback;
    QTest::newRow("negative") << u"parallelChecks=-3"_s << fallback;
    QTest::newRow("too many") << u"parallelChecks=21"_s << fallback;
    QTest::newRow("a word") << u"parallelChecks=all"_s << fallback;
    QTest::newRow("a fraction") << u"parallelChecks=2.5"_s << fallback;
    QTest::newRow("empty") << u"parallelChecks="_s << fallback;
}

void TestCheckingSettings::parallelChecks()
{
    QFETCH(QString, written);
    QFETCH(int, count);
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".ini"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // For the missing row this writes an empty line after the header, so the section exists but
    // holds no key.
    file.write((u"[Checking]\n"_s + written + u"\n"_s).toUtf8());
    file.close();

    const QSettings settings(path, QSettings::IniFormat);
    QCOMPARE(CheckingSettings::parallelChecks(settings), count);
}

// Off unless set; what the configuration window writes is read back.
void TestCheckingSettings::announceOnlyNew()
{
    QSettings settings(m_dir.filePath(u"oznameni.ini"_s), QSettings::IniFormat);
    QVERIFY(!CheckingSettings::announceOnlyNew(settings));
    CheckingSettings::setAnnounceOnlyNew(settings, true);
    settings.sync();
    // A second QSettings on the same file reads what sync wrote, not the first object's cache.
    QVERIFY(CheckingSettings::announceOnlyNew(QSettings(settings.fileName(), QSettings::IniFormat)));
    CheckingSettings::setAnnounceOnlyNew(settings, false);
    settings.sync();
    QVERIFY(!CheckingSettings::announceOnlyNew(QSettings(settings.fileName(), QSettings::IniFormat)));
}

QTEST_GUILESS_MAIN(TestCheckingSettings)
#include "tst_CheckingSettings.moc"
