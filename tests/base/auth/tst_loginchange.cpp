// Changes of login method against a scripted keyring: a secret that moves leaves no copy behind, a failed step
// undoes the ones before it, a keyring that never answers is bounded by the time-out, and an OAuth2 token goes
// to its provider's servers only. The real Secret Service is tst_keyring's.
#include "EnglishTexts.h"
#include "LocalAuthServer.h"
#include "ResultCheck.h"
#include "ScriptedKeyring.h"
#include "TestFiles.h"
#include "base/accounts/AccountFile.h"
#include "base/auth/CredentialsProvider.h"
#include "base/auth/LoginChange.h"
#include "base/auth/OAuthSignIn.h"
#include "base/settings/IniSettings.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace posterak;
using Status = Keyring::Answer::Status;
using posterak::testing::LocalAuthServer;
using posterak::testing::ScriptedKeyring;
using Items = ScriptedKeyring::Items;

namespace {

using English = posterak::testing::EnglishTexts;

// The account every test works on. The same USER also owns a second account on another server in
// init(), so the tests can check that a change to this one leaves that one alone.
const QString SERVER = u"pop3s://pop.gmail.com:995"_s;
const QString USER = u"jana@gmail.com"_s;

// Keyring key of one kind of secret for this account. ScriptedKeyring items are compared by these
// keys, so expected contents are written with it too.
QString key(Keyring::Secret secret)
{
    return Keyring::key(secret, SERVER, USER);
}

} // namespace

// Qt Test runs init() before each test function and before each data row, so every case starts
// from a fresh directory, settings, scripted keyring and credentials object.
class TestLoginChange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void moves_data();
    void moves();
    void keyringRefusesAndNothingChanges();
    void fileNotWrittenUndoes();
    void copyLeftBehindIsSaid();
    void keyringTimeOut();
    void noSessionBus();
    void tokenOnlyToItsProvider_data();
    void tokenOnlyToItsProvider();
    void accessTokenKeptForTheNextProcess();
    void rotatedTokenTheKeyringRefuses();
    void signInErrors_data();
    void signInErrors();
    void browserGetsItsPageFirst();

private:
    // What apply() saw. result stays empty when no answer came in time or when it came too early.
    // notice is the second argument of the answer, where a secret left in the keyring is reported.
    struct Outcome
    {
        std::optional<Result<void>> result;
        QString notice;
    };
    Outcome apply(const LoginChanges::Change& change, bool saveFails = false);
    QString accountsPath() const { return m_dir->filePath(u"ucty.dat"_s); }
    QString password() const;

    // Built anew in init(). m_credentials is made from m_ini's settings and m_keyring, so it is
    // created after them.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<IniSettings> m_ini;
    std::unique_ptr<ScriptedKeyring> m_keyring;
    std::unique_ptr<AccountCredentials> m_credentials;
};

// m_credentials goes first, so it is never alive while the settings and keyring handed to its
// constructor are replaced below.
void TestLoginChange::init()
{
    m_credentials.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    m_ini = std::make_unique<IniSettings>(m_dir->path());
    m_keyring = std::make_unique<ScriptedKeyring>();
    m_credentials = std::make_unique<AccountCredentials>(m_ini->settings(), *m_keyring);
    // Account 0 is the Gmail one with password heslo-1. Account 1 has the same user on
    // pop3.firma.cz with password jine, and moves() checks afterwards that its password is
    // unchanged.
    QVERIFY_OK(AccountFile::write(accountsPath(), {{u"Gmail"_s, SERVER, USER, u"heslo-1"_s, u"5"_s, true},
                                                   {u"Jiný"_s, u"pop3.firma.cz"_s, USER, u"jine"_s, u"5"_s, true}}));
}

// Password of account 0 as the file holds it now. QList::value(0) yields a default-constructed
// account, and so an empty password, when the file has no accounts.
QString TestLoginChange::password() const
{
    return AccountFile::read(accountsPath()).accounts.value(0).password;
}

