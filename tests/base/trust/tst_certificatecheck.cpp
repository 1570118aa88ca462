// The judgement of a server's certificate: which one reason the user is told for what the authorities' check
// found, and that a pin accepts exactly its certificate on exactly its server, and nothing else.
#include "ResultCheck.h"
#include "TestFiles.h"
#include "ThrowAwayCertificate.h"
#include "base/trust/CertificatePins.h"
#include "engine/trust/CertificateCheck.h"
#include "engine/trust/DescribeCertificate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace posterak;
using namespace posterak::trust;
using namespace Qt::StringLiterals;
using posterak::test::ThrowAwayCertificate;
using E = QSslError::SslError;

// m_presented is the certificate the server shows in every row; m_other, made for the same host,
// supplies a pin that does not match it. m_dir holds both and the pin file used by judge.
class TestCertificateCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void reason_data();
    void reason();
    void judge_data();
    void judge();

private:
    QTemporaryDir m_dir;
    ThrowAwayCertificate m_presented;
    ThrowAwayCertificate m_other;
};

void TestCertificateCheck::initTestCase()
{
    SKIP_WITHOUT_THROW_AWAY_CERTIFICATES();
    QVERIFY(m_dir.isValid());
    // Both are self-signed for the same host, so only their fingerprints tell them apart.
    m_presented = ThrowAwayCertificate::selfSigned(m_dir.path(), u"presented"_s, u"mail.example.cz"_s);
    m_other = ThrowAwayCertificate::selfSigned(m_dir.path(), u"other"_s, u"mail.example.cz"_s);
    QVERIFY(!m_presented.isNull() && !m_other.isNull());
}

void TestCertificateCheck::reason_data()
{
    QTest::addColumn<QList<E>>("errors");
    QTest::addColumn<Fault>("expected");

    // reason reduces the list of found errors to one Fault for the user.
    QTest::newRow("self-signed") << QList<E>{E::SelfSignedCertificate} << Fault::CertificateSelfSigned;
    QTest::newRow("private authority") << QList<E>{E::UnableToGetLocalIssuerCertificate, E::CertificateUntrusted}
                                       << Fault::CertificateUnknownAuthority;
    QTest::newRow("intermediate missing")
        << QList<E>{E::UnableToGetIssuerCertificate} << Fault::CertificateUnknownAuthority;
    // A missing local issuer, a missing intermediate and a self-signed root in the chain all
    // report an unknown authority; only a self-signed leaf gets its own reason.
    QTest::newRow("self-signed root in the chain")
        << QList<E>{E::SelfSignedCertificateInChain} << Fault::CertificateUnknownAuthority;
    QTest::newRow("expired") << QList<E>{E::CertificateExpired} << Fault::CertificateExpired;
    // Not yet valid shares the expired reason.
    QTest::newRow("not yet valid") << QList<E>{E::CertificateNotYetValid} << Fault::CertificateExpired;
    QTest::newRow("another name") << QList<E>{E::HostNameMismatch} << Fault::CertificateWrongHost;
    QTest::newRow("revoked") << QList<E>{E::CertificateRevoked} << Fault::CertificateInvalid;
    QTest::newRow("bad signature") << QList<E>{E::CertificateSignatureFailed} << Fault::CertificateInvalid;
    // Several at once: who vouches for it weighs most, then when, then for which name.
    QTest::newRow("self-signed, expired, another name")
        << QList<E>{E::HostNameMismatch, E::CertificateExpired, E::SelfSignedCertificate}
        << Fault::CertificateSelfSigned;
    QTest::newRow("expired and another name")
        << QList<E>{E::HostNameMismatch, E::CertificateExpired} << Fault::CertificateExpired;
    // A host mismatch outranks revocation, so the wrong-host reason is given.
    QTest::newRow("another name and revoked")
        << QList<E>{E::CertificateRevoked, E::HostNameMismatch} << Fault::CertificateWrongHost;
}

void TestCertificateCheck::reason()
{
    QFETCH(QList<E>, errors);
    QFETCH(Fault, expected);

    QList<QSslError> found;
    for (const E error : errors) {
        found.append(QSslError(error, m_presented.certificate));
    }
    QCOMPARE(CertificateCheck::reason(found), expected);
}

