// The keyring against a real Secret Service: gnome-keyring-daemon on a private session bus
// (tests/support/keyring-session.sh), and a desktop without any (noKeyring, run with no bus at all).
#include "LocalAuthServer.h"
#include "base/accounts/AccountFile.h"
#include "base/auth/CredentialsProvider.h"
#include "base/auth/Keyring.h"
#include "base/pop3/SessionError.h"
#include "base/settings/IniSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak;
using Status = Keyring::Answer::Status;
using posterak::testing::LocalAuthServer;

namespace {

Keyring::Answer wait(const std::function<void(Keyring::Done)>& call)
{
    std::optional<Keyring::Answer> answer;
    call([&answer](const Keyring::Answer& a) { answer = a; });
    (void)QTest::qWaitFor([&answer] { return answer.has_value(); }, 20000);
    return answer.value_or(Keyring::Answer{Status::Failed, {}, u"no answer"_s});
}

Result<pop3::Credentials> credentialsOf(CredentialsProvider& provider, const Account& account)
{
    std::optional<Result<pop3::Credentials>> result;
    provider.credentials(account, [&result](const Result<pop3::Credentials>& r) { result = r; });
    (void)QTest::qWaitFor([&result] { return result.has_value(); }, 20000);
    return result.value_or(Result<pop3::Credentials>(Error{ErrorCode::Timeout, u"no answer"_s}));
}

bool run(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// gnome-keyring-daemon anew, its keyrings read back from disk and unlocked with the test password.
bool restartUnlocked()
{
    return run(u"gnome-keyring-daemon"_s, {u"--replace"_s, u"--unlock"_s, u"--components=secrets"_s},
               qgetenv("POSTERAK_KEYRING_PASSWORD")) &&
           QTest::qWaitFor(
               [] {
                   return run(u"busctl"_s, {u"--user"_s, u"status"_s, u"org.freedesktop.secrets"_s});
               },
               5000);
}

bool lockKeyring()
{
    return run(u"busctl"_s, {u"--user"_s, u"call"_s, u"org.freedesktop.secrets"_s, u"/org/freedesktop/secrets"_s,
                             u"org.freedesktop.Secret.Service"_s, u"Lock"_s, u"ao"_s, u"1"_s,
                             u"/org/freedesktop/secrets/collection/login"_s});
}

const Account ACCOUNT{u"Práce"_s, u"pop3s://mail.example.cz"_s, u"jan"_s, QString(), u"5"_s, true};

} // namespace

class TestKeyring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storeAndReadBack();
    void cliMovesThePassword();
    void cliWithoutSessionBus();
    void accessToken_data();
    void accessToken();
    // The keyring stays locked until the daemon's restart, which ends the Secret Service session this process holds.
    void lockedKeyring();
    void readAfterRestart();
    void readBack();
    void noKeyring();

private:
    QTemporaryDir m_dir;
};

void TestKeyring::storeAndReadBack()
{
    if (qEnvironmentVariableIsEmpty("POSTERAK_KEYRING_PASSWORD")) {
        QSKIP("needs tests/support/keyring-session.sh");
    }
    Keyring keyring;
    const QString key = Keyring::key(Keyring::Secret::Password, ACCOUNT.server, ACCOUNT.user);
    QCOMPARE(wait([&](Keyring::Done done) { keyring.write(key, u"žluťoučké heslo"_s, done); }).status, Status::Ok);
    const Keyring::Answer read = wait([&](Keyring::Done done) { keyring.read(key, done); });
    QCOMPARE(read.status, Status::Ok);
    QCOMPARE(read.secret, u"žluťoučké heslo"_s);
    const QString other = Keyring::key(Keyring::Secret::RefreshToken, ACCOUNT.server, ACCOUNT.user);
    QCOMPARE(wait([&](Keyring::Done done) { keyring.read(other, done); }).status, Status::NotFound);

    // An account whose password is in the keyring: its ucty.dat line stays empty, the method is in the ini file.
    QSettings ini(m_dir.filePath(u"posterak.ini"_s), QSettings::IniFormat);
    AccountCredentials provider(ini, keyring);
    QCOMPARE(
        wait([&](Keyring::Done done) { provider.storePassword(ACCOUNT.server, ACCOUNT.user, u"p4ss"_s, done); }).status,
        Status::Ok);
    LoginMethods(ini).set(ACCOUNT.server, ACCOUNT.user, LoginMethod::KeyringPassword);
    const Result<pop3::Credentials> credentials = credentialsOf(provider, ACCOUNT);
    QVERIFY(credentials.ok());
    QCOMPARE(credentials.value().password, u"p4ss"_s);
    ini.sync();
    QFile file(ini.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("p4ss"));
}

