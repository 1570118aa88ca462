// A look at a server's certificate without logging in: what goes over the wire (never a user name or
// password), what comes back with TLS from the first byte and after STLS, and the refused certificate handed
// over whole. A server without TLS to look at is refused by the login itself (tst_pop3login).
#include "FakePop3Server.h"
#include "ResultCheck.h"
#include "SessionWait.h"
#include "base/pop3/CertificateProbe.h"
#include "base/trust/CertificatePins.h"

#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace posterak::pop3;
using namespace posterak::trust;
using namespace Qt::StringLiterals;
using posterak::test::FakePop3Server;
using posterak::test::ThrowAwayCertificate;

namespace {

// How the fake server reaches TLS, and so which path the probe must take to look at the
// certificate.
enum class Served {
    Implicit, // TLS from the first byte
    Stls,     // STLS offered
};

// Runs one CertificateProbe on the given server text and waits up to 20 s for its finished signal.
// The probe exists only inside this call.
std::optional<Result<PeerCertificate>> probe(const SessionOptions& options, const QString& server)
{
    CertificateProbe probe(options);
    return posterak::testing::waitForResult(
        probe, &CertificateProbe::finished, [&] { probe.start(server); }, 20000);
}

} // namespace

class TestCertificateProbe : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void forms_data();
    void forms();
    void endedByDestruction();

private:
    QTemporaryDir m_dir;
    ThrowAwayCertificate m_certificate;
};

// The certificate is issued for localhost, the name every row connects to, so only trust decides
// the outcome, not the host name.
void TestCertificateProbe::initTestCase()
{
    SKIP_WITHOUT_THROW_AWAY_CERTIFICATES();
    QVERIFY(m_dir.isValid());
    m_certificate = ThrowAwayCertificate::selfSigned(m_dir.path(), u"served"_s, u"localhost"_s);
    QVERIFY(!m_certificate.isNull());
}

void TestCertificateProbe::forms_data()
{
    QTest::addColumn<Served>("served");
    QTest::addColumn<QString>("form"); // the account's server text, %1 the port
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<Fault>("fault");             // Fault::None: accepted
    QTest::addColumn<QList<QByteArray>>("lines"); // what the client sent

    // Expected client lines when the certificate is accepted: QUIT alone with implicit TLS, or
    // CAPA, STLS and QUIT with STLS.
    const QList<QByteArray> implicitLines{"QUIT"};
    const QList<QByteArray> stlsLines{"CAPA", "STLS", "QUIT"};
    // When refused with implicit TLS, the client sends nothing at all. When refused after STLS, it
    // stops after STLS, because no TLS session ever came up.
    QTest::newRow("pop3s, refused") << Served::Implicit << u"pop3s://localhost:%1"_s << false
                                    << Fault::CertificateSelfSigned << QList<QByteArray>();
    QTest::newRow("pop3s, pinned") << Served::Implicit << u"pop3s://localhost:%1"_s << true << Fault::None
                                   << implicitLines;
    QTest::newRow("STLS, refused") << Served::Stls << u"localhost:%1"_s << false << Fault::CertificateSelfSigned
                                   << QList<QByteArray>{"CAPA", "STLS"};
    QTest::newRow("STLS, pinned") << Served::Stls << u"localhost:%1"_s << true << Fault::None << stlsLines;
}

void TestCertificateProbe::forms()
{
    QFETCH(Served, served);
    QFETCH(QString, form);
    QFETCH(bool, pinned);
    QFETCH(Fault, fault);
    QFETCH(QList<QByteArray>, lines);

    FakePop3Server server;
    server.useCertificate(m_certificate);
    server.setImplicitTls(served == Served::Implicit);
    switch (served) {
    case Served::Implicit:
        server.send("+OK ready\r\n").expect("QUIT").send("+OK\r\n");
        break;
    case Served::Stls:
        // The CAPA reply lists STLS, which takes the probe down the upgrade path. After the
        // server's "+OK begin" the TLS handshake starts.
        server.send("+OK ready <1.2@localhost>\r\n").expect("CAPA").send("+OK\r\nSTLS\r\nUSER\r\n.\r\n");
        server.expect("STLS").send("+OK begin\r\n").startTls().expect("QUIT").send("+OK\r\n");
        break;
    }
    QVERIFY(server.listen());

    SessionOptions options;
    options.timeoutMs = 3000;
    // A fresh pin store for each row. The pin uses "localhost" and the port actually listened on,
    // the exact pair the probe checks, so pinned rows pass despite the self-signed certificate.
    options.pins = std::make_shared<CertificatePins>();
    const QString fingerprint = CertificatePins::fingerprint(m_certificate.certificate.toDer());
    if (pinned) {
        QVERIFY_OK(options.pins->pin(u"localhost"_s, server.port(), fingerprint));
    }
    const auto result = probe(options, form.arg(server.port()));
    QVERIFY(result);
    if (fault == Fault::None) {
        QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().text));
        QCOMPARE(result->value().chain.value(0).der, m_certificate.certificate.toDer());
        QCOMPARE(result->value().pinned, fingerprint);
        QCOMPARE(result->value().host, u"localhost"_s);
        QCOMPARE(result->value().port, server.port());
    } else {
        QVERIFY(!result->ok());
        QCOMPARE(result->error().fault, fault);
        // Only a certificate fault hands over the refused certificate; any other fault must leave
        // it empty.
        const bool certificateFault = fault == Fault::CertificateSelfSigned;
        QCOMPARE(bool(result->error().certificate), certificateFault);
        if (certificateFault) {
            QCOMPARE(result->error().certificate->chain.value(0).der, m_certificate.certificate.toDer());
        }
    }
    // Never a user name or a password: only what it takes to reach TLS, and a goodbye where there was a hello.
    QTRY_COMPARE(server.received(), lines);
    QVERIFY2(server.mismatch().isEmpty(), qPrintable(server.mismatch()));
}

// A stalled server never answers, so the probe is still busy when it is deleted. Its finished
// signal must not fire afterwards, and the 100 ms wait gives any queued emission time to show.
void TestCertificateProbe::endedByDestruction()
{
    FakePop3Server server;
    server.stall();
    QVERIFY(server.listen());
    SessionOptions options;
    options.timeoutMs = 3000;
    auto* probe = new CertificateProbe(options);
    bool finished = false;
    connect(probe, &CertificateProbe::finished, this, [&] { finished = true; });
    probe->start(u"localhost:%1"_s.arg(server.port()));
    QTRY_COMPARE(server.connectionCount(), 1);
    QVERIFY(probe->isBusy());
    delete probe;
    QTest::qWait(100);
    QVERIFY(!finished);
}

QTEST_GUILESS_MAIN(TestCertificateProbe)
#include "tst_certificateprobe.moc"
