// The pinned certificates and their file: what a line means, what makes a file unusable (and that such a file
// is never written over), writing with mode 0600, and another process's changes seen without a restart.
#include "ResultCheck.h"
#include "TestFiles.h"
#include "ThrowAwayCertificate.h"
#include "base/trust/CertificatePins.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace posterak;
using namespace posterak::trust;
using posterak::testing::writeFile;
using namespace Qt::StringLiterals;

namespace {

// Two distinct fingerprints in the form a pin is listed in: 32 upper-case hex pairs joined by
// colons. The rows of readFile_data cut and alter them to make damaged lines.
const QString FP_A =
    u"5C:56:C4:DB:31:9A:B5:5F:4E:1E:B2:B2:C2:E0:56:91:13:39:81:6F:64:BA:83:30:1B:9D:94:41:56:2C:B7:48"_s;
const QString FP_B =
    u"00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF"_s;

// Why the store cannot be used; empty while it can.
QString problemOf(CertificatePins& pins)
{
    const Result<void> usable = pins.usable();
    return usable.ok() ? QString() : usable.error().text;
}

// Renders each pin as "host:port FINGERPRINT" so a store compares to a plain list of strings. The
// rows expect the order pins() gives to be sorted.
QStringList listed(CertificatePins& pins)
{
    QStringList lines;
    for (const CertificatePins::Pin& pin : pins.pins()) {
        // serverName puts an IPv6 host in brackets, as the row with ::1 expects "[::1]:1100".
        lines.append(CertificatePins::serverName(pin.host, pin.port) + u' ' + pin.fingerprint);
    }
    return lines;
}

} // namespace

class TestCertificatePins : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void readFile_data();
    void readFile();
    void unusableFileIsNeverWritten_data();
    void unusableFileIsNeverWritten();
    void pinAndRemove();
    void otherProcessChangesAreSeen();
    void fingerprintAsOpensslPrintsIt();

private:
    // A fresh temporary folder for each test function, made in init. Replacing the unique_ptr
    // deletes the previous folder and its pin file, so no test sees the pins of another.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The pin file's path inside m_dir. init does not create the file, so a test that opens first
    // starts without one.
    QString m_path;
};

void TestCertificatePins::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QString::fromLatin1(CertificatePins::PIN_FILE_NAME));
}

void TestCertificatePins::readFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("pins"); // "host:port FINGERPRINT", sorted
    QTest::addColumn<int>("damagedLine");  // 0: usable

    const QByteArray a = FP_A.toLatin1();
    const QByteArray b = FP_B.toLatin1();
    QTest::newRow("comments, blank lines, CR LF") << "# mine\r\n\r\nmail.example.cz 995 " + a + "\r\n  # indented\n"
                                                  << QStringList{u"mail.example.cz:995 "_s + FP_A} << 0;
    // The host is lowered and the fingerprint is brought back to FP_B's upper-case colon form.
    QTest::newRow("host in capitals, fingerprint in lower case without colons")
        << "MAIL.Example.CZ 110 " + b.toLower().replace(":", "") + "\n"
        << QStringList{u"mail.example.cz:110 "_s + FP_B} << 0;
    QTest::newRow("same host, two ports; IPv6")
        << "h 110 " + a + "\nh 995 " + b + "\n::1 1100 " + a + "\n"
        << QStringList{u"[::1]:1100 "_s + FP_A, u"h:110 "_s + FP_A, u"h:995 "_s + FP_B} << 0;
    // Both lines are for h:110, and only the second line's fingerprint is kept.
    QTest::newRow("later line for the same server wins") << "h 110 " + a + "\nh 110 " + b + "\n"
                                                         << QStringList{u"h:110 "_s + FP_B} << 0;
    QTest::newRow("port out of range") << "ok 110 " + a + "\nh 70000 " + a + "\n" << QStringList() << 2;
    QTest::newRow("port zero") << "h 0 " + a + "\n" << QStringList() << 1;
    QTest::newRow("no fingerprint") << QByteArray("h 110\n") << QStringList() << 1;
    // Dropping the last three characters removes the final ":XX", leaving 31 pairs.
    QTest::newRow("fingerprint one pair short") << "h 110 " + a.left(a.size() - 3) + "\n" << QStringList() << 1;
    // The last hex digit is replaced by 'G', which is not a hex digit.
    QTest::newRow("fingerprint with a stray character") << "h 110 " + a.left(a.size() - 1) + "G\n"
                                                        << QStringList() << 1;
    QTest::newRow("a fourth word") << "\n\nh 110 " + a + " extra\n" << QStringList() << 3;
    QTest::newRow("binary garbage") << QByteArray("\x01\x02\xff\n", 4) << QStringList() << 1;
}