// Sets one change on a new LoginChanges and applies it. The save step reads the file, lets place()
// put the secrets into the accounts and writes the result back. With saveFails it returns
// FileNotWritten and leaves the file as it was.
TestLoginChange::Outcome TestLoginChange::apply(const LoginChanges::Change& change, bool saveFails)
{
    LoginChanges changes(*m_credentials, *m_ini);
    changes.set(change);
    Outcome outcome;
    changes.apply(
        [this, saveFails](const LoginChanges::PlaceSecrets& place) -> Result<void> {
            // Stands in for a full disk after the keyring has already answered, so the test can
            // see whether the keyring's step is undone.
            if (saveFails) {
                return Error{ErrorCode::FileNotWritten, u"Soubor ucty.dat nelze zapsat: disk je plný"_s};
            }
            return AccountFile::write(accountsPath(), place(AccountFile::read(accountsPath()).accounts));
        },
        [&outcome](const Result<void>& result, const QString& notice) {
            outcome.result = result;
            outcome.notice = notice;
        });
    // Never an answer from inside apply().
    if (outcome.result) {
        // An empty Outcome makes each caller's QVERIFY(outcome.result) fail. That is how an answer
        // given synchronously is caught.
        return {};
    }
    (void)QTest::qWaitFor([&outcome] { return outcome.result.has_value(); }, 10000);
    // After 10 s without an answer, result is still empty and the caller's check fails.
    return outcome;
}

void TestLoginChange::moves_data()
{
    QTest::addColumn<LoginMethod>("before");
    QTest::addColumn<Items>("itemsBefore");
    QTest::addColumn<std::optional<Status>>("keyring"); // every call answers this; none: the keyring works
    QTest::addColumn<LoginMethod>("method");
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("signIn");
    QTest::addColumn<QString>("filePassword");
    QTest::addColumn<Items>("itemsAfter");

    // An empty optional: the scripted keyring serves reads, writes and removes from its items.
    const std::optional<Status> works;
    // What a Google sign-in with the grant of moves() leaves in the keyring. The access token is
    // stored after its expiry line: 2030-01-01 08:00 UTC and at.1 give
    // "2030-01-01T08:00:00Z\nat.1".
    const Items signedIn{{key(Keyring::Secret::RefreshToken), u"rt.1"_s},
                         {key(Keyring::Secret::AccessToken), u"2030-01-01T08:00:00Z\nat.1"_s}};

    // Once the password is moved into the keyring, the file keeps an empty password.
    QTest::newRow("the password to the keyring")
        << LoginMethod::Password << Items{} << works << LoginMethod::KeyringPassword << u"heslo-1"_s << false
        << QString() << Items{{key(Keyring::Secret::Password), u"heslo-1"_s}};
    QTest::newRow("a sign-in in place of the password")
        << LoginMethod::Password << Items{} << works << LoginMethod::Google << QString() << true << QString()
        << signedIn;
    // Nothing is given, so the password read from the keyring goes into the file and the keyring
    // item is removed.
    QTest::newRow("back to the file with the keyring's password")
        << LoginMethod::KeyringPassword << Items{{key(Keyring::Secret::Password), u"z klíčenky"_s}} << works
        << LoginMethod::Password << QString() << false << u"z klíčenky"_s << Items{};
    // Every keyring call answers NoKeyring, yet moving back to the file with a given password
    // still succeeds, with no notice.
    QTest::newRow("back to the file with a new password, no keyring at all")
        << LoginMethod::KeyringPassword << Items{} << std::optional(Status::NoKeyring) << LoginMethod::Password
        << u"nové"_s << false << u"nové"_s << Items{};
    QTest::newRow("from a sign-in to the keyring's password")
        << LoginMethod::Google << signedIn << works << LoginMethod::KeyringPassword << u"p4ss"_s << false << QString()
        << Items{{key(Keyring::Secret::Password), u"p4ss"_s}};
    // The old tokens rt.0 and x are replaced by the new ones. Nothing of the earlier sign-in stays
    // beside them.
    QTest::newRow("a sign-in again: the new tokens, nothing else")
        << LoginMethod::Google
        << Items{{key(Keyring::Secret::RefreshToken), u"rt.0"_s}, {key(Keyring::Secret::AccessToken), u"x"_s}} << works
        << LoginMethod::Google << QString() << true << QString() << signedIn;
}

