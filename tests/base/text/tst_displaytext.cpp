/*
 * Checks the displaytext helpers against QTest data tables. cleanDisplayText and cleanLine remove
 * controls, bidi formatting and invisible characters and cap combining marks. cutForReading and
 * wrap shorten or break text without splitting a surrogate pair, printableUid escapes what is not
 * printable ASCII, and seconds formats milliseconds. Each _data slot fills a table and its partner
 * slot fetches one row and compares the result of a single call, so a new case needs only one
 * newRow line. The seconds rows build EnglishTexts before calling, so the expected decimal
 * separator follows the chosen language.
 */
#include "EnglishTexts.h"
#include "base/text/DisplayText.h"

#include <QCoreApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak;

namespace {

// Czech accented letters in composed form; the first row checks they pass through untouched when
// the length limit is far above their size.
const QString CZECH = u"Příliš žluťoučký kůň úpěl ďábelské ódy"_s;

} // namespace

class TestDisplayText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanDisplayText_data();
    void cleanDisplayText();
    void cleanLine_data();
    void cleanLine();
    void cutForReading_data();
    void cutForReading();
    void printableUid_data();
    void printableUid();
    void wrap_data();
    void wrap();
    void seconds_data();
    void seconds();
};

void TestDisplayText::cleanDisplayText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("output");

    // 500 is more than any input here, so only the rows meant to cut use a smaller maxLength.
    QTest::newRow("unchanged") << CZECH << 500 << CZECH;
    QTest::newRow("C0 controls") << u"a\u0001b\u001bc\u0000d"_s << 500 << u"abcd"_s;
    QTest::newRow("DEL and C1") << u"a\u007fb\u0080c\u009bd"_s << 500 << u"abcd"_s;
    // A whole run of breaks and tabs becomes one space: CR LF gives one blank, and three LFs in a
    // row give one too, so four letters end with three spaces.
    QTest::newRow("line breaks and tabs are one space") << u"a\r\nb\tc\n\n\nd"_s << 500 << u"a b c d"_s;
    QTest::newRow("line and paragraph separators") << u"a\u2028b\u2029c\u0085d"_s << 500 << u"a b c d"_s;
    QTest::newRow("bidi embeddings and overrides") << u"\u202aa\u202bb\u202cc\u202dd\u202ee"_s << 500 << u"abcde"_s;
    QTest::newRow("bidi isolates") << u"\u2066a\u2067b\u2068c\u2069"_s << 500 << u"abc"_s;
    QTest::newRow("bidi marks") << u"a\u200eb\u200fc"_s << 500 << u"abc"_s;
    // What shows nothing of its own must not hide a part of a name or join letters into others.
    QTest::newRow("zero-width space, joiners, word joiner")
        << u"pay\u200bpal\u200c.\u200dcz\u2060!"_s << 500 << u"paypal.cz!"_s;
    QTest::newRow("soft hyphen and byte order mark") << u"\ufeffban\u00adka"_s << 500 << u"banka"_s;
    QTest::newRow("fillers and variation selectors") << u"a\u3164b\uffa0c\u115fd\ufe0fe\u034ff"_s << 500 << u"abcdef"_s;
    QTest::newRow("tag characters carry hidden text")
        << u"Faktura\U000E0001\U000E0069\U000E0067\U000E006E\U000E007F"_s << 500 << u"Faktura"_s;
    QTest::newRow("invisible math operators") << u"a\u2062b\u2064c"_s << 500 << u"abc"_s;
    QTest::newRow("accents of Czech kept, composed or not")
        << u"Pr\u030Ci\u0301li\u0161"_s << 500 << u"Pr\u030Ci\u0301li\u0161"_s;
    QTest::newRow("four marks on one letter kept")
        << u"a\u0300\u0301\u0302\u0303b"_s << 500 << u"a\u0300\u0301\u0302\u0303b"_s;
    // The count restarts at each base letter: Z keeps the first four of its eight marks, then a
    // keeps four of its six.
    QTest::newRow("marks beyond four dropped")
        << u"Z\u0300\u0301\u0302\u0303\u0304\u0305\u0306\u0307a\u0308\u0309\u030a\u030b\u030c\u030d"_s << 500
        << u"Z\u0300\u0301\u0302\u0303a\u0308\u0309\u030a\u030b"_s;
    // The removed zero-width space does not restart the count, so a keeps two marks, then two
    // more, and the fifth is dropped.
    QTest::newRow("an invisible character does not end the marks")
        << u"a\u0300\u0301\u200b\u0302\u0303\u0304"_s << 500 << u"a\u0300\u0301\u0302\u0303"_s;
    // Enclosing and spacing marks count toward the same cap of four as the others, so the fifth
    // mark, an enclosing one, is dropped.
    QTest::newRow("enclosing and spacing marks counted")
        << u"x\u20dd\u20dd\u0903\u0903\u20dd"_s << 500 << u"x\u20dd\u20dd\u0903\u0903"_s;
    // The base letter is two UTF-16 units, so its marks must be counted from after both halves;
    // the fifth acute is dropped.
    QTest::newRow("marks of a letter in the supplementary planes")
        << u"\U0001D400\u0301\u0301\u0301\u0301\u0301"_s << 500 << u"\U0001D400\u0301\u0301\u0301\u0301"_s;
    // The no-break space counts as whitespace: it joins the run between a and b, and blanks at
    // both ends are trimmed.
    QTest::newRow("whitespace runs and ends") << u"  a \u00a0  b\t "_s << 500 << u"a b"_s;
    // Once U+202E is removed, the blanks on either side form one run and give a single space.
    QTest::newRow("removed character leaves no space") << u"a \u202e b"_s << 500 << u"a b"_s;
    QTest::newRow("cut") << u"abcdef"_s << 3 << u"abc"_s;
    QTest::newRow("cut at exact length") << u"abc"_s << 3 << u"abc"_s;
    // maxLength applies after removal: the three overrides vanish first, leaving abc, which is
    // then cut to 2.
    QTest::newRow("cut counts cleaned text") << u"\u202ea\u202eb\u202ec"_s << 2 << u"ab"_s;
    // Cutting ab cd at 3 gives "ab ", and the blank left at the end is trimmed.
    QTest::newRow("cut drops the space before it") << u"ab cd"_s << 3 << u"ab"_s;
    // Three UTF-16 units would end inside the emoji's pair, so the cut backs off to two units and
    // drops the whole pair.
    QTest::newRow("cut keeps a surrogate pair whole") << u"ab\U0001F600c"_s << 3 << u"ab"_s;
    // a plus the pair is exactly three units, so the pair fits and stays.
    QTest::newRow("pair before the cut stays") << u"a\U0001F600c"_s << 3 << u"a\U0001F600"_s;
    // A length of zero leaves nothing, whatever the input.
    QTest::newRow("zero length") << u"abc"_s << 0 << QString();
    QTest::newRow("empty") << QString() << 500 << QString();
}

