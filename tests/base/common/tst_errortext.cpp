/*
 * Checks the three ways an Error is turned into text: a tooltip, a message, and a tab-separated
 * line led by a program name. Each data row pairs one Error with the three texts expected from it,
 * and forms compares all three for that row. The static_asserts make sure a Result can only be
 * built from an explicit value or error.
 */
#include "base/common/ErrorText.h"

#include <QTest>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace posterak {

// Nothing reads as success unless it was made so.
static_assert(!std::is_default_constructible_v<Result<void>>);
static_assert(!std::is_default_constructible_v<Result<int>>);

} // namespace posterak

// Registering Error as a metatype lets addColumn<Error> and QFETCH carry it through the data
// table.
Q_DECLARE_METATYPE(posterak::Error)

namespace posterak {

class TestErrorText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void forms_data();
    void forms();
};

void TestErrorText::forms_data()
{
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");

    // With no server text, the tooltip and the message are the Error's own text alone, and the
    // line is "name", "error" and that text, joined by tabs.
    QTest::newRow("own words only") << Error{ErrorCode::Timeout, u"Server neodpověděl včas"_s}
                                    << u"Server neodpověděl včas"_s << u"Server neodpověděl včas"_s
                                    << u"Pošta\terror\tServer neodpověděl včas"_s;
    // Server words are added after ": " in the tooltip and in "(server: …)" in the message and the
    // line.
    QTest::newRow("with the server's words")
        << Error{ErrorCode::Login, u"Server odmítl přihlášení"_s, u"[AUTH] bad password"_s}
        << u"Server odmítl přihlášení: [AUTH] bad password"_s
        << u"Server odmítl přihlášení (server: [AUTH] bad password)"_s
        << u"Pošta\terror\tServer odmítl přihlášení (server: [AUTH] bad password)"_s;
    // Outside text is never read as a place for more text.
    QTest::newRow("placeholders in the server's words")
        << Error{ErrorCode::Locked, u"Schránka je právě používána"_s, u"%1 %2"_s}
        << u"Schránka je právě používána: %1 %2"_s << u"Schránka je právě používána (server: %1 %2)"_s
        << u"Pošta\terror\tSchránka je právě používána (server: %1 %2)"_s;
    // Qt's and the TLS library's words are for a terminal only, and arrive in one line there.
    QTest::newRow("with technical detail")
        << Error{ErrorCode::Tls,
                 u"Zabezpečené spojení (TLS) selhalo"_s,
                 {},
                 Fault::CertificateSelfSigned,
                 u"The certificate is self-signed,\nand untrusted"_s}
        << u"Zabezpečené spojení (TLS) selhalo"_s << u"Zabezpečené spojení (TLS) selhalo"_s
        << u"Pošta\terror\tZabezpečené spojení (TLS) selhalo [The certificate is self-signed, and untrusted]"_s;
    // Technical detail never reaches the tooltip or the message; only the line adds it in square
    // brackets after the server part.
    QTest::newRow("server's words and technical detail")
        << Error{ErrorCode::Tls, u"Zabezpečené spojení (TLS) selhalo"_s, u"-ERR %1"_s, Fault::TlsHandshake,
                 u"%2 handshake failed"_s}
        << u"Zabezpečené spojení (TLS) selhalo: -ERR %1"_s << u"Zabezpečené spojení (TLS) selhalo (server: -ERR %1)"_s
        << u"Pošta\terror\tZabezpečené spojení (TLS) selhalo (server: -ERR %1) [%2 handshake failed]"_s;
}

void TestErrorText::forms()
{
    QFETCH(Error, error);
    QFETCH(QString, tooltip);
    QFETCH(QString, message);
    QFETCH(QString, line);
    QCOMPARE(errorTooltip(error), tooltip);
    QCOMPARE(errorMessage(error), message);
    QCOMPARE(errorLine(u"Pošta"_s, error), line);
    // The program name is taken literally, so "%2 %1" must not be filled from the error's texts;
    // the expected line keeps everything from its first tab onward, e.g. "\terror\t…", after the
    // new name.
    QCOMPARE(errorLine(u"%2 %1"_s, error), u"%2 %1"_s + line.sliced(line.indexOf(u'\t')));
}

} // namespace posterak

QTEST_APPLESS_MAIN(posterak::TestErrorText)
#include "tst_errortext.moc"