void TestLoginChange::moves()
{
    QFETCH(LoginMethod, before);
    QFETCH(Items, itemsBefore);
    QFETCH(std::optional<Status>, keyring);
    QFETCH(LoginMethod, method);
    QFETCH(QString, given);
    QFETCH(bool, signIn);
    QFETCH(QString, filePassword);
    QFETCH(Items, itemsAfter);

    // The starting method is synced to disk, so the check at the end reads the settings as the
    // change left them.
    LoginMethods(m_ini->settings()).set(SERVER, USER, before);
    QVERIFY_OK(m_ini->sync());
    m_keyring->items = itemsBefore;
    // One status scripts all three kinds of call at once.
    m_keyring->reads = m_keyring->writes = m_keyring->removes = keyring;
    const TokenGrant grant{u"at.1"_s, u"rt.1"_s, QDateTime(QDate(2030, 1, 1), QTime(8, 0), Qt::UTC)};
    // A grant is passed only for rows that sign in. Its expiry matches the access-token item in
    // signedIn.
    const Outcome outcome = apply({SERVER, USER, method, given, signIn ? std::optional(grant) : std::nullopt});
    QVERIFY(outcome.result);
    QVERIFY_OK(*outcome.result);
    // An empty notice means no copy of a secret was left behind anywhere.
    QCOMPARE(outcome.notice, QString());
    QCOMPARE(password(), filePassword);
    QCOMPARE(m_keyring->items, itemsAfter);
    QCOMPARE(LoginMethods(m_ini->settings()).of(SERVER, USER), method);
    // The other account of the same user elsewhere is not touched.
    QCOMPARE(AccountFile::read(accountsPath()).accounts.value(1).password, u"jine"_s);
    // heslo-1, the first account's password, contains this text. If that password ever landed in
    // the settings file, this check would fail.
    QVERIFY(!testing::readFile(m_ini->filePath()).contains("heslo"));
}

// The keyring refuses the password: the file keeps it, the method stays, in both languages.
void TestLoginChange::keyringRefusesAndNothingChanges()
{
    // Every write answers Locked, so the password cannot reach the keyring.
    m_keyring->writes = Status::Locked;
    const Outcome outcome = apply({SERVER, USER, LoginMethod::KeyringPassword, u"heslo-1"_s, std::nullopt});
    QVERIFY(outcome.result && !outcome.result->ok());
    // Without a translation in effect, the Czech text is expected.
    QCOMPARE(outcome.result->error().text, u"Klíčenka údaje účtu jana@gmail.com nepřijala: klíčenka zůstala zamčená"_s);
    QCOMPARE(password(), u"heslo-1"_s);
    QCOMPARE(LoginMethods(m_ini->settings()).of(SERVER, USER), LoginMethod::Password);
    QVERIFY(m_keyring->items.isEmpty());

    // While english exists, the same refusal is expected in English.
    const English english;
    const Outcome again = apply({SERVER, USER, LoginMethod::KeyringPassword, u"heslo-1"_s, std::nullopt});
    QCOMPARE(again.result->error().text,
             u"The keyring did not take the credentials of account jana@gmail.com: the keyring stayed locked"_s);
}

// The account file cannot be written after the keyring took the password: the keyring gives it back up and the
// method is what it was.
void TestLoginChange::fileNotWrittenUndoes()
{
    // The keyring takes the password, and then the save step fails.
    const Outcome outcome =
        apply({SERVER, USER, LoginMethod::KeyringPassword, u"heslo-1"_s, std::nullopt}, /*saveFails=*/true);
    QVERIFY(outcome.result && !outcome.result->ok());
    QCOMPARE(outcome.result->error().text, u"Soubor ucty.dat nelze zapsat: disk je plný"_s);
    // Polled: the undoing remove is not required to finish before the answer arrives.
    QTRY_VERIFY(m_keyring->items.isEmpty());
    QCOMPARE(LoginMethods(m_ini->settings()).of(SERVER, USER), LoginMethod::Password);
    QCOMPARE(password(), u"heslo-1"_s);
}

void TestLoginChange::copyLeftBehindIsSaid()
{
    LoginMethods(m_ini->settings()).set(SERVER, USER, LoginMethod::KeyringPassword);
    m_keyring->items = {{key(Keyring::Secret::Password), u"stare"_s}};
    // The old keyring copy cannot be removed. The change still succeeds, and the notice asks the
    // user to remove it by hand.
    m_keyring->removes = Status::Locked;
    const Outcome outcome = apply({SERVER, USER, LoginMethod::Password, u"nové"_s, std::nullopt});
    QVERIFY(outcome.result);
    QVERIFY_OK(*outcome.result);
    QCOMPARE(outcome.notice, u"Změna je uložena, ale klíčenka si údaje účtu jana@gmail.com ponechala (klíčenka "
                             u"zůstala zamčená); odstraňte je v ní ručně."_s);
    QCOMPARE(password(), u"nové"_s);
}

