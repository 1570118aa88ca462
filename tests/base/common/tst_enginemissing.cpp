// A program whose engine module cannot be loaded (here: none linked in, and none beside the test, or with
// ENGINE_DAMAGED one that is not a library) says why wherever the engine is asked for, and nothing waits or crashes:
// a check, a look at a certificate, the keyring, a sign-in, a token request and the mailbox memory.
#include "SessionWait.h"
#include "base/auth/Keyring.h"
#include "base/auth/OAuthSignIn.h"
#include "base/auth/TokenClient.h"
#include "base/common/EngineModule.h"
#include "base/memory/MailboxMemory.h"
#include "base/pop3/CertificateProbe.h"
#include "base/pop3/SessionEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;

namespace posterak {

class TestEngineMissing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void module();
    void session();
    void probe();
    void keyring();
    void signIn();
    void tokens();
    void memory();

private:
    QString m_why;
};

void TestEngineMissing::initTestCase()
{
#ifdef ENGINE_DAMAGED
    // Beside the program, where it is looked for first; this test has its folder to itself.
    const QString module = QCoreApplication::applicationDirPath() + u"/posterak-engine.so"_s;
    QFile file(module);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(QByteArray("no library, only text\n").repeated(10)) > 0);
    file.close();
    m_why = u"Nelze načíst modul programu posterak-engine.so: Cannot load library %1: (%1: invalid ELF header)"_s.arg(
        module);
#else
    // Looked for beside the program, then in the installed library folder.
    const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../lib/posterak"_s);
    m_why = u"Nelze načíst modul programu posterak-engine.so: soubor %1/posterak-engine.so chybí"_s.arg(installed);
#endif
}

void TestEngineMissing::cleanupTestCase()
{
#ifdef ENGINE_DAMAGED
    QFile::remove(QCoreApplication::applicationDirPath() + u"/posterak-engine.so"_s);
#endif
}

void TestEngineMissing::module()
{
    const Result<void> loaded = engine::loadModule();
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error().code, ErrorCode::FileUnreadable);
    QCOMPARE(loaded.error().text, m_why);
    // The first answer stands.
    QCOMPARE(engine::loadModule().error().text, m_why);
}

void TestEngineMissing::session()
{
    const pop3::Credentials jana{u"pop3s://mail.example.cz"_s, u"jana"_s, u"heslo"_s};
    const std::unique_ptr<pop3::MailClient> client = pop3::createSession({});
    const auto counted = testing::waitForResult(*client, &pop3::MailClient::countFinished, [&] {
        client->count(jana);
        QVERIFY(client->isBusy());
    });
    QVERIFY(counted && !counted->ok());
    QCOMPARE(counted->error().text, m_why);
    QVERIFY(!client->isBusy());

    // A call made while another waits ends that one first, as a session's would, and only the second answers later.
    QList<ErrorCode> counts;
    connect(client.get(), &pop3::MailClient::countFinished, this,
            [&](const pop3::Result<int>& result) { counts.append(result.error().code); });
    const auto listed = testing::waitForResult(*client, &pop3::MailClient::listFinished, [&] {
        client->count(jana);
        client->list(jana);
    });
    QVERIFY(listed && !listed->ok());
    QCOMPARE(listed->error().text, m_why);
    QTest::qWait(50);
    QCOMPARE(counts, QList<ErrorCode>{ErrorCode::Aborted});
}

void TestEngineMissing::probe()
{
    pop3::CertificateProbe probe({});
    const auto result = testing::waitForResult(probe, &pop3::CertificateProbe::finished,
                                               [&] { probe.start(u"pop3s://mail.example.cz"_s); });
    QVERIFY(result && !result->ok());
    QCOMPARE(result->error().text, m_why);
}

void TestEngineMissing::keyring()
{
    Keyring keyring;
    std::optional<Keyring::Answer> answer;
    keyring.read(Keyring::key(Keyring::Secret::Password, u"mail.example.cz"_s, u"jana"_s),
                 [&](const Keyring::Answer& given) { answer = given; });
    QVERIFY(!answer);
    QTRY_VERIFY(answer);
    QCOMPARE(answer->status, Keyring::Answer::Status::Failed);
    QCOMPARE(answer->detail, m_why);
}

void TestEngineMissing::signIn()
{
    OAuthSignIn signIn;
    std::optional<Result<TokenGrant>> result;
    connect(&signIn, &OAuthSignIn::finished, this, [&](const Result<TokenGrant>& given) { result = given; });
    signIn.start({}, u"jana@example.cz"_s);
    QVERIFY(!result);
    QTRY_VERIFY(result);
    QVERIFY(!result->ok());
    QCOMPARE(result->error().code, ErrorCode::SignInFailed);
    QCOMPARE(result->error().text, u"Přihlášení se nepodařilo: "_s + m_why);
}

void TestEngineMissing::tokens()
{
    TokenClient tokens;
    std::optional<Result<TokenGrant>> answer;
    tokens.refresh({}, u"obnovovaci"_s, [&](const Result<TokenGrant>& given) { answer = given; });
    QVERIFY(!answer);
    QTRY_VERIFY(answer);
    QVERIFY(!answer->ok());
    QCOMPARE(answer->error().text, u"Přihlášení se nepodařilo: "_s + m_why);
}

void TestEngineMissing::memory()
{
    MailboxMemory memory(QString{});
    const MailboxId id{u"pop3s://mail.example.cz"_s, u"jana"_s};
    memory.apply(id, {}, 1000);
    std::optional<RememberedMailbox> read;
    memory.read(id, false, this, [&](const RememberedMailbox& mailbox) { read = mailbox; });
    bool done = false;
    memory.whenDone(this, [&] { done = true; });
    QTRY_VERIFY(read && done);
    QVERIFY(!read->known);
}

} // namespace posterak

QTEST_GUILESS_MAIN(posterak::TestEngineMissing)
#include "tst_enginemissing.moc"
