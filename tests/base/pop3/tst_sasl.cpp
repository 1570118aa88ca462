// The SASL messages against the examples their specifications give, and the server's error challenge.
#include "base/pop3/Sasl.h"

#include <QTest>

using namespace posterak::pop3;
using namespace Qt::StringLiterals;
using sasl::Mechanism;

// Each test pairs a _data function, which fills a QTest table row by row, with a function that
// fetches the current row's columns with QFETCH; QTest runs the test once per row and reports
// failures under the row's name.
class TestSasl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initialResponse_data();
    void initialResponse();
    void choice_data();
    void choice();
    void errorChallenge_data();
    void errorChallenge();
};

void TestSasl::initialResponse_data()
{
    QTest::addColumn<Mechanism>("mechanism");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QByteArray>("host");
    // PLAIN rows pass an empty host and port 0, and their expected messages hold neither, so
    // initialResponse must leave host and port out of a PLAIN message.
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("message"); // before base64

    // RFC 4616 section 4, the second example.
    QTest::newRow("PLAIN, RFC 4616") << Mechanism::Plain << QByteArray("tim") << QByteArray("tanstaaftanstaaf")
                                     << QByteArray() << 0 << QByteArray("\0tim\0tanstaaftanstaaf", 21);
    // The length is given because a QByteArray built from a char pointer alone would stop at the
    // first NUL. The password goes in as UTF-8 bytes and the expected message holds the same bytes
    // after the second NUL, so the secret must reach the message unchanged, with no re-encoding.
    QTest::newRow("PLAIN, UTF-8 password") << Mechanism::Plain << QByteArray("jan") << u"žluťoučký"_s.toUtf8()
                                           << QByteArray() << 0 << QByteArray("\0jan\0", 5) + u"žluťoučký"_s.toUtf8();
    // RFC 7628 section 4.1.
    QTest::newRow("OAUTHBEARER, RFC 7628")
        << Mechanism::OAuthBearer << QByteArray("user@example.com")
        << QByteArray("vF9dft4qmTc2Nvb3RlckBhbHRhdmlzdGEuY29tCg==") << QByteArray("server.example.com") << 143
        << QByteArray("n,a=user@example.com,\x01host=server.example.com\x01port=143\x01"
                      "auth=Bearer vF9dft4qmTc2Nvb3RlckBhbHRhdmlzdGEuY29tCg==\x01\x01");
    // RFC 5801 section 4: a comma or an equals sign in the name would end the GS2 header early.
    QTest::newRow("OAUTHBEARER, name with , and =")
        << Mechanism::OAuthBearer << QByteArray("a,b=c") << QByteArray("t") << QByteArray("h") << 995
        << QByteArray("n,a=a=2Cb=3Dc,\x01host=h\x01port=995\x01"
                      "auth=Bearer t\x01\x01");
    // Google's XOAUTH2 description gives this one.
    QTest::newRow("XOAUTH2") << Mechanism::XOAuth2 << QByteArray("someuser@example.com")
                             << QByteArray("ya29.vF9dft4qmTc2Nvb3RlckBhdHRhdmlzdGEuY29tCg")
                             << QByteArray("imap.gmail.com") << 993
                             << QByteArray("user=someuser@example.com\x01"
                                           "auth=Bearer ya29.vF9dft4qmTc2Nvb3RlckBhdHRhdmlzdGEuY29tCg\x01\x01");
}

void TestSasl::initialResponse()
{
    QFETCH(Mechanism, mechanism);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, secret);
    QFETCH(QByteArray, host);
    QFETCH(int, port);
    QFETCH(QByteArray, message);

    // initialResponse returns the base64 text that is sent to the server, not the raw message.
    const QByteArray response = sasl::initialResponse(mechanism, user, secret, host, port);
    // Decoding first makes a failure show the raw message, where a wrong field is easy to read.
    QCOMPARE(QByteArray::fromBase64(response), message);
    // The encoded text is compared as well, so a response that decodes to the right bytes but is
    // encoded differently still fails.
    QCOMPARE(response, message.toBase64());
}