// A keyring that never answers (a prompt for its password nobody sees) holds a check for the time-out only, and
// says so in both languages.
void TestLoginChange::keyringTimeOut()
{
    LoginMethods(m_ini->settings()).set(SERVER, USER, LoginMethod::KeyringPassword);
    // The scripted keyring never calls back, so only the 200 ms time-out can end the request. The
    // expected texts name 1 s for this limit.
    m_keyring->silent = true;
    m_credentials->setKeyringTimeout(200);
    const Account account{u"Gmail"_s, SERVER, USER, QString(), u"5"_s, true};
    // Two passes over the same account: first with the Czech texts, then with the English ones.
    for (const bool english : {false, true}) {
        // Emplaced only in the English pass and destroyed at the end of each iteration.
        std::optional<English> translation;
        if (english) {
            translation.emplace();
        }
        std::optional<Result<pop3::Credentials>> answer;
        m_credentials->credentials(account, [&answer](const Result<pop3::Credentials>& r) { answer = r; });
        // 5 s is far beyond the 200 ms time-out, so a request that hangs fails here.
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 5000);
        QVERIFY(!answer->ok());
        QCOMPARE(answer->error().code, ErrorCode::Keyring);
        QCOMPARE(answer->error().text,
                 english
                     ? u"The keyring did not give the credentials: the keyring did not answer within 1 s; it may be "
                       u"waiting to be unlocked by someone who is not there"_s
                     : u"Klíčenka nevydala přihlašovací údaje: klíčenka neodpověděla do 1 s; čeká možná na "
                       u"odemčení, které nikdo nepotvrdil"_s);
    }
}

// A desktop session without a session bus has no keyring: the real store says so at once, where it would
// otherwise start a bus of its own and wait on a prompt.
void TestLoginChange::noSessionBus()
{
#if defined(Q_OS_WIN)
    // The test sets up a missing session bus, which the Windows keyring does not depend on.
    QSKIP("the Credential Manager needs no session bus");
#endif
    // The bus address is empty, while a runtime directory and a display make the session look like
    // a desktop.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "");
    qputenv("XDG_RUNTIME_DIR", m_dir->path().toUtf8());
    qputenv("DISPLAY", ":99");
    Keyring keyring;
    std::optional<Keyring::Answer> answer;
    keyring.read(u"heslo x@y"_s, [&answer](const Keyring::Answer& a) { answer = a; });
    // The answer must not come from inside read().
    QVERIFY(!answer);
    // The 1 s bound is what "at once" means here.
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 1000);
    QCOMPARE(answer->status, Status::NoKeyring);
}

void TestLoginChange::tokenOnlyToItsProvider_data()
{
    QTest::addColumn<LoginMethod>("method");
    QTest::addColumn<QString>("server");
    // The exact error expected when the token must not go to this server.
    QTest::addColumn<QString>("refusal"); // empty: the token is given

    QTest::newRow("Google's own server") << LoginMethod::Google << u"pop3s://pop.gmail.com:995"_s << QString();
    // The host is compared without regard to case, and a URL without a port is accepted.
    QTest::newRow("Google's, in capitals") << LoginMethod::Google << u"pop3s://POP.Gmail.com"_s << QString();
    QTest::newRow("Microsoft's own server")
        << LoginMethod::Microsoft << u"pop3s://outlook.office365.com:995"_s << QString();
    // Begins with Google's host name but is a different host, so a match on the start of the name
    // must not pass.
    QTest::newRow("Google's token to another server")
        << LoginMethod::Google << u"pop3s://pop.gmail.com.example.net"_s
        << u"Účet nelze zkontrolovat: přístupový token od Google smí jen na jeho servery (pop.gmail.com, "
           u"pop.googlemail.com); server účtu je jiný, a tak token nebyl odeslán"_s;
    QTest::newRow("Microsoft's token to Google")
        << LoginMethod::Microsoft << u"pop3s://pop.gmail.com:995"_s
        << u"Účet nelze zkontrolovat: přístupový token od Microsoft smí jen na jeho servery (outlook.office365.com, "
           u"pop-mail.outlook.com); server účtu je jiný, a tak token nebyl odeslán"_s;
}

