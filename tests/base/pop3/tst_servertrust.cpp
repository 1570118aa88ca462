// Trusting a private server by its certificate, against the real servers on loopback (Dovecot and Courier,
// each with a throw-away certificate from an authority nobody trusts): refused with its fingerprint until
// pinned; once pinned, every operation works over STLS and POP3S; a pin covers its own host and port only;
// a server that presents another certificate, or a pin file that cannot be read, is refused and says so.
#include "ResultCheck.h"
#include "ServerRows.h"
#include "SessionWait.h"
#include "TestFiles.h"
#include "TestServerEnv.h"
#include "ThrowAwayCertificate.h"
#include "base/pop3/CertificateProbe.h"
#include "base/trust/CertificatePins.h"
#include "engine/pop3/MailboxSession.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak::pop3;
using namespace posterak::trust;
using posterak::test::ThrowAwayCertificate;
using posterak::testing::addServerRows;
using posterak::testing::serverEnvFile;
using posterak::testing::TestServerEnv;
using posterak::testing::waitForResult;

namespace {

enum class Form { Stls, Tls };

const QString USER = u"duvera"_s;

} // namespace

// Each slot runs once for every server row from initTestCase_data, and init gives each run that
// server's environment, its certificate and fingerprint, and a fresh temporary folder for
// pins.txt.
class TestServerTrust : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data();
    void init();
    void untrusted_data();
    void untrusted();
    void pinnedMailbox_data();
    void pinnedMailbox();
    void pinCoversItsServerOnly_data();
    void pinCoversItsServerOnly();
    void changedCertificate_data();
    void changedCertificate();
    void unusablePinFile_data();
    void unusablePinFile();

private:
    QString server(Form form) const;
    quint16 port(Form form) const;
    SessionOptions options(const std::shared_ptr<CertificatePins>& pins) const;
    std::optional<Result<int>> count(const SessionOptions& options, const QString& server) const;

    TestServerEnv m_env;
    // This is the only certificate in the environment's certificate file. Tests compare its DER
    // with the certificate a refused session or probe reports.
    QSslCertificate m_certificate;
    // This fingerprint comes from the same CertificatePins::fingerprint that pins are compared
    // with. Errors must quote it, and pins store it.
    QString m_fingerprint;
    // init replaces this folder for every test and row. A pins.txt from one run therefore never
    // reaches the next, and each CertificatePins::open starts from an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestServerTrust::initTestCase_data()
{
    // These are global data rows: every test function runs once per row, and init reads that row's
    // server column.
    addServerRows();
}

