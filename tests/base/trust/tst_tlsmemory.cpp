// The memory of servers once seen with TLS, in its file tls-servers.txt: which lines it reads, that a host is one
// server whatever the port, that processes sharing the file keep what each other learnt, and that a write that
// fails is said.
#include "ResultCheck.h"
#include "TestFiles.h"
#include "base/trust/TlsMemory.h"

#include <QDir>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using posterak::trust::TlsMemory;

class TestTlsMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void lines_data();
    void lines();
    void twoProcesses();
    void writtenPrivately();
    void changedOnDisk();
    void lockHeld();
    void notWritten();

private:
    QString path() const { return m_dir->filePath(QString::fromLatin1(TlsMemory::TLS_FILE_NAME)); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTlsMemory::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTlsMemory::lines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("requiresTls");

    const QByteArray file = "mail.example.cz 995\nnot a line\nbad.example.cz 70000\n\x01\x02\npop.example.org 110\n";
    QTest::newRow("as written") << file << u"mail.example.cz"_s << true;
    QTest::newRow("host names have no case") << file << u"MAIL.example.cz"_s << true;
    QTest::newRow("a port out of range: no line") << file << u"bad.example.cz"_s << false;
    QTest::newRow("an unknown host") << file << u"example.cz"_s << false;
    QTest::newRow("no file") << QByteArray() << u"mail.example.cz"_s << false;
}

void TestTlsMemory::lines()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, host);
    QFETCH(bool, requiresTls);
    if (!file.isEmpty()) {
        QVERIFY(posterak::testing::writeFile(path(), file));
    }
    QCOMPARE(TlsMemory::open(path())->requiresTls(host), requiresTls);
}

// Two posterak-cli runs at once, each with the memory it read at its start: neither loses what the other learnt.
void TestTlsMemory::twoProcesses()
{
    const auto first = TlsMemory::open(path());
    const auto second = TlsMemory::open(path());
    QVERIFY_OK(first->remember(u"pop.example.org"_s, 110));
    QVERIFY_OK(second->remember(u"mail.example.cz"_s, 995));
    QCOMPARE(posterak::testing::readFile(path()), QByteArray("mail.example.cz 995\npop.example.org 110\n"));
    QVERIFY(second->requiresTls(u"pop.example.org"_s));
    // The running program sees what posterak-cli learnt without a restart.
    QVERIFY(first->requiresTls(u"mail.example.cz"_s));
}

void TestTlsMemory::writtenPrivately()
{
    QVERIFY_OK(TlsMemory::open(path())->remember(u"pop.example.org"_s, 110));
    QCOMPARE_USER_MODE(path(), QFileDevice::ReadUser | QFileDevice::WriteUser);
    QVERIFY(TlsMemory::open(path())->requiresTls(u"pop.example.org"_s));
}

// A line the user deleted by hand is forgotten by a memory that never wrote it itself.
void TestTlsMemory::changedOnDisk()
{
    QVERIFY(posterak::testing::writeFile(path(), "mail.example.cz 995\n"));
    const auto memory = TlsMemory::open(path());
    QVERIFY(memory->requiresTls(u"mail.example.cz"_s));
    QVERIFY(posterak::testing::writeFile(path(), "mail.example.cz 995\npop.example.org 110\n"));
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    QVERIFY(memory->requiresTls(u"pop.example.org"_s));
}

void TestTlsMemory::lockHeld()
{
    QLockFile other(path() + u".lock"_s);
    QVERIFY(other.tryLock(0));
    const auto memory = TlsMemory::open(path());
    const posterak::Result<void> remembered = memory->remember(u"pop.example.org"_s, 110);
    QVERIFY(!remembered.ok());
    QCOMPARE(remembered.error().text,
             u"Soubor %1 nelze zapsat: jiný proces ho drží zamčený."_s.arg(QDir::toNativeSeparators(path())));
    // Still known for this run.
    QVERIFY(memory->requiresTls(u"pop.example.org"_s));
}

void TestTlsMemory::notWritten()
{
    // A folder where the file should be: nothing can be written in its place, not even by root.
    QVERIFY(QDir().mkpath(path()));
    const posterak::Result<void> remembered = TlsMemory::open(path())->remember(u"pop.example.org"_s, 110);
    QVERIFY(!remembered.ok());
    QVERIFY2(remembered.error().text.startsWith(u"Soubor %1 nelze zapsat: "_s.arg(QDir::toNativeSeparators(path()))),
             qPrintable(remembered.error().text));
}

QTEST_GUILESS_MAIN(TestTlsMemory)
#include "tst_tlsmemory.moc"