// Refused before the token is fetched, let alone sent: neither the keyring nor the authorization server is asked.
void TestLoginChange::tokenOnlyToItsProvider()
{
    QFETCH(LoginMethod, method);
    QFETCH(QString, server);
    QFETCH(QString, refusal);

    LoginMethods(m_ini->settings()).set(server, USER, method);
    // The accepted rows never reach the token URL, because the stored access token expires in
    // 2030.
    m_credentials->setProviders([](LoginMethod chosen) {
        OAuthProvider provider = OAuthProvider::preset(chosen);
        provider.clientId = u"id"_s;
        provider.tokenUrl = QUrl(u"http://127.0.0.1:9/token"_s);
        return Result<OAuthProvider>(provider);
    });
    // An unexpired access token, so accepted rows are answered with at.valid without any refresh.
    m_keyring->items = {
        {Keyring::key(Keyring::Secret::AccessToken, server, USER), u"2030-01-01T08:00:00Z\nat.valid"_s}};
    std::optional<Result<pop3::Credentials>> answer;
    m_credentials->credentials({u"Pošta"_s, server, USER, QString(), u"5"_s, true},
                               [&answer](const Result<pop3::Credentials>& r) { answer = r; });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 5000);
    if (refusal.isEmpty()) {
        QVERIFY_OK(*answer);
        QCOMPARE(answer->value().password, u"at.valid"_s);
        return;
    }
    QVERIFY(!answer->ok());
    QCOMPARE(answer->error().text, refusal);
    // Zero keyring calls shows the refusal came before the token was even read.
    QCOMPARE(m_keyring->calls, 0);
}

