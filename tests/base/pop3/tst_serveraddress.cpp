/*
 * Checks how ServerAddress::parse reads what a user types as a mail server. forms passes each
 * accepted text through parse and compares the host, port and security it yields. badForms expects
 * each rejected text to fail with ErrorCode::Resolve and a message that starts with one fixed
 * prefix. Together the rows fix the defaults: with no scheme, port 110 and StartTlsIfOffered; with
 * pop3s, port 995 and Tls; with pop3, port 110 and Plain.
 */
#include "base/pop3/ServerAddress.h"

#include <QTest>

using namespace posterak::pop3;
using namespace Qt::StringLiterals;
using Security = ServerAddress::Security;

class TestServerAddress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void forms_data();
    void forms();
    void badForms_data();
    void badForms();
};

void TestServerAddress::forms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<Security>("security");

    QTest::newRow("host") << u"pop.example.cz"_s << u"pop.example.cz"_s << 110 << Security::StartTlsIfOffered;
    QTest::newRow("host:port") << u"pop.example.cz:1100"_s << u"pop.example.cz"_s << 1100
                               << Security::StartTlsIfOffered;
    // Spaces and tabs around the text are trimmed before parsing.
    QTest::newRow("spaces around") << u"  pop.example.cz \t"_s << u"pop.example.cz"_s << 110
                                   << Security::StartTlsIfOffered;
    QTest::newRow("pop3s") << u"pop3s://pop.example.cz"_s << u"pop.example.cz"_s << 995 << Security::Tls;
    QTest::newRow("pop3s with port") << u"pop3s://pop.example.cz:1995"_s << u"pop.example.cz"_s << 1995
                                     << Security::Tls;
    // The scheme is matched without regard to case, and a lone trailing slash is accepted, though
    // badForms rejects a real path.
    QTest::newRow("scheme in capitals") << u"POP3S://pop.example.cz/"_s << u"pop.example.cz"_s << 995 << Security::Tls;
    QTest::newRow("pop3 plain") << u"pop3://pop.example.cz"_s << u"pop.example.cz"_s << 110 << Security::Plain;
    QTest::newRow("pop3 plain with port") << u"pop3://10.0.0.1:2110"_s << u"10.0.0.1"_s << 2110 << Security::Plain;
    // The brackets are stripped from the host that parse returns.
    QTest::newRow("IPv6 in brackets") << u"[::1]"_s << u"::1"_s << 110 << Security::StartTlsIfOffered;
    QTest::newRow("IPv6 in brackets with port")
        << u"[2001:db8::5]:1100"_s << u"2001:db8::5"_s << 1100 << Security::StartTlsIfOffered;
    QTest::newRow("pop3s IPv6 with port") << u"pop3s://[::1]:9995"_s << u"::1"_s << 9995 << Security::Tls;
    // With no brackets, a text with several colons is read as a whole IPv6 host, not as host:port,
    // which is why badForms rejects "fe80::1::110" instead of finding port 110.
    QTest::newRow("bare IPv6") << u"fe80::1"_s << u"fe80::1"_s << 110 << Security::StartTlsIfOffered;
    QTest::newRow("IPv6 in eight groups")
        << u"[2001:db8:0:0:0:0:0:1]"_s << u"2001:db8:0:0:0:0:0:1"_s << 110 << Security::StartTlsIfOffered;
    QTest::newRow("IPv6 with an IPv4 tail")
        << u"[::ffff:192.0.2.1]:1100"_s << u"::ffff:192.0.2.1"_s << 1100 << Security::StartTlsIfOffered;
    // The zone after % stays in the host exactly as written.
    QTest::newRow("IPv6 with a zone") << u"[fe80::1%eth0]"_s << u"fe80::1%eth0"_s << 110 << Security::StartTlsIfOffered;
    // A non-ASCII name comes back unchanged, not converted to an ASCII form.
    QTest::newRow("international name") << u"pošta.example.cz"_s << u"pošta.example.cz"_s << 110
                                        << Security::StartTlsIfOffered;
    // 65535 is the top of the range; badForms rejects 0 and 65536.
    QTest::newRow("highest port") << u"h:65535"_s << u"h"_s << 65535 << Security::StartTlsIfOffered;
}

void TestServerAddress::forms()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(Security, security);

    const Result<ServerAddress> address = ServerAddress::parse(text);
    // The failure message reads error() only when parsing failed, so a passing row never calls it.
    QVERIFY2(address.ok(), qPrintable(address.ok() ? QString() : address.error().text));
    QCOMPARE(address.value().host(), host);
    // port() is cast to int so both sides of QCOMPARE have the same type as the int column.
    QCOMPARE(int(address.value().port()), port);
    QCOMPARE(address.value().security(), security);
}

void TestServerAddress::badForms_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << u"   "_s;
    QTest::newRow("port zero") << u"host:0"_s;
    QTest::newRow("port too big") << u"host:65536"_s;
    QTest::newRow("port not a number") << u"host:pop"_s;
    // A sign before the digits is refused even though the number after it would be a valid port.
    QTest::newRow("port with sign") << u"host:+110"_s;
    QTest::newRow("colon without port") << u"host:"_s;
    QTest::newRow("scheme without host") << u"pop3s://"_s;
    QTest::newRow("unknown scheme") << u"imap://host"_s;
    // A user part or a path is refused rather than ignored.
    QTest::newRow("user in the address") << u"pop3://joe@host"_s;
    QTest::newRow("path") << u"pop3://host/inbox"_s;
    QTest::newRow("space inside") << u"pop example.cz"_s;
    // Spaces and shell characters are not allowed in a host.
    QTest::newRow("command injection") << u"host;rm -rf ~"_s;
    QTest::newRow("unclosed bracket") << u"[::1"_s;
    // Brackets are only for IPv6; an IPv4 address inside them is refused.
    QTest::newRow("IPv4 in brackets") << u"[127.0.0.1]"_s;
    QTest::newRow("junk after bracket") << u"[::1]x"_s;
    QTest::newRow("bracket with empty port") << u"[::1]:"_s;
    QTest::newRow("bare IPv6 cannot take a port") << u"fe80::1::110"_s;
    QTest::newRow("IPv6 with nine groups") << u"[1:2:3:4:5:6:7:8:9]"_s;
    // Seven groups need a :: to make up eight; without one the address is refused.
    QTest::newRow("IPv6 with seven groups and no gap") << u"[1:2:3:4:5:6:7]"_s;
    QTest::newRow("IPv6 group of five digits") << u"[12345::1]"_s;
    QTest::newRow("IPv6 group not hexadecimal") << u"[2001:db8::g]"_s;
    // An IPv4 tail is checked octet by octet, and 256 is out of range.
    QTest::newRow("IPv6 with a bad IPv4 tail") << u"[::ffff:256.0.0.1]"_s;
    QTest::newRow("IPv6 with an empty zone") << u"[fe80::1%]"_s;
    QTest::newRow("IPv6 starting with one colon") << u"[:1::2]"_s;
}

void TestServerAddress::badForms()
{
    QFETCH(QString, text);

    const Result<ServerAddress> address = ServerAddress::parse(text);
    QVERIFY(!address.ok());
    // Every kind of rejection, whether of the port, the scheme or the host, uses the same error
    // code.
    QCOMPARE(address.error().code, ErrorCode::Resolve);
    QVERIFY(address.error().text.startsWith(u"Neplatná adresa serveru: "_s));
}

QTEST_APPLESS_MAIN(TestServerAddress)
#include "tst_serveraddress.moc"