void TestCertificateCheck::judge_data()
{
    QTest::addColumn<QString>("pinnedHost"); // empty: no pin
    QTest::addColumn<int>("pinnedPort");
    QTest::addColumn<bool>("pinnedPresented"); // the pin is of the presented certificate, else of another
    QTest::addColumn<bool>("damagedFile");
    QTest::addColumn<QList<E>>("errors");
    QTest::addColumn<Fault>("expected");

    const QString server = u"mail.example.cz"_s;
    const QList<E> none;
    const QList<E> selfSigned{E::SelfSignedCertificate, E::HostNameMismatch, E::CertificateExpired};
    // No pin and no errors: accepted.
    QTest::newRow("no pin, trusted by the authorities") << QString() << 0 << true << false << none << Fault::None;
    QTest::newRow("no pin, self-signed") << QString() << 0 << true << false << selfSigned
                                         << Fault::CertificateSelfSigned;
    // The user trusts exactly this certificate for this server, whatever else is said of it.
    QTest::newRow("pinned, self-signed, expired, another name")
        << server << 995 << true << false << selfSigned << Fault::None;
    QTest::newRow("pinned, trusted by the authorities too") << server << 995 << true << false << none << Fault::None;
    // Another certificate is refused, even one an authority vouches for: never re-trusted silently.
    QTest::newRow("pinned to another, self-signed")
        << server << 995 << false << false << selfSigned << Fault::CertificateChanged;
    QTest::newRow("pinned to another, trusted by the authorities")
        << server << 995 << false << false << none << Fault::CertificateChanged;
    // A pin vouches for its own server alone.
    QTest::newRow("pinned for another port")
        << server << 110 << true << false << selfSigned << Fault::CertificateSelfSigned;
    QTest::newRow("pinned for another name of the same machine")
        << u"pop3.example.cz"_s << 995 << true << false << selfSigned << Fault::CertificateSelfSigned;
    // Whether the server was pinned cannot be known: refused even where the authorities vouch for it.
    QTest::newRow("pin file unusable, trusted by the authorities")
        << QString() << 0 << true << true << none << Fault::PinFileUnusable;
}

void TestCertificateCheck::judge()
{
    QFETCH(QString, pinnedHost);
    QFETCH(int, pinnedPort);
    QFETCH(bool, pinnedPresented);
    QFETCH(bool, damagedFile);
    QFETCH(QList<E>, errors);
    QFETCH(Fault, expected);

    const QString path = m_dir.filePath(QString::fromLatin1(CertificatePins::PIN_FILE_NAME));
    // The file is removed before each row so pins from earlier rows cannot carry over.
    QFile::remove(path);
    const auto pins = CertificatePins::open(path);
    const QString other = CertificatePins::fingerprint(m_other.certificate.toDer());
    if (!pinnedHost.isEmpty()) {
        const QString pinned = pinnedPresented ? CertificatePins::fingerprint(m_presented.certificate.toDer()) : other;
        QVERIFY_OK(pins->pin(pinnedHost, quint16(pinnedPort), pinned));
    }
    if (damagedFile) {
        // The damage is written after open and any pin, and the row still expects PinFileUnusable
        // from judge.
        QVERIFY(posterak::testing::writeFile(path, "damaged\n"));
    }

    QList<QSslError> found;
    for (const E error : errors) {
        found.append(QSslError(error, m_presented.certificate));
    }
    // The peer claims mail.example.cz on port 995, the host and port the matching pins use.
    PeerCertificate peer{u"mail.example.cz"_s, 995, {trust::describe(m_presented.certificate)}, {}, {}};
    QCOMPARE(CertificateCheck::judge(peer, found, pins.get()), expected);
    // judge records one finding for each SSL error passed in, even when a pin accepts the
    // certificate.
    QCOMPARE(peer.findings.size(), errors.size());
    if (expected == Fault::CertificateChanged) {
        // On a changed certificate, peer.pinned holds the stored fingerprint, here the other
        // certificate's.
        QCOMPARE(peer.pinned, other);
    }
}

QTEST_GUILESS_MAIN(TestCertificateCheck)
#include "tst_certificatecheck.moc"