void TestCertificatePins::readFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, pins);
    QFETCH(int, damagedLine);

    QVERIFY(writeFile(m_path, content));
    const auto store = CertificatePins::open(m_path);
    // Checked before usable(): a damaged store lists no pins at all.
    QCOMPARE(listed(*store), pins);
    if (damagedLine == 0) {
        QVERIFY_OK(store->usable());
        return;
    }
    // A damaged file names itself and the line; it trusts nothing, not even its good lines.
    QCOMPARE(store->usable().error().code, ErrorCode::FileDamaged);
    QVERIFY(problemOf(*store).contains(QDir::toNativeSeparators(m_path)));
    QVERIFY2(problemOf(*store).contains(u"poškozený (řádek %1)"_s.arg(damagedLine)), qPrintable(problemOf(*store)));
    // "ok 110" is the good first line of the out-of-range row. It is not found, because nothing in
    // a damaged file is trusted.
    QVERIFY(!store->find(u"ok"_s, 110));
}

void TestCertificatePins::unusableFileIsNeverWritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::addColumn<ErrorCode>("code");

    QTest::newRow("damaged") << u"damaged"_s << u"je poškozený"_s << ErrorCode::FileDamaged;
    QTest::newRow("a folder in its place") << u"folder"_s << u"nelze přečíst"_s << ErrorCode::FileUnreadable;
    // 2 MiB of '#', so every line is a comment, yet the file is refused as unreadable for its size
    // alone.
    QTest::newRow("larger than any pin file") << u"huge"_s << u"nelze přečíst"_s << ErrorCode::FileUnreadable;
}

void TestCertificatePins::unusableFileIsNeverWritten()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    QFETCH(ErrorCode, code);

    QByteArray before;
    if (kind == "folder"_L1) {
        QVERIFY(QDir().mkdir(m_path));
    } else {
        before = kind == "damaged"_L1 ? "h 110 " + FP_A.toLatin1() + "\nnot a pin\n" : QByteArray(2 * 1024 * 1024, '#');
        QVERIFY(writeFile(m_path, before));
    }
    const auto store = CertificatePins::open(m_path);
    QVERIFY2(problemOf(*store).contains(said), qPrintable(problemOf(*store)));
    QCOMPARE(store->usable().error().code, code);
    // pin and remove must both fail with the same text as usable(), and the bytes on disk, or the
    // folder, must stay as they were.
    const Result<void> pinned = store->pin(u"other"_s, 110, FP_B);
    QVERIFY(!pinned.ok());
    QCOMPARE(pinned.error().text, problemOf(*store));
    QVERIFY(!store->remove(u"h"_s, 110).ok());
    if (kind == "folder"_L1) {
        QVERIFY(QFileInfo(m_path).isDir());
    } else {
        QCOMPARE(posterak::testing::readFile(m_path), before);
    }
}