// Locked, the keyring is the desktop's to unlock (it asks the user; here no one answers): the request gets an
// error of the keyring, so no login is tried with an empty password.
void TestKeyring::lockedKeyring()
{
    if (qEnvironmentVariableIsEmpty("POSTERAK_KEYRING_PASSWORD")) {
        QSKIP("needs tests/support/keyring-session.sh");
    }
    Keyring keyring;
    QSettings ini(m_dir.filePath(u"posterak.ini"_s), QSettings::IniFormat);
    AccountCredentials provider(ini, keyring);
    QVERIFY(lockKeyring());
    const Result<pop3::Credentials> locked = credentialsOf(provider, ACCOUNT);
    QVERIFY(!locked.ok());
    QCOMPARE(locked.error().fault, pop3::Fault::Keyring);
    QVERIFY2(locked.error().text.contains(u"zamčená"_s), qPrintable(locked.error().text));
}

// The keyring daemon and the program both start anew: the password stored before is read back, and a keyring
// unlocked again gives it.
void TestKeyring::readAfterRestart()
{
    if (qEnvironmentVariableIsEmpty("POSTERAK_KEYRING_PASSWORD")) {
        QSKIP("needs tests/support/keyring-session.sh");
    }
    QVERIFY(restartUnlocked());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"POSTERAK_KEYRING_READ_BACK"_s, m_dir.filePath(u"posterak.ini"_s));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QCoreApplication::applicationFilePath(), {u"readBack"_s});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 0);
}

// The program started anew by readAfterRestart.
void TestKeyring::readBack()
{
    const QString iniPath = qEnvironmentVariable("POSTERAK_KEYRING_READ_BACK");
    if (iniPath.isEmpty()) {
        QSKIP("run by readAfterRestart");
    }
    Keyring keyring;
    QSettings ini(iniPath, QSettings::IniFormat);
    AccountCredentials provider(ini, keyring);
    const Result<pop3::Credentials> credentials = credentialsOf(provider, ACCOUNT);
    QVERIFY2(credentials.ok(), qPrintable(credentials.ok() ? QString() : credentials.error().text));
    QCOMPARE(credentials.value().password, u"p4ss"_s);
}

void TestKeyring::accessToken_data()
{
    QTest::addColumn<int>("lifetime"); // of the access tokens, in seconds
    QTest::addColumn<bool>("revoke");  // the user withdraws the grant before the second check
    QTest::addColumn<int>("refreshes");
    QTest::addColumn<bool>("sameToken");
    constexpr int margin = AccountCredentials::REFRESH_MARGIN_S;
    QTest::newRow("kept while it lasts") << 3600 << false << 1 << true;
    QTest::newRow("refreshed before it expires") << margin - 60 << false << 2 << false;
    QTest::newRow("grant withdrawn") << margin - 60 << true << 2 << false;
}

