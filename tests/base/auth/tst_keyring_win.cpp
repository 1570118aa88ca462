// The keyring's Windows side against the Credential Manager (under Wine in the test stage): what it stores comes
// back whole, a secret longer than one credential holds (512 bytes) is kept in parts, and a shorter one written
// over it leaves none of the old parts behind.
#include "base/auth/Keyring.h"

#include <QTest>
// windows.h first: the headers of its API need its types.
// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

using namespace Qt::StringLiterals;
using namespace posterak;
using Status = Keyring::Answer::Status;

namespace {

Keyring::Answer wait(const std::function<void(Keyring::Done)>& call)
{
    std::optional<Keyring::Answer> answer;
    call([&answer](const Keyring::Answer& a) { answer = a; });
    (void)QTest::qWaitFor([&answer] { return answer.has_value(); }, 5000);
    return answer.value_or(Keyring::Answer{Status::Failed, {}, u"no answer"_s});
}

// Whether the Credential Manager holds a generic credential of that exact name.
bool credentialExists(const QString& target)
{
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.toStdWString().c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        return false;
    }
    CredFree(credential);
    return true;
}

} // namespace

class TestKeyringWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storeAndReadBack_data();
    void storeAndReadBack();
    void shorterSecretLeavesNoParts();
    void missingAndRemoved();
};

void TestKeyringWindows::storeAndReadBack_data()
{
    QTest::addColumn<QString>("secret");
    QTest::newRow("Czech password") << u"Žluťoučký kůň 2024!"_s;
    QTest::newRow("exactly five full parts") << QString(2560, u'a');
    // Longer than any refresh token Microsoft or Google hands out, in parts of 512 bytes, a letter cut between two.
    QTest::newRow("twenty-four parts") << QString(6000, u'ř');
}

void TestKeyringWindows::storeAndReadBack()
{
    QFETCH(QString, secret);
    Keyring keyring;
    const QString key =
        Keyring::key(Keyring::Secret::RefreshToken, u"pop3s://outlook.office365.com:995"_s, u"jan@example.cz"_s);
    const Keyring::Answer written = wait([&](Keyring::Done done) { keyring.write(key, secret, done); });
    QVERIFY2(written.status == Status::Ok, qPrintable(written.detail));
    QVERIFY(
        credentialExists(u"cz.posterak.Posterak/obnovovaci-token jan@example.cz@pop3s://outlook.office365.com:995"_s));
    const Keyring::Answer read = wait([&](Keyring::Done done) { keyring.read(key, done); });
    QCOMPARE(read.status, Status::Ok);
    QCOMPARE(read.secret, secret);
    QCOMPARE(wait([&](Keyring::Done done) { keyring.remove(key, done); }).status, Status::Ok);
}

void TestKeyringWindows::shorterSecretLeavesNoParts()
{
    Keyring keyring;
    const QString key = Keyring::key(Keyring::Secret::Password, u"pop3.example.cz"_s, u"jan"_s);
    QCOMPARE(wait([&](Keyring::Done done) { keyring.write(key, QString(6000, u'x'), done); }).status, Status::Ok);
    QVERIFY(credentialExists(u"cz.posterak.Posterak/heslo jan@pop3.example.cz#3"_s));
    QCOMPARE(wait([&](Keyring::Done done) { keyring.write(key, u"krátké"_s, done); }).status, Status::Ok);
    QVERIFY(!credentialExists(u"cz.posterak.Posterak/heslo jan@pop3.example.cz#2"_s));
    QVERIFY(!credentialExists(u"cz.posterak.Posterak/heslo jan@pop3.example.cz#3"_s));
    QCOMPARE(wait([&](Keyring::Done done) { keyring.read(key, done); }).secret, u"krátké"_s);
    QCOMPARE(wait([&](Keyring::Done done) { keyring.remove(key, done); }).status, Status::Ok);
}

void TestKeyringWindows::missingAndRemoved()
{
    Keyring keyring;
    const QString key = Keyring::key(Keyring::Secret::Password, u"pop3.example.cz"_s, u"nikdo"_s);
    QCOMPARE(wait([&](Keyring::Done done) { keyring.read(key, done); }).status, Status::NotFound);
    // Gone already is as good as removed.
    QCOMPARE(wait([&](Keyring::Done done) { keyring.remove(key, done); }).status, Status::Ok);
}

QTEST_GUILESS_MAIN(TestKeyringWindows)
#include "tst_keyring_win.moc"
