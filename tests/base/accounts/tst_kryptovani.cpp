/*
 * Tests encode and Kryptovani::Scramble, which replace each character found in a 64-symbol
 * alphabet with another symbol of that alphabet and copy every other character unchanged. The
 * replacement depends on how many alphabet symbols came before, and applying it twice gives back
 * the input. Fixed vectors pin the exact output, so the same fields keep reading back the same.
 * Blank input gives an empty string, and each call starts the keystream anew.
 */
#include "base/accounts/Kryptovani.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// Ten digits, '?', '@', then the upper-case and lower-case letters, 64 symbols in all; only these
// are scrambled.
const QString ALPHABET = u"0123456789?@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s;

bool inAlphabet(QChar c)
{
    return ALPHABET.contains(c);
}

} // namespace

class TestKryptovani : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void knownVectors_data();
    void knownVectors();
    void ownInverse_data();
    void ownInverse();
    void blankGivesEmpty_data();
    void blankGivesEmpty();
    void keystreamCountsOnlySymbols();
    void restartsForEveryField();
};

// Computed once with a separate model of the generator; files on users' disks depend on these staying put.
void TestKryptovani::knownVectors_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("scrambled");
    // The vectors show that dots, spaces and Czech letters pass through unchanged, as they lie
    // outside the alphabet.
    QTest::newRow("active flag") << u"check"_s << u"pnSmp"_s;
    QTest::newRow("server with dots") << u"pop3.seznam.cz"_s << u"ce1N.xyPj8E.z7"_s;
    QTest::newRow("default server text keeps its dot") << u"pop3."_s << u"ce1N."_s;
    QTest::newRow("space and digits") << u"Heslo 123"_s << u"CoAfl JaT"_s;
    QTest::newRow("Czech letters stay") << u"Pošta"_s << u"6ešBw"_s;
    QTest::newRow("whole alphabet") << ALPHABET
                                    << u"RTqN1FWPafRnaFOTBbyZm6gOdxdCL7bfcDh0pMKyx8VWyHM3GRJlNgOEaz?apolQ"_s;
}

void TestKryptovani::knownVectors()
{
    QFETCH(QString, plain);
    QFETCH(QString, scrambled);
    QCOMPARE(encode(plain), scrambled);
    // Scrambling the scrambled text must give the plain text back, so one function serves for both
    // directions.
    QCOMPARE(encode(scrambled), plain);
}

void TestKryptovani::ownInverse_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("one symbol") << u"a"_s;
    QTest::newRow("spaces at both ends") << u"  user name  "_s;
    QTest::newRow("question mark and at sign") << u"?@?@jan@example.com"_s;
    QTest::newRow("Czech sentence") << u"Příliš žluťoučký kůň úpěl ďábelské ódy 42"_s;
    QTest::newRow("only characters outside the alphabet") << u"ěščřžýáíé -.,;:!/"_s;
    QTest::newRow("control characters and tab") << u"a\tb\u0001c"_s;
    // 32767 characters, the longest field length used here.
    QTest::newRow("longest field") << QString(32767, u'x');
    QTest::newRow("characters beyond Windows-1250") << u"日本 mail €"_s;
}

void TestKryptovani::ownInverse()
{
    QFETCH(QString, text);
    const QString scrambled = encode(text);
    // The length is kept and the text is checked position by position: symbols stay inside the
    // alphabet, and other characters stay as they were.
    QCOMPARE(scrambled.size(), text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (inAlphabet(text.at(i))) {
            QVERIFY2(inAlphabet(scrambled.at(i)), qPrintable(u"position %1"_s.arg(i)));
        } else {
            QCOMPARE(scrambled.at(i), text.at(i));
        }
    }
    QCOMPARE(encode(scrambled), text);
}

void TestKryptovani::blankGivesEmpty_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one space") << u" "_s;
    QTest::newRow("many spaces") << u"      "_s;
}

// Empty or all-space input gives a null string rather than spaces.
void TestKryptovani::blankGivesEmpty()
{
    QFETCH(QString, text);
    QCOMPARE(encode(text), QString());
}

// The keystream at a symbol depends only on how many symbols come before it, so characters outside the
// alphabet in between change nothing about the symbols around them.
void TestKryptovani::keystreamCountsOnlySymbols()
{
    const QString joined = encode(u"abcdef"_s);
    const QString spread = encode(u"a-b čc.d  e/f"_s);
    QString symbolsOnly = spread;
    // Strips everything outside the alphabet, leaving only the scrambled symbols in their order.
    symbolsOnly.removeIf([](QChar c) { return !inAlphabet(c); });
    QCOMPARE(symbolsOnly, joined);
}

void TestKryptovani::restartsForEveryField()
{
    const QString first = encode(u"jan.novak"_s);
    // The result is discarded; the call only has to show that no state carries over to the next
    // one.
    encode(u"something else in between"_s);
    QCOMPARE(encode(u"jan.novak"_s), first);

    QString inPlace = u"jan.novak"_s;
    // Scramble works in place and must give the same result as encode.
    Kryptovani::Scramble(inPlace);
    QCOMPARE(inPlace, first);
}

} // namespace posterak

QTEST_APPLESS_MAIN(posterak::TestKryptovani)
#include "tst_kryptovani.moc"
