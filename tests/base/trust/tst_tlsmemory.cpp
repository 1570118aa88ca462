// The servers once seen with TLS and their file: what a line means, writing with mode 0600, and the memory
// across a restart.
#include "ResultCheck.h"
#include "TestFiles.h"
#include "base/trust/TlsMemory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace posterak::trust;
using namespace Qt::StringLiterals;

class TestTlsMemory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void file();
};

void TestTlsMemory::file()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QString::fromLatin1(TlsMemory::TLS_FILE_NAME));
    QVERIFY(posterak::testing::writeFile(path, "mail.example.cz 995\nnot a line\nbad.example.cz 70000\n\x01\x02\n"));
    const auto memory = TlsMemory::open(path);
    QVERIFY(memory->requiresTls(u"MAIL.example.cz"_s, 995));
    QVERIFY(!memory->requiresTls(u"mail.example.cz"_s, 110));
    QVERIFY(!memory->requiresTls(u"bad.example.cz"_s, 4464));
    QVERIFY_OK(memory->remember(u"pop.example.org"_s, 110));
    // Mode 0600: only the user may read or write it.
    QCOMPARE(QFile::permissions(path) & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    // Across a restart.
    const auto again = TlsMemory::open(path);
    QVERIFY(again->requiresTls(u"pop.example.org"_s, 110));
    QVERIFY(again->requiresTls(u"mail.example.cz"_s, 995));
}

QTEST_APPLESS_MAIN(TestTlsMemory)
#include "tst_tlsmemory.moc"
