// The judgement of a server's certificate: which one reason the user is told for what the authorities' check
// found, and that a pin accepts exactly its certificate on exactly its server, and nothing else.
#include "ThrowAwayCertificate.h"
#include "base/pop3/CertificateCheck.h"
#include "base/pop3/CertificatePins.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace posterak::pop3;
using namespace Qt::StringLiterals;
using posterak::test::ThrowAwayCertificate;
using E = QSslError::SslError;

namespace {

// Each value says what judge() finds in a fresh pin file. Every row is judged for the presented
// certificate on mail.example.cz, port 995, and each case differs from ThisCertificate in one
// thing only: the certificate, the port, the name, or a file that can't be read.
enum class Pin {
    None,
    ThisCertificate,
    AnotherCertificate,
    ThisCertificateOnAnotherPort,
    ThisCertificateForAnotherName,
    UnusableFile,
};

} // namespace

// reason() checks how a list of TLS errors is reduced to one Fault. judge() checks how the same
// errors weigh against what the pin file says. Both build their QSslErrors on m_presented.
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
    // Holds both certificates' files and the pin file for the whole run; judge() reuses the same
    // pin file path in every row.
    QTemporaryDir m_dir;
    ThrowAwayCertificate m_presented;
    // A second certificate, made separately for the same name, used wherever a pin names a
    // certificate other than the one presented.
    ThrowAwayCertificate m_other;
};

// Runs once before every row. A temporary folder or certificate that can't be made fails here,
// before any row runs.
void TestCertificateCheck::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_presented = ThrowAwayCertificate::selfSigned(m_dir.path(), u"presented"_s, u"mail.example.cz"_s);
    m_other = ThrowAwayCertificate::selfSigned(m_dir.path(), u"other"_s, u"mail.example.cz"_s);
    QVERIFY(!m_presented.isNull() && !m_other.isNull());
}

void TestCertificateCheck::reason_data()
{
    QTest::addColumn<QList<E>>("errors");
    QTest::addColumn<Fault>("expected");

    QTest::newRow("self-signed") << QList<E>{E::SelfSignedCertificate} << Fault::CertificateSelfSigned;
    // An authority the system doesn't know, a missing intermediate and a self-signed root further
    // up the chain all give the same reason. The rows after this show two more such pairs: expired
    // and not yet valid, revoked and bad signature.
    QTest::newRow("private authority") << QList<E>{E::UnableToGetLocalIssuerCertificate, E::CertificateUntrusted}
                                       << Fault::CertificateUnknownAuthority;
    QTest::newRow("intermediate missing")
        << QList<E>{E::UnableToGetIssuerCertificate} << Fault::CertificateUnknownAuthority;
    QTest::newRow("self-signed root in the chain")
        << QList<E>{E::SelfSignedCertificateInChain} << Fault::CertificateUnknownAuthority;
    QTest::newRow("expired") << QList<E>{E::CertificateExpired} << Fault::CertificateExpired;
    QTest::newRow("not yet valid") << QList<E>{E::CertificateNotYetValid} << Fault::CertificateExpired;
    QTest::newRow("another name") << QList<E>{E::HostNameMismatch} << Fault::CertificateWrongHost;
    QTest::newRow("revoked") << QList<E>{E::CertificateRevoked} << Fault::CertificateInvalid;
    QTest::newRow("bad signature") << QList<E>{E::CertificateSignatureFailed} << Fault::CertificateInvalid;
    // Several at once: who vouches for it weighs most, then when, then for which name.
    QTest::newRow("self-signed, expired, another name")
        << QList<E>{E::HostNameMismatch, E::CertificateExpired, E::SelfSignedCertificate}
        << Fault::CertificateSelfSigned;
    // With no self-signed error, the date outranks the name. The lists run against the priority
    // order, so a result that just took the first error would fail these rows.
    QTest::newRow("expired and another name")
        << QList<E>{E::HostNameMismatch, E::CertificateExpired} << Fault::CertificateExpired;
    // The name outranks a revocation: here the later error in the list wins.
    QTest::newRow("another name and revoked")
        << QList<E>{E::CertificateRevoked, E::HostNameMismatch} << Fault::CertificateWrongHost;
}

void TestCertificateCheck::reason()
{
    QFETCH(QList<E>, errors);
    QFETCH(Fault, expected);

    // Each error is tied to the presented certificate, as the handshake reports it.
    QList<QSslError> found;
    for (const E error : errors) {
        found.append(QSslError(error, m_presented.certificate));
    }
    QCOMPARE(CertificateCheck::reason(found), expected);
}