void TestDisplayText::cleanDisplayText()
{
    QFETCH(QString, input);
    QFETCH(int, maxLength);
    QFETCH(QString, output);

    QCOMPARE(displaytext::cleanDisplayText(input, maxLength), output);
}

void TestDisplayText::cleanLine_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");

    // Unlike cleanDisplayText, cleanLine keeps runs of blanks and trailing blanks as written.
    QTest::newRow("spacing kept") << u"Subject:   a  b "_s << u"Subject:   a  b "_s;
    // Each tab gives its own blank, so two tabs give two spaces; CR LF counts as one break and
    // gives one blank, as does U+2028.
    QTest::newRow("each break or tab one blank") << u"a\t\tb\r\nc\u2028d"_s << u"a  b  c d"_s;
    QTest::newRow("controls and bidi removed") << u"a\u0001\u202eb\u2066c\u200fd\u009b"_s << u"abcd"_s;
    QTest::newRow("invisible characters removed") << u"From: a\u200bb\u00adc\U000E0041d"_s << u"From: abcd"_s;
    QTest::newRow("marks beyond four removed")
        << u"a\u0300\u0301\u0302\u0303\u0304\u0305 b"_s << u"a\u0300\u0301\u0302\u0303 b"_s;
}

void TestDisplayText::cleanLine()
{
    QFETCH(QString, input);
    QFETCH(QString, output);

    QCOMPARE(displaytext::cleanLine(input), output);
}

void TestDisplayText::cutForReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("shown");

    QTest::newRow("short") << u"Ahoj"_s << 500 << u"Ahoj"_s;
    QTest::newRow("exactly the length") << u"abc"_s << 3 << u"abc"_s;
    // The ellipsis is added after the cut and is not counted in maxLength, so a limit of 3 gives
    // four characters.
    QTest::newRow("longer: cut and marked") << u"abcdef"_s << 3 << u"abc…"_s;
    QTest::newRow("no space before the mark") << u"ab cd"_s << 3 << u"ab…"_s;
    QTest::newRow("surrogate pair kept whole") << u"ab\U0001F600c"_s << 3 << u"ab…"_s;
}

void TestDisplayText::cutForReading()
{
    QFETCH(QString, text);
    QFETCH(int, maxLength);
    QFETCH(QString, shown);

    QCOMPARE(displaytext::cutForReading(text, maxLength), shown);
}