// posterak-cli lives for one command: a second process finds the access token the first one got, and asks the
// authorization server nothing while it lasts.
void TestLoginChange::accessTokenKeptForTheNextProcess()
{
    LocalAuthServer auth;
    QVERIFY(auth.listen());
    const auto local = [&auth](LoginMethod method) {
        OAuthProvider provider = OAuthProvider::preset(method);
        provider.tokenUrl = auth.tokenUrl();
        provider.clientId = QString::fromLatin1(LocalAuthServer::CLIENT_ID);
        return Result<OAuthProvider>(provider);
    };
    LoginMethods(m_ini->settings()).set(SERVER, USER, LoginMethod::Google);
    // A refresh token the local authorization server will honour for USER.
    m_keyring->items = {{key(Keyring::Secret::RefreshToken), auth.grantFor(USER)}};
    const Account account{u"Gmail"_s, SERVER, USER, QString(), u"5"_s, true};
    QString first;
    for (int run = 0; run < 2; ++run) {
        // Each run is a new AccountCredentials, standing for a new process. The runs share only
        // the settings and the scripted keyring.
        AccountCredentials process(m_ini->settings(), *m_keyring);
        process.setProviders(local);
        std::optional<Result<pop3::Credentials>> answer;
        process.credentials(account, [&answer](const Result<pop3::Credentials>& r) { answer = r; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        QVERIFY_OK(*answer);
        if (run == 0) {
            first = answer->value().password;
            // The keyring write may land after the answer, hence the polling.
            QTRY_VERIFY(m_keyring->items.contains(key(Keyring::Secret::AccessToken)));
        } else {
            QCOMPARE(answer->value().password, first);
        }
    }
    // One refresh for both runs: the second run used the stored access token.
    QCOMPARE(auth.refreshRequests(), 1);
}

// The authorization server rotates the refresh token and the keyring will not take the new one: the check goes on,
// the user is told, and the new token is kept in memory and stored at the next request.
void TestLoginChange::rotatedTokenTheKeyringRefuses()
{
    LocalAuthServer auth;
    QVERIFY(auth.listen());
    auth.setRotateRefreshTokens(true);
    // Each access token is issued already inside the refresh margin, so the second ask must
    // refresh again rather than reuse it. That makes the two refresh requests counted at the end.
    auth.setAccessTokenLifetime(AccountCredentials::REFRESH_MARGIN_S - 60);
    m_credentials->setProviders([&auth](LoginMethod method) {
        OAuthProvider provider = OAuthProvider::preset(method);
        provider.tokenUrl = auth.tokenUrl();
        provider.clientId = QString::fromLatin1(LocalAuthServer::CLIENT_ID);
        return Result<OAuthProvider>(provider);
    });
    LoginMethods(m_ini->settings()).set(SERVER, USER, LoginMethod::Google);
    const QString old = auth.grantFor(USER);
    m_keyring->items = {{key(Keyring::Secret::RefreshToken), old}};
    // The rotated refresh token cannot be stored, while the check itself goes on.
    m_keyring->writes = Status::Locked;
    const Account account{u"Gmail"_s, SERVER, USER, QString(), u"5"_s, true};
    const auto ask = [&] {
        std::optional<Result<pop3::Credentials>> answer;
        m_credentials->credentials(account, [&answer](const Result<pop3::Credentials>& r) { answer = r; });
        (void)QTest::qWaitFor([&answer] { return answer.has_value(); }, 10000);
        return answer;
    };
    const auto first = ask();
    QVERIFY(first);
    QVERIFY_OK(*first);
    QCOMPARE(first->value().notice, u"Klíčenka nepřijala obnovený přihlašovací token (klíčenka zůstala zamčená); po "
                                    u"ukončení programu se bude nutné přihlásit znovu."_s);
    // The keyring still holds the refresh token the server has since replaced.
    QCOMPARE(m_keyring->items.value(key(Keyring::Secret::RefreshToken)), old);

    // The old token no longer works; the one in memory does, and the keyring takes it now.
    m_keyring->writes.reset();
    const auto second = ask();
    QVERIFY(second);
    QVERIFY_OK(*second);
    QCOMPARE(second->value().notice, QString());
    QVERIFY(m_keyring->items.value(key(Keyring::Secret::RefreshToken)) != old);
    QCOMPARE(auth.refreshRequests(), 2);
}

namespace {

// The browser's side of the redirect, by hand: the authorization server's answer is the query given.
struct RawBrowser
{
    QTcpSocket socket;

    // Reads redirect_uri and state from the authorization URL. Then it connects to the redirect's
    // port on localhost and sends a bare GET carrying the given answer and the same state. It
    // returns whether the request was sent.
    bool comeBack(const QUrl& authorization, const QString& answer)
    {
        const QUrlQuery query(authorization);
        const QUrl redirect(query.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
        socket.connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
        if (!socket.waitForConnected(5000)) {
            return false;
        }
        const QString state = query.queryItemValue(u"state"_s, QUrl::FullyDecoded);
        // The state is percent-encoded so that its characters cannot break the query. The request
        // has no headers beyond the request line.
        socket.write("GET /?" + answer.toUtf8() + "&state=" + QUrl::toPercentEncoding(state) + " HTTP/1.1\r\n\r\n");
        return socket.waitForBytesWritten(5000);
    }
};

// Google's preset, with the authorization and token endpoints and the client id all pointing at
// the local server.
OAuthProvider localProvider(const LocalAuthServer& auth)
{
    OAuthProvider provider = OAuthProvider::preset(LoginMethod::Google);
    provider.authorizationUrl = auth.authorizationUrl();
    provider.tokenUrl = auth.tokenUrl();
    provider.clientId = QString::fromLatin1(LocalAuthServer::CLIENT_ID);
    return provider;
}

} // namespace

// how selects the failure. "timeout": the browser never returns. "error=…": a raw browser brings
// that error back. "refuse": the server refuses the code. "huge": the server pads its token
// answer.
void TestLoginChange::signInErrors_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("english");

    QTest::newRow("the browser never comes back")
        << u"timeout"_s
        << u"Přihlášení se nepodařilo: prohlížeč se do 1 minut nevrátil s přihlášením; zkuste to znovu"_s
        << u"The sign-in failed: the browser did not come back with a sign-in within 1 minutes; try again"_s;
    QTest::newRow("the user says no")
        << u"error=access_denied"_s
        << u"Přihlášení se nepodařilo: přihlášení v prohlížeči bylo odmítnuto (access_denied)"_s
        << u"The sign-in failed: the sign-in in the browser was refused (access_denied)"_s;
    QTest::newRow("the provider's page fails")
        << u"error=server_error"_s << u"Přihlášení se nepodařilo: přihlašovací stránka vrátila chybu (server_error)"_s
        << u"The sign-in failed: the sign-in page answered with an error (server_error)"_s;
    // Not a withdrawn grant: nothing was granted yet.
    QTest::newRow("the code is refused")
        << u"refuse"_s
        << u"Přihlášení se nepodařilo: přihlašovací server nepřijal kód, který přinesl prohlížeč (invalid_grant)"_s
        << u"The sign-in failed: the sign-in server did not accept the code the browser brought (invalid_grant)"_s;
    // The 2 MiB padding makes the token endpoint's answer longer than the sign-in accepts.
    QTest::newRow("the token endpoint answers without end")
        << u"huge"_s << u"Přihlášení se nepodařilo: přihlašovací server odpověděl chybou (odpověď je příliš dlouhá)"_s
        << u"The sign-in failed: the sign-in server answered with an error (the answer is too long)"_s;
}

// Every way a sign-in ends without tokens says what happened, in both languages.
void TestLoginChange::signInErrors()
{
    QFETCH(QString, how);
    QFETCH(QString, said);
    QFETCH(QString, english);

    LocalAuthServer auth;
    QVERIFY(auth.listen());
    auth.setUser(USER);
    // Only the "refuse" and "huge" rows change the server's behaviour. The other rows fail before
    // the token endpoint.
    auth.setRefuseCodes(how == "refuse"_L1);
    auth.setPadding(how == "huge"_L1 ? 2 * 1024 * 1024 : 0);
    for (const bool inEnglish : {false, true}) {
        std::optional<English> translation;
        if (inEnglish) {
            translation.emplace();
        }
        OAuthSignIn signIn;
        if (how == "timeout"_L1) {
            // The browser callback claims success but visits nothing, so only the 300 ms limit
            // ends the sign-in. The expected texts name 1 minutes.
            signIn.setTimeout(300);
            signIn.setBrowser([](const QUrl&) { return true; });
        } else if (how.startsWith("error="_L1)) {
            // Shared, so the RawBrowser lives as long as the callback copy held by signIn.
            auto browser = std::make_shared<RawBrowser>();
            signIn.setBrowser([browser, how](const QUrl& url) { return browser->comeBack(url, how); });
        } else {
            // The local authorization server signs the user in and sends the browser back with a code.
            auto network = std::make_shared<QNetworkAccessManager>();
            // Loads the authorization URL and follows the server's redirect back to the sign-in's
            // own listener, as a browser would. NoLessSafeRedirectPolicy refuses a redirect from
            // HTTPS to HTTP.
            signIn.setBrowser([network](const QUrl& url) {
                QNetworkRequest request(url);
                request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                     QNetworkRequest::NoLessSafeRedirectPolicy);
                QNetworkReply* reply = network->get(request);
                // The reply is deleted once it finishes, because nobody else holds it.
                QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
                return true;
            });
        }
        std::optional<Result<TokenGrant>> finished;
        // finished is captured by reference. signIn is destroyed at the end of each pass, so it
        // cannot signal into a later pass.
        connect(&signIn, &OAuthSignIn::finished, this, [&finished](const Result<TokenGrant>& r) { finished = r; });
        signIn.start(localProvider(auth), USER);
        // A generous bound covering the network round trips of the "refuse" and "huge" rows.
        QTRY_VERIFY_WITH_TIMEOUT(finished.has_value(), 30000);
        QVERIFY(!finished->ok());
        QCOMPARE(finished->error().code, ErrorCode::SignInFailed);
        QCOMPARE(finished->error().text, inEnglish ? english : said);
    }
}

// The browser has the page that tells the user the sign-in failed before anyone hears of the end, so that
// posterak-cli, which exits then, does not leave the browser waiting.
void TestLoginChange::browserGetsItsPageFirst()
{
    RawBrowser browser;
    OAuthSignIn signIn;
    signIn.setBrowser([&browser](const QUrl& url) { return browser.comeBack(url, u"error=access_denied"_s); });
    bool finished = false;
    // Only that the sign-in ended is recorded; the error text is signInErrors' concern.
    connect(&signIn, &OAuthSignIn::finished, this, [&finished] { finished = true; });
    LocalAuthServer auth;
    QVERIFY(auth.listen());
    signIn.start(localProvider(auth), USER);
    QTRY_VERIFY(finished);
    // No more events for the sign-in: what the browser can read now was sent before the end.
    QByteArray page = browser.socket.readAll();
    // Keeps reading until the closing tag. It waits at most 2 s for each further chunk, so a page
    // cut short ends the loop.
    while (!page.contains("</html>") && browser.socket.waitForReadyRead(2000)) {
        page += browser.socket.readAll();
    }
    // The page is in Czech, and the bytes received are printed if the check fails.
    QVERIFY2(page.contains("Přihlášení se nepodařilo. Okno můžete zavřít."), page.constData());
}

// Creates a QCoreApplication, with no GUI, and runs every test slot of TestLoginChange.
QTEST_GUILESS_MAIN(TestLoginChange)
#include "tst_loginchange.moc"