void TestSasl::choice_data()
{
    QTest::addColumn<QList<QByteArray>>("offered");
    // An empty optional means chooseOAuth finds no mechanism it will use.
    QTest::addColumn<std::optional<Mechanism>>("chosen");

    // OAUTHBEARER is chosen although it is listed after XOAUTH2, so the preference does not follow
    // the order of the offer.
    QTest::newRow("both: OAUTHBEARER") << QList<QByteArray>{"PLAIN", "XOAUTH2", "OAUTHBEARER"}
                                       << std::optional(Mechanism::OAuthBearer);
    // The offered names are matched without regard to case.
    QTest::newRow("lower case") << QList<QByteArray>{"xoauth2"} << std::optional(Mechanism::XOAuth2);
    // An empty offer does not mean no choice: it falls back to XOAUTH2.
    QTest::newRow("no list: XOAUTH2") << QList<QByteArray>{} << std::optional(Mechanism::XOAuth2);
    // Offers without an OAuth mechanism give an empty optional; chooseOAuth never picks PLAIN or
    // LOGIN.
    QTest::newRow("only PLAIN") << QList<QByteArray>{"PLAIN", "LOGIN"} << std::optional<Mechanism>();
}

void TestSasl::choice()
{
    QFETCH(QList<QByteArray>, offered);
    QFETCH(std::optional<Mechanism>, chosen);
    QCOMPARE(sasl::chooseOAuth(offered), chosen);
}

void TestSasl::errorChallenge_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("status");

    // What Dovecot and Google send for XOAUTH2, and RFC 7628 section 3.2.2's words.
    QTest::newRow("HTTP 401") << QByteArray(R"({"status":"401","schemes":"bearer"})") << Fault::TokenRefused
                              << QByteArray("401");
    // Other members such as scope do not change the fault; only status decides it.
    QTest::newRow("invalid_token") << QByteArray(R"({"status":"invalid_token","scope":"x"})") << Fault::TokenRefused
                                   << QByteArray("invalid_token");
    // A numeric status is reported as its decimal text, so 401 and "401" give the same fault and
    // status.
    QTest::newRow("status as a number") << QByteArray(R"({"status":401})") << Fault::TokenRefused << QByteArray("401");
    // An insufficient scope and HTTP 403 both map to TokenScope.
    QTest::newRow("insufficient_scope") << QByteArray(R"({"status":"insufficient_scope"})") << Fault::TokenScope
                                        << QByteArray("insufficient_scope");
    QTest::newRow("HTTP 403") << QByteArray(R"({"status":"403"})") << Fault::TokenScope << QByteArray("403");
    // Any status word not matched above gives TokenRequestRefused, and the word is kept in status.
    QTest::newRow("other status") << QByteArray(R"({"status":"invalid_request"})") << Fault::TokenRequestRefused
                                  << QByteArray("invalid_request");
    // Untrusted bytes: a status that is no plain word is not repeated to the user.
    QTest::newRow("status with markup") << QByteArray(R"({"status":"<b>\n500"})") << Fault::TokenRequestRefused
                                        << QByteArray();
    // Bytes that are not JSON still give TokenRefused, with an empty status.
    QTest::newRow("not JSON") << QByteArray("no json") << Fault::TokenRefused << QByteArray();
}

void TestSasl::errorChallenge()
{
    QFETCH(QByteArray, json);
    QFETCH(Fault, fault);
    QFETCH(QByteArray, status);

    // decodeOAuthError takes the challenge in the base64 form the server sends, so the JSON is
    // encoded before the call.
    const sasl::OAuthError error = sasl::decodeOAuthError(json.toBase64());
    QCOMPARE(error.fault, fault);
    QCOMPARE(error.status, status);
    // Input that is not base64 falls back to TokenRefused; this check does not depend on the row
    // and so runs once per row.
    QCOMPARE(sasl::decodeOAuthError("!!not base64!!").fault, Fault::TokenRefused);
}

// No application object is created, since these functions need no event loop.
QTEST_APPLESS_MAIN(TestSasl)
#include "tst_sasl.moc"