void TestCertificateCheck::judge_data()
{
    QTest::addColumn<Pin>("pin");
    QTest::addColumn<QList<E>>("errors");
    QTest::addColumn<Fault>("expected");

    // `none` stands for a certificate the authorities accept. `selfSigned` bundles three errors
    // that reason() reduces to CertificateSelfSigned, which is what the unpinned row expects.
    const QList<E> none;
    const QList<E> selfSigned{E::SelfSignedCertificate, E::HostNameMismatch, E::CertificateExpired};
    QTest::newRow("no pin, trusted by the authorities") << Pin::None << none << Fault::None;
    QTest::newRow("no pin, self-signed") << Pin::None << selfSigned << Fault::CertificateSelfSigned;
    // The user trusts exactly this certificate for this server, whatever else is said of it.
    QTest::newRow("pinned, self-signed, expired, another name") << Pin::ThisCertificate << selfSigned << Fault::None;
    QTest::newRow("pinned, trusted by the authorities too") << Pin::ThisCertificate << none << Fault::None;
    // Another certificate is refused, even one an authority vouches for: never re-trusted silently.
    QTest::newRow("pinned to another, self-signed")
        << Pin::AnotherCertificate << selfSigned << Fault::CertificateChanged;
    QTest::newRow("pinned to another, trusted by the authorities")
        << Pin::AnotherCertificate << none << Fault::CertificateChanged;
    // A pin vouches for its own server alone.
    QTest::newRow("pinned for another port")
        << Pin::ThisCertificateOnAnotherPort << selfSigned << Fault::CertificateSelfSigned;
    QTest::newRow("pinned for another name of the same machine")
        << Pin::ThisCertificateForAnotherName << selfSigned << Fault::CertificateSelfSigned;
    // Whether the server was pinned cannot be known: refused even where the authorities vouch for it.
    QTest::newRow("pin file unusable, trusted by the authorities")
        << Pin::UnusableFile << none << Fault::PinFileUnusable;
}

void TestCertificateCheck::judge()
{
    QFETCH(Pin, pin);
    QFETCH(QList<E>, errors);
    QFETCH(Fault, expected);

    const QString path = m_dir.filePath(QString::fromLatin1(CertificatePins::PIN_FILE_NAME));
    // Every row starts without a pin file, so no pin is left over from the previous row.
    QFile::remove(path);
    const auto pins = CertificatePins::open(path);
    // Fingerprints for pinning, and for checking `peer.pinned` when the certificate has changed.
    const QString mine = CertificatePins::fingerprint(m_presented.certificate);
    const QString other = CertificatePins::fingerprint(m_other.certificate);
    switch (pin) {
    case Pin::None:
        break;
    case Pin::ThisCertificate:
        QVERIFY(pins->pin(u"mail.example.cz"_s, 995, mine));
        break;
    case Pin::AnotherCertificate:
        QVERIFY(pins->pin(u"mail.example.cz"_s, 995, other));
        break;
    case Pin::ThisCertificateOnAnotherPort:
        QVERIFY(pins->pin(u"mail.example.cz"_s, 110, mine));
        break;
    case Pin::ThisCertificateForAnotherName:
        QVERIFY(pins->pin(u"pop3.example.cz"_s, 995, mine));
        break;
    // The file is damaged only after open(). PinFileUnusable therefore has to come from judge()
    // consulting the pins, not from opening them.
    case Pin::UnusableFile: {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("damaged\n") > 0);
        break;
    }
    }

    QList<QSslError> found;
    for (const E error : errors) {
        found.append(QSslError(error, m_presented.certificate));
    }
    // judge() writes back into `peer`. Afterwards `findings` must hold one entry for each error
    // passed in, whatever the verdict.
    PeerCertificate peer{u"mail.example.cz"_s, 995, {m_presented.certificate}, {}, {}};
    QCOMPARE(CertificateCheck::judge(peer, found, pins.get()), expected);
    QCOMPARE(peer.findings.size(), errors.size());
    // On a changed certificate, `pinned` carries the fingerprint stored in the file (`other`), not
    // the presented one.
    if (expected == Fault::CertificateChanged) {
        QCOMPARE(peer.pinned, other);
    }
}

QTEST_GUILESS_MAIN(TestCertificateCheck)
#include "tst_certificatecheck.moc"
