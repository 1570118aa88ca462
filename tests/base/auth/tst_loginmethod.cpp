// The login methods of accounts in posterak.ini and the editor's rules around them.
#include "base/auth/LoginMethod.h"
#include "base/auth/OAuthProvider.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak;

// Each slot runs as a Qt Test case. All cases share the one temporary directory in m_dir for the
// whole run, so their ini files stay apart only by file name.
class TestLoginMethod : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void storedPerServerAndUser();
    void hint_data();
    void hint();
    void suggestedServers_data();
    void suggestedServers();
    void clientIdFromIni();

private:
    QTemporaryDir m_dir;
};

// Keyed by server and user: two accounts with one user name on two servers keep their own methods, and the
// file reads back after a restart.
void TestLoginMethod::storedPerServerAndUser()
{
    // The inner braces destroy the first QSettings before the second opens the same path, so the
    // reads below come from the file written to disk.
    const QString path = m_dir.filePath(u"methods.ini"_s);
    {
        QSettings ini(path, QSettings::IniFormat);
        LoginMethods methods(ini);
        methods.set(u"pop3s://pop.gmail.com:995"_s, u"jan"_s, LoginMethod::Google);
        methods.set(u"pop3.seznam.cz"_s, u"jan"_s, LoginMethod::KeyringPassword);
        methods.set(u"pop3.example.cz"_s, u"eva"_s, LoginMethod::Microsoft);
        // Setting eva's pair twice keeps only the last value, Password.
        methods.set(u"pop3.example.cz"_s, u"eva"_s, LoginMethod::Password);
    }
    QSettings ini(path, QSettings::IniFormat);
    const LoginMethods methods(ini);
    QCOMPARE(methods.of(u"pop3s://pop.gmail.com:995"_s, u"jan"_s), LoginMethod::Google);
    QCOMPARE(methods.of(u"pop3.seznam.cz"_s, u"jan"_s), LoginMethod::KeyringPassword);
    QCOMPARE(methods.of(u"pop3.example.cz"_s, u"eva"_s), LoginMethod::Password);
    // A server and user pair that was never set reads as Password.
    QCOMPARE(methods.of(u"pop3s://pop.gmail.com:995"_s, u"eva"_s), LoginMethod::Password);
    // Back to the password of ucty.dat leaves no entry behind.
    QCOMPARE(ini.value(u"LoginMethods/size"_s).toInt(), 2);
    // Every method's key must map back to the same method. An unknown key such as gmail yields no
    // method.
    for (const LoginMethod method : allMethods()) {
        QCOMPARE(methodFromKey(methodKey(method)), method);
    }
    QCOMPARE(methodFromKey(u"gmail"_s), std::nullopt);
}

void TestLoginMethod::hint_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<LoginMethod>("method");
    QTest::addColumn<QString>("saying"); // empty: no hint

    QTest::newRow("Gmail, password") << u"pop3s://pop.gmail.com:995"_s << LoginMethod::Password << u"Gmail"_s;
    // The host is recognised as Gmail even in upper case and without a scheme. With the keyring
    // method, the hint must contain heslo aplikace.
    QTest::newRow("Gmail upper case, keyring")
        << u"POP.GMAIL.COM:995"_s << LoginMethod::KeyringPassword << u"heslo aplikace"_s;
    // Signing in with Google gets no hint at all.
    QTest::newRow("Gmail, signed in with Google") << u"pop.gmail.com"_s << LoginMethod::Google << QString();
    QTest::newRow("Seznam") << u"pop3.seznam.cz"_s << LoginMethod::Password << u"Seznam.cz"_s;
    QTest::newRow("other server") << u"pop3.example.cz"_s << LoginMethod::Password << QString();
    // An address without a host gives no hint.
    QTest::newRow("not a server") << u"pop3://"_s << LoginMethod::Password << QString();
}

void TestLoginMethod::hint()
{
    QFETCH(QString, server);
    QFETCH(LoginMethod, method);
    QFETCH(QString, saying);
    const QString hint = applicationPasswordHint(server, method);
    // QString::contains of an empty string is true, so the containment check alone would pass the
    // no-hint rows. This equality makes an empty saying demand an empty hint.
    QCOMPARE(hint.isEmpty(), saying.isEmpty());
    QVERIFY(hint.contains(saying));
}

void TestLoginMethod::suggestedServers_data()
{
    QTest::addColumn<LoginMethod>("method");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("suggested");

    // The bare pop3. left in the editor is replaced by the provider's own address, as is an empty
    // server.
    QTest::newRow("Google on the editor's pop3.")
        << LoginMethod::Google << u"pop3."_s << u"pop3s://pop.gmail.com:995"_s;
    QTest::newRow("Microsoft on nothing")
        << LoginMethod::Microsoft << QString() << u"pop3s://outlook.office365.com:995"_s;
    // A server the user typed is kept even for an OAuth method.
    QTest::newRow("the user's own server stays")
        << LoginMethod::Microsoft << u"pop3s://mail.firma.cz"_s << u"pop3s://mail.firma.cz"_s;
    // Methods without a provider return the current text unchanged.
    QTest::newRow("password methods change nothing") << LoginMethod::KeyringPassword << u"pop3."_s << u"pop3."_s;
}

void TestLoginMethod::suggestedServers()
{
    QFETCH(LoginMethod, method);
    QFETCH(QString, current);
    QFETCH(QString, suggested);
    QCOMPARE(suggestedServer(method, current), suggested);
}

// The registration comes from posterak.ini when the build gave none; without any, the user is told.
void TestLoginMethod::clientIdFromIni()
{
    QSettings ini(m_dir.filePath(u"oauth.ini"_s), QSettings::IniFormat);
    // With no client id in the build or in the ini, forMethod fails with NoClientId. A build
    // carrying an id cannot reach that path, so the case is skipped there.
    const Result<OAuthProvider> none = OAuthProvider::forMethod(LoginMethod::Microsoft, ini);
    if (none.ok()) {
        QSKIP("this build carries a Microsoft client id");
    }
    QCOMPARE(none.error().fault, pop3::Fault::NoClientId);
    // The stored id has spaces around it, which must be trimmed.
    ini.setValue(u"OAuth/MicrosoftClientId"_s, u"  11111111-2222-3333-4444-555555555555 "_s);
    const Result<OAuthProvider> configured = OAuthProvider::forMethod(LoginMethod::Microsoft, ini);
    QVERIFY(configured.ok());
    QCOMPARE(configured.value().clientId, u"11111111-2222-3333-4444-555555555555"_s);
    QCOMPARE(configured.value().scope, u"https://outlook.office.com/POP.AccessAsUser.All offline_access"_s);
    QCOMPARE(configured.value().pop3Server, u"pop3s://outlook.office365.com:995"_s);
    QVERIFY(configured.value().clientSecret.isEmpty());
    // Password has no OAuth provider, so forMethod fails for it even with the ini filled in.
    QVERIFY(!OAuthProvider::forMethod(LoginMethod::Password, ini).ok());
}

// The cases need no QCoreApplication, so the appless main suffices.
QTEST_APPLESS_MAIN(TestLoginMethod)
#include "tst_loginmethod.moc"