void TestCertificatePins::pinAndRemove()
{
    const auto store = CertificatePins::open(m_path);
    QVERIFY_OK(store->usable());
    // The host is in mixed case and the fingerprint in lower case. The find below, with yet
    // another casing, gets FP_A back in upper case.
    QVERIFY_OK(store->pin(u"Mail.Example.cz"_s, 995, FP_A.toLower()));
    QVERIFY_OK(store->pin(u"::1"_s, 1100, FP_B));
    // Pinning creates the file with owner read and write only.
    QCOMPARE_USER_MODE(m_path, QFileDevice::ReadUser | QFileDevice::WriteUser);
    QCOMPARE(*store->find(u"mail.example.CZ"_s, 995), FP_A);
    // Exactly the host and port it was pinned for.
    QVERIFY(!store->find(u"mail.example.cz"_s, 110));
    QVERIFY(!store->find(u"example.cz"_s, 995));

    // Across a restart, and replaced in place.
    const auto again = CertificatePins::open(m_path);
    QCOMPARE(listed(*again), (QStringList{u"[::1]:1100 "_s + FP_B, u"mail.example.cz:995 "_s + FP_A}));
    // Pinning a server that already has a pin replaces its fingerprint in place rather than adding
    // a second line.
    QVERIFY_OK(again->pin(u"mail.example.cz"_s, 995, FP_B));
    QCOMPARE(*again->find(u"mail.example.cz"_s, 995), FP_B);

    QVERIFY_OK(again->remove(u"MAIL.example.cz"_s, 995));
    // Removing a pin that is no longer there fails as InvalidInput with a message to show.
    const Result<void> removedTwice = again->remove(u"mail.example.cz"_s, 995);
    QVERIFY(!removedTwice.ok());
    QCOMPARE(removedTwice.error().code, ErrorCode::InvalidInput);
    QVERIFY(!removedTwice.error().text.isEmpty());
    // A fresh open reads the file itself, which shows that the removal reached disk.
    QCOMPARE(listed(*CertificatePins::open(m_path)), QStringList{u"[::1]:1100 "_s + FP_B});

    // Nothing that would make a line of another shape is written.
    QVERIFY(!again->pin(u"two words"_s, 110, FP_A).ok());
    // A fingerprint of only two pairs is refused just as a host with a space is.
    QVERIFY(!again->pin(u"h"_s, 110, u"AB:CD"_s).ok());
    QCOMPARE(listed(*CertificatePins::open(m_path)), QStringList{u"[::1]:1100 "_s + FP_B});
}

// The running program and posterak-cli share the file: each sees what the other wrote at its next look.
void TestCertificatePins::otherProcessChangesAreSeen()
{
    // Two stores on one file stand for the running program and posterak-cli.
    const auto program = CertificatePins::open(m_path);
    QVERIFY(!program->find(u"h"_s, 110));
    const auto cli = CertificatePins::open(m_path);
    QVERIFY_OK(cli->pin(u"h"_s, 110, FP_A));
    // program had looked before cli's write, and its next find still sees the new pin.
    QCOMPARE(*program->find(u"h"_s, 110), FP_A);

    // A pin the other one added is kept when this one adds its own.
    QVERIFY_OK(program->pin(u"g"_s, 110, FP_B));
    // program's own write keeps h, which it did not add itself, and cli's listing shows both pins.
    QCOMPARE(listed(*cli), (QStringList{u"g:110 "_s + FP_B, u"h:110 "_s + FP_A}));

    // Damaged behind its back (a hand edit gone wrong): no check can trust it any more.
    QVERIFY(writeFile(m_path, posterak::testing::readFile(m_path) + "broken\n"));
    QVERIFY(problemOf(*program).contains(u"poškozený"_s));
    // Even h, whose line is still valid, is no longer found once the file is damaged.
    QVERIFY(!program->find(u"h"_s, 110));
}

void TestCertificatePins::fingerprintAsOpensslPrintsIt()
{
    using posterak::test::ThrowAwayCertificate;
    SKIP_WITHOUT_THROW_AWAY_CERTIFICATES();
    // Writes leaf.pem into m_dir, where openssl reads it below.
    const ThrowAwayCertificate made = ThrowAwayCertificate::selfSigned(m_dir->path(), u"leaf"_s, u"localhost"_s);
    QVERIFY(!made.isNull());
    QProcess openssl;
    openssl.start(u"openssl"_s,
                  {u"x509"_s, u"-in"_s, m_dir->filePath(u"leaf.pem"_s), u"-noout"_s, u"-fingerprint"_s, u"-sha256"_s});
    QVERIFY(openssl.waitForFinished());
    // openssl prints "sha256 Fingerprint=" followed by the pairs; trimmed drops the newline at the
    // end.
    const QString printed = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed();
    // The fingerprint of the DER bytes must equal openssl's text exactly, upper case and colons
    // included.
    QCOMPARE(u"sha256 Fingerprint="_s + CertificatePins::fingerprint(made.certificate.toDer()), printed);
    // The form openssl prints is the form a pin takes.
    QVERIFY_OK(CertificatePins().pin(u"h"_s, 110, printed.section(u'=', 1)));
}

// Runs the test class with only a QCoreApplication, since nothing here needs a window.
QTEST_GUILESS_MAIN(TestCertificatePins)
#include "tst_certificatepins.moc"