void TestServerTrust::init()
{
    QFETCH_GLOBAL(QString, server);
    QString error;
    QVERIFY2(m_env.load(serverEnvFile(server), &error), qPrintable(error));
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(m_env.certificateFile());
    // The file must hold exactly one certificate, because the next line takes first() and the
    // comparisons rely on it being the server's.
    QCOMPARE(certificates.size(), 1);
    m_certificate = certificates.first();
    m_fingerprint = CertificatePins::fingerprint(m_certificate.toDer());
    // Replacing the unique_ptr destroys the previous QTemporaryDir, which removes its folder by
    // default.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestServerTrust::server(Form form) const
{
    return form == Form::Stls ? m_env.stlsServer() : m_env.tlsServer();
}

quint16 TestServerTrust::port(Form form) const
{
    return form == Form::Stls ? m_env.pop3Port() : m_env.pop3sPort();
}

// No authority besides the system's: only a pin can make the test server trusted.
SessionOptions TestServerTrust::options(const std::shared_ptr<CertificatePins>& pins) const
{
    SessionOptions options;
    // The session's time limit is in milliseconds, so 10000 means ten seconds.
    options.timeoutMs = 10000;
    // The same CertificatePins object stays with the caller. changedCertificate can therefore look
    // inside it after the session refused the server.
    options.pins = pins;
    return options;
}

std::optional<Result<int>> TestServerTrust::count(const SessionOptions& options, const QString& server) const
{
    // Each count opens a new session. A count after a deletion in pinnedMailbox therefore shows
    // the server's state as a separate session sees it.
    MailboxSession session;
    session.setOptions(options);
    // waitForResult runs the lambda to start the request and waits for countFinished. The result
    // comes back as a std::optional that callers check is set before reading.
    return waitForResult(session, &MailboxSession::countFinished, [&] {
        session.count({server, USER, m_env.password()});
    });
}

void TestServerTrust::untrusted_data()
{
    QTest::addColumn<Form>("form");
    QTest::newRow("STLS") << Form::Stls;
    QTest::newRow("POP3S") << Form::Tls;
}

void TestServerTrust::untrusted()
{
    QFETCH(Form, form);

    // pins.txt does not exist yet in the fresh folder. The expected fault is
    // CertificateUnknownAuthority and not PinFileUnusable, so a missing file counts as an empty
    // pin set.
    const auto pins = CertificatePins::open(m_dir->filePath(u"pins.txt"_s));
    const auto result = count(options(pins), server(form));
    QVERIFY(result);
    QVERIFY(!result->ok());
    const Error& error = result->error();
    QCOMPARE(error.code, ErrorCode::Tls);
    QCOMPARE(error.fault, Fault::CertificateUnknownAuthority);
    // The refusal must name the fingerprint the user would have to pin, as computed in init.
    QVERIFY2(error.text.contains(m_fingerprint), qPrintable(error.text));
    QVERIFY(error.certificate);
    // QList::value returns an empty certificate for an empty chain. A missing chain therefore
    // fails the comparison instead of crashing.
    QCOMPARE(error.certificate->chain.value(0).der, m_certificate.toDer());

    // A look without logging in finds the same certificate, refused for the same reason.
    CertificateProbe probe(options(pins));
    // A CertificateProbe only starts a connection and never logs in. It gets the same options and
    // pins as the refused count.
    const auto looked = waitForResult(probe, &CertificateProbe::finished, [&] { probe.start(server(form)); });
    QVERIFY(looked && !looked->ok());
    QCOMPARE(looked->error().fault, Fault::CertificateUnknownAuthority);
    QCOMPARE(looked->error().certificate->chain.value(0).der, m_certificate.toDer());
    // The probe reports the port it reached: pop3Port for STLS and pop3sPort for POP3S, the same
    // values port() gives.
    QCOMPARE(looked->error().certificate->port, port(form));
}

void TestServerTrust::pinnedMailbox_data()
{
    untrusted_data();
}

void TestServerTrust::pinnedMailbox()
{
    QFETCH(Form, form);

    // resetMailbox returns an empty string on success and error text otherwise. The counts of 3
    // and then 2, and the subject of the second message, all rest on the mailbox it sets up.
    QCOMPARE(m_env.resetMailbox(USER), QString());
    const auto pins = CertificatePins::open(m_dir->filePath(u"pins.txt"_s));
    QVERIFY_OK(pins->pin(u"127.0.0.1"_s, port(form), m_fingerprint));
    const SessionOptions pinned = options(pins);
    const Credentials account{server(form), USER, m_env.password()};

    const auto counted = count(pinned, server(form));
    QVERIFY(counted);
    // The error text is read only when the count failed, so value() and error() are never mixed
    // up.
    QVERIFY2(counted->ok(), qPrintable(counted->ok() ? QString() : counted->error().text));
    QCOMPARE(counted->value(), 3);

    MailboxSession session;
    session.setOptions(pinned);
    // list, fetchHeader and deleteMessages all run on this one session, one after another, each
    // waiting for its own finished signal.
    const auto listed = waitForResult(session, &MailboxSession::listFinished, [&] { session.list(account); });
    QVERIFY(listed && listed->ok());
    QCOMPARE(listed->value().size(), 3);
    // at(1) is the second listed message, and message number 2 is used with its uid below.
    QCOMPARE(listed->value().at(1).subject, u"Zpráva č. 2 – porada v pondělí"_s);

    // POP3 message numbers start at 1, so the number is 2 while the list index is 1.
    const MessageRef second{2, listed->value().at(1).uid};
    const auto header =
        waitForResult(session, &MailboxSession::headerFinished, [&] { session.fetchHeader(account, second); });
    QVERIFY(header && header->ok());
    QVERIFY(header->value().header.contains(u"Message-ID: <gen-2@example.cz>"_s));

    const MessageRef first{1, listed->value().at(0).uid};
    const auto deleted =
        waitForResult(session, &MailboxSession::deleteFinished, [&] { session.deleteMessages(account, {first}); });
    QVERIFY(deleted && deleted->ok());
    QCOMPARE(deleted->value().deleted.size(), 1);
    // A new session counting 2 shows that the deletion took effect on the server. This line takes
    // value() without first checking the optional.
    QCOMPARE(count(pinned, server(form))->value(), 2);
}

void TestServerTrust::pinCoversItsServerOnly_data()
{
    // A row pins one host and port and then reaches the server by another host or port. Every row
    // must be refused.
    QTest::addColumn<QString>("pinnedHost");
    QTest::addColumn<Form>("pinnedForm");
    QTest::addColumn<QString>("reachedHost");
    QTest::addColumn<Form>("reachedForm");

    // The certificate names both 127.0.0.1 and localhost; the pin names one of them.
    QTest::newRow("pinned for 127.0.0.1, reached as localhost")
        << u"127.0.0.1"_s << Form::Stls << u"localhost"_s << Form::Stls;
    QTest::newRow("pinned for localhost, reached as 127.0.0.1")
        << u"localhost"_s << Form::Tls << u"127.0.0.1"_s << Form::Tls;
    // Same host, but the pin's port is the STLS one and the connection goes to the POP3S port.
    QTest::newRow("pinned for the STLS port, reached on the POP3S port")
        << u"127.0.0.1"_s << Form::Stls << u"127.0.0.1"_s << Form::Tls;
}

void TestServerTrust::pinCoversItsServerOnly()
{
    QFETCH(QString, pinnedHost);
    QFETCH(Form, pinnedForm);
    QFETCH(QString, reachedHost);
    QFETCH(Form, reachedForm);

    const auto pins = CertificatePins::open(m_dir->filePath(u"pins.txt"_s));
    QVERIFY_OK(pins->pin(pinnedHost, port(pinnedForm), m_fingerprint));
    QString reached = server(reachedForm);
    reached.replace(u"127.0.0.1"_s, reachedHost);
    const auto result = count(options(pins), reached);
    QVERIFY(result);
    QVERIFY(!result->ok());
    // The refusal is an unknown authority, not a changed certificate: the pin for another host or
    // port was not applied to this server at all.
    QCOMPARE(result->error().fault, Fault::CertificateUnknownAuthority);
}

void TestServerTrust::changedCertificate_data()
{
    QTest::addColumn<Form>("form");
    QTest::addColumn<bool>("authorityTrusted");

    QTest::newRow("STLS") << Form::Stls << false;
    QTest::newRow("POP3S") << Form::Tls << false;
    // A certificate the authorities vouch for does not replace the pinned one either.
    QTest::newRow("STLS, the new certificate's authority trusted") << Form::Stls << true;
}

void TestServerTrust::changedCertificate()
{
    QFETCH(Form, form);
    QFETCH(bool, authorityTrusted);

    // The server's certificate before it changed: another throw-away certificate for the same names.
    const ThrowAwayCertificate before = ThrowAwayCertificate::selfSigned(m_dir->path(), u"before"_s, u"127.0.0.1"_s);
    QVERIFY(!before.isNull());
    const QString beforePrint = CertificatePins::fingerprint(before.certificate.toDer());
    const auto pins = CertificatePins::open(m_dir->filePath(u"pins.txt"_s));
    // The pin holds the earlier fingerprint, which the real server does not present.
    QVERIFY_OK(pins->pin(u"127.0.0.1"_s, port(form), beforePrint));

    SessionOptions pinned = options(pins);
    if (authorityTrusted) {
        // With caFile the authority that signed the server's certificate is known. The test checks
        // that the mismatch with the pin is still what decides.
        pinned.caFile = m_env.caFile();
    }
    const auto result = count(pinned, server(form));
    QVERIFY(result);
    QVERIFY(!result->ok());
    const Error& error = result->error();
    QCOMPARE(error.fault, Fault::CertificateChanged);
    QVERIFY2(error.text.contains(u"změnil"_s), qPrintable(error.text));
    // The message has to carry both fingerprints, the pinned one and the one the server presents
    // now, so the user can compare them.
    QVERIFY2(error.text.contains(beforePrint) && error.text.contains(m_fingerprint), qPrintable(error.text));
    // Never re-trusted silently: the pin stays as the user made it.
    QCOMPARE(*pins->find(u"127.0.0.1"_s, port(form)), beforePrint);
}

void TestServerTrust::unusablePinFile_data()
{
    QTest::addColumn<bool>("folder"); // a folder where the file should be, else a damaged file
    QTest::addColumn<QString>("said");

    QTest::newRow("damaged") << false << u"je poškozený (řádek 2)"_s;
    QTest::newRow("unreadable") << true << u"nelze přečíst"_s;
}

void TestServerTrust::unusablePinFile()
{
    QFETCH(bool, folder);
    QFETCH(QString, said);

    const QString path = m_dir->filePath(u"pins.txt"_s);
    const QByteArray damaged = "127.0.0.1 " + QByteArray::number(m_env.pop3Port()) + ' ' + m_fingerprint.toLatin1() +
                               "\n127.0.0.1 " + QByteArray::number(m_env.pop3sPort()) + "\n";
    if (folder) {
        // A folder in place of the file gives the unreadable case: the path exists but cannot be
        // read as a pin file.
        QVERIFY(QDir().mkdir(path));
    } else {
        QVERIFY(posterak::testing::writeFile(path, damaged));
    }
    // Even the authorities' word is not enough while the pins cannot be read.
    SessionOptions pinned = options(CertificatePins::open(path));
    pinned.caFile = m_env.caFile();
    // The connection goes to the POP3S server, whose authority caFile names. Without the pin file
    // being at fault it could be accepted.
    const auto result = count(pinned, m_env.tlsServer());
    QVERIFY(result);
    QVERIFY(!result->ok());
    QCOMPARE(result->error().fault, Fault::PinFileUnusable);
    QVERIFY2(result->error().text.contains(said), qPrintable(result->error().text));
    // The message names the pin file's path in the platform's own separators.
    QVERIFY2(result->error().text.contains(QDir::toNativeSeparators(path)), qPrintable(result->error().text));
    if (!folder) {
        // The damaged file is left byte for byte as written. A failed read never rewrites the
        // user's pins.
        QCOMPARE(posterak::testing::readFile(path), damaged);
    }
}

QTEST_GUILESS_MAIN(TestServerTrust)
#include "tst_servertrust.moc"