// An OAuth2 account: its refresh token in the keyring, the access token from the authorization server when the
// one in memory is about to expire; two checks at once share one refresh.
void TestKeyring::accessToken()
{
    if (qEnvironmentVariableIsEmpty("POSTERAK_KEYRING_PASSWORD")) {
        QSKIP("needs tests/support/keyring-session.sh");
    }
    QFETCH(int, lifetime);
    QFETCH(bool, revoke);
    QFETCH(int, refreshes);
    QFETCH(bool, sameToken);

    LocalAuthServer auth;
    QVERIFY(auth.listen());
    auth.setAccessTokenLifetime(lifetime);
    const Account account{u"Gmail"_s, u"pop3s://pop.gmail.com"_s, u"novak"_s, QString(), u"5"_s, true};
    Keyring keyring;
    QSettings ini(m_dir.filePath(u"token.ini"_s), QSettings::IniFormat);
    AccountCredentials provider(ini, keyring);
    provider.setProviders([&auth](LoginMethod method) {
        OAuthProvider local = OAuthProvider::preset(method);
        local.authorizationUrl = auth.authorizationUrl();
        local.tokenUrl = auth.tokenUrl();
        local.clientId = QString::fromLatin1(LocalAuthServer::CLIENT_ID);
        return Result<OAuthProvider>(local);
    });
    // Signed in earlier: the access token of then has run out.
    const TokenGrant earlier{u"at.old"_s, auth.grantFor(account.user), QDateTime::currentDateTimeUtc()};
    QCOMPARE(
        wait([&](Keyring::Done done) { provider.storeSignIn(account.server, account.user, earlier, done); }).status,
        Status::Ok);
    LoginMethods(ini).set(account.server, account.user, LoginMethod::Google);

    std::optional<Result<pop3::Credentials>> first;
    std::optional<Result<pop3::Credentials>> second;
    provider.credentials(account, [&first](const Result<pop3::Credentials>& r) { first = r; });
    provider.credentials(account, [&second](const Result<pop3::Credentials>& r) { second = r; });
    QVERIFY(QTest::qWaitFor([&] { return first && second; }, 20000));
    QVERIFY(first->ok() && second->ok());
    QCOMPARE(first->value().method, pop3::AuthMethod::OAuth2);
    QVERIFY(first->value().password != earlier.accessToken);
    QCOMPARE(second->value().password, first->value().password);
    QCOMPARE(auth.refreshRequests(), 1);

    if (revoke) {
        auth.revokeAll();
    }
    const Result<pop3::Credentials> later = credentialsOf(provider, account);
    QCOMPARE(auth.refreshRequests(), refreshes);
    if (revoke) {
        QVERIFY(!later.ok());
        QCOMPARE(later.error().code, pop3::ErrorCode::SignIn);
        QCOMPARE(later.error().fault, pop3::Fault::GrantRevoked);
        return;
    }
    QVERIFY(later.ok());
    QCOMPARE(later.value().password == first->value().password, sameToken);
    ini.sync();
    QFile file(ini.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains(later.value().password.left(20).toUtf8()));
}

// No Secret Service at all: the account falls back to the password of ucty.dat, and saving says why not.
void TestKeyring::noKeyring()
{
    if (!qEnvironmentVariableIsEmpty("POSTERAK_KEYRING_PASSWORD")) {
        QSKIP("runs without a session bus");
    }
    Keyring keyring;
    QCOMPARE(wait([&](Keyring::Done done) { keyring.write(u"k"_s, u"s"_s, done); }).status, Status::NoKeyring);
    QSettings ini(m_dir.filePath(u"posterak.ini"_s), QSettings::IniFormat);
    LoginMethods(ini).set(ACCOUNT.server, ACCOUNT.user, LoginMethod::KeyringPassword);
    AccountCredentials provider(ini, keyring);
    Account account = ACCOUNT;
    account.password = u"z ucty.dat"_s;
    const Result<pop3::Credentials> credentials = credentialsOf(provider, account);
    QVERIFY(credentials.ok());
    QCOMPARE(credentials.value().password, u"z ucty.dat"_s);
}