void TestDisplayText::printableUid_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("shown");

    QTest::newRow("printable ASCII unchanged") << u"whqtswO00WBw418f9t5JxYwZ"_s << u"whqtswO00WBw418f9t5JxYwZ"_s;
    // Anything outside printable ASCII, space included, becomes a backslash, x and two lowercase
    // hex digits; printable characters such as [ stay.
    QTest::newRow("escape and space") << QString::fromLatin1("a\x1b[31m b") << u"a\\x1b[31m\\x20b"_s;
    // The backslash is escaped too, so a literal backslash in a uid cannot be read as the start of
    // an escape.
    QTest::newRow("backslash itself") << u"a\\b"_s << u"a\\x5cb"_s;
    // A Latin-1 letter is written as its byte value, not passed through.
    QTest::newRow("8-bit byte") << QString::fromLatin1("caf\xe9") << u"caf\\xe9"_s;
    QTest::newRow("colour and bell of a hostile server")
        << QString::fromLatin1("\x1b[31mx\x07") << u"\\x1b[31mx\\x07"_s;
}

void TestDisplayText::printableUid()
{
    QFETCH(QString, uid);
    QFETCH(QString, shown);

    QCOMPARE(displaytext::printableUid(uid), shown);
}

void TestDisplayText::wrap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    QTest::newRow("short text unchanged") << u"Chyba"_s << 10 << u"Chyba"_s;
    QTest::newRow("exactly one line") << u"abcde fghi"_s << 10 << u"abcde fghi"_s;
    // Width 12: "Server neodpověděl" does not fit, so the break comes after Server; "neodpověděl"
    // is 11 and fits, but adding " v" makes 13, so v čase starts a new line.
    QTest::newRow("breaks at the last blank that fits")
        << u"Server neodpověděl v čase"_s << 12 << u"Server\nneodpověděl\nv čase"_s;
    QTest::newRow("a word longer than a line is broken inside")
        << u"pop3://velmi-dlouhy-server.cz"_s << 10 << u"pop3://vel\nmi-dlouhy-\nserver.cz"_s;
    // The whole run of blanks at the break is dropped, not carried to the start of the next line.
    QTest::newRow("blanks at a break are dropped") << u"aaaa    bbbb"_s << 5 << u"aaaa\nbbbb"_s;
    // Existing newlines are kept, and each line is wrapped on its own to width 3.
    QTest::newRow("its own line breaks stay") << u"ab cd\nef gh"_s << 3 << u"ab\ncd\nef\ngh"_s;
    // abcd plus the pair would be 6 units at width 5, so the pair moves whole to the next line,
    // where it and xyz make 5.
    QTest::newRow("a pair of surrogates is never split") << u"abcd\U0001F600xyz"_s << 5 << u"abcd\n\U0001F600xyz"_s;
    // At width 1 the two-unit pair cannot fit any line, so it gets a line of its own rather than
    // being split.
    QTest::newRow("a pair wider than a line stands alone") << u"\U0001F600a"_s << 1 << u"\U0001F600\na"_s;
    QTest::newRow("empty") << QString() << 10 << QString();
}

void TestDisplayText::wrap()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);

    QCOMPARE(displaytext::wrap(text, width), expected);
}

void TestDisplayText::seconds_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<QString>("expected");

    // Czech output uses a decimal comma and always one decimal, even for whole seconds.
    QTest::newRow("whole seconds") << false << 2000 << u"2,0 s"_s;
    QTest::newRow("half a second") << false << 2500 << u"2,5 s"_s;
    QTest::newRow("slider's smallest") << false << 1000 << u"1,0 s"_s;
    QTest::newRow("slider's largest") << false << 10000 << u"10,0 s"_s;
    // 1750 ms is 1.75 s, shown to one decimal as 1,8.
    QTest::newRow("between the ticks, to a tenth") << false << 1750 << u"1,8 s"_s;
    QTest::newRow("English: whole seconds") << true << 2000 << u"2.0 s"_s;
    QTest::newRow("English: half a second") << true << 2500 << u"2.5 s"_s;
    QTest::newRow("English: slider's largest") << true << 10000 << u"10.0 s"_s;
}

void TestDisplayText::seconds()
{
    QFETCH(bool, english);
    QFETCH(int, milliseconds);
    QFETCH(QString, expected);

    const posterak::testing::EnglishTexts texts(english);
    // Fails the row here if the English texts did not load, so an English row is never compared
    // against Czech output.
    QVERIFY(texts.loaded());
    QCOMPARE(displaytext::seconds(milliseconds), expected);
}

QTEST_GUILESS_MAIN(TestDisplayText)
#include "tst_displaytext.moc"