namespace {

struct CliRun
{
    int exitCode = -1;
    QString output;
    QString errors;
    qint64 ms = 0;
};

CliRun cli(const QString& dataDir, const QStringList& arguments, const QByteArray& input,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    QProcessEnvironment withData = environment;
    withData.insert(u"POSTERAK_DATA_DIR"_s, dataDir);
    // The words compared are Czech, whatever the machine's language.
    if (!withData.contains(u"POSTERAK_LANG"_s)) {
        withData.insert(u"POSTERAK_LANG"_s, u"cs"_s);
    }
    process.setProcessEnvironment(withData);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(POSTERAK_CLI), arguments);
    process.write(input);
    process.closeWriteChannel();
    CliRun run;
    if (!process.waitForFinished(60000)) {
        return run;
    }
    run.ms = clock.elapsed();
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

// posterak-cli moves the password of ucty.dat to the keyring, leaving an empty line, and back again, leaving the
// keyring without it.
void TestKeyring::cliMovesThePassword()
{
    if (qEnvironmentVariableIsEmpty("POSTERAK_KEYRING_PASSWORD")) {
        QSKIP("needs tests/support/keyring-session.sh");
    }
    QTemporaryDir data;
    // Not the account whose password storeAndReadBack left for readBack.
    Account account = ACCOUNT;
    account.user = u"jan.cli"_s;
    account.password = u"tajné heslo"_s;
    QVERIFY(AccountFile::write(data.filePath(u"ucty.dat"_s), {account}).ok());
    const QString key = Keyring::key(Keyring::Secret::Password, account.server, account.user);
    Keyring keyring;

    const CliRun moved =
        cli(data.path(), {u"login"_s, u"--account"_s, account.name, u"--method"_s, u"klicenka"_s}, "\n");
    QCOMPARE(moved.exitCode, 0);
    QCOMPARE(moved.output, u"Login method of Práce: Heslo v klíčence\n"_s);
    QCOMPARE(AccountFile::read(data.filePath(u"ucty.dat"_s)).accounts.value(0).password, QString());
    const Keyring::Answer inKeyring = wait([&](Keyring::Done done) { keyring.read(key, done); });
    QVERIFY2(inKeyring.status == Status::Ok, qPrintable(inKeyring.detail));
    QCOMPARE(inKeyring.secret, u"tajné heslo"_s);
    QCOMPARE(LoginMethods(IniSettings(data.path()).settings()).of(account.server, account.user),
             LoginMethod::KeyringPassword);

    const CliRun back = cli(data.path(), {u"login"_s, u"--account"_s, account.name, u"--method"_s, u"heslo"_s}, "\n");
    QCOMPARE(back.exitCode, 0);
    QCOMPARE(AccountFile::read(data.filePath(u"ucty.dat"_s)).accounts.value(0).password, u"tajné heslo"_s);
    QCOMPARE(wait([&](Keyring::Done done) { keyring.read(key, done); }).status, Status::NotFound);
}

// No session bus, but a display (ssh with X forwarding, a console under a desktop): the keyring is not waited for
// on a prompt no one sees; moving to it fails at once with a sentence, and going back to ucty.dat needs none.
void TestKeyring::cliWithoutSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("POSTERAK_KEYRING_PASSWORD")) {
        QSKIP("runs without a session bus");
    }
    QTemporaryDir data;
    QTemporaryDir runtime;
    QVERIFY(AccountFile::write(data.filePath(u"ucty.dat"_s), {ACCOUNT}).ok());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    environment.insert(u"DISPLAY"_s, u":0"_s);
    const CliRun moved = cli(data.path(), {u"login"_s, u"--account"_s, ACCOUNT.name, u"--method"_s, u"klicenka"_s},
                             "heslo\n", environment);
    QCOMPARE(moved.exitCode, 1);
    QCOMPARE(moved.errors, u"posterak-cli: Klíčenka údaje účtu jan nepřijala: klíčenka není k dispozici\n"_s);
    QVERIFY2(moved.ms < 10000, qPrintable(QString::number(moved.ms)));

    environment.insert(u"POSTERAK_LANG"_s, u"en"_s);
    const CliRun english = cli(data.path(), {u"login"_s, u"--account"_s, ACCOUNT.name, u"--method"_s, u"klicenka"_s},
                               "heslo\n", environment);
    QCOMPARE(english.errors,
             u"posterak-cli: The keyring did not take the credentials of account jan: no keyring is available\n"_s);

    const CliRun back =
        cli(data.path(), {u"login"_s, u"--account"_s, ACCOUNT.name, u"--method"_s, u"heslo"_s}, "nové\n", environment);
    QCOMPARE(back.exitCode, 0);
    QCOMPARE(back.errors, QString());
    QCOMPARE(AccountFile::read(data.filePath(u"ucty.dat"_s)).accounts.value(0).password, u"nové"_s);
}

QTEST_GUILESS_MAIN(TestKeyring)
#include "tst_keyring.moc"
