/*
 * Table-driven tests of displaytext::wrap, which breaks text into lines no longer than a given
 * number of characters, and of displaytext::seconds, which writes milliseconds as seconds with one
 * decimal and a decimal comma.
 */
#include "base/layout/DisplayText.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak;

class TestDisplayText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wrap_data();
    void wrap();
    void seconds_data();
    void seconds();
};

void TestDisplayText::wrap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    QTest::newRow("short text unchanged") << u"Chyba"_s << 10 << u"Chyba"_s;
    QTest::newRow("exactly one line") << u"abcde fghi"_s << 10 << u"abcde fghi"_s;
    // "Server neodpověděl" is 18 characters, over 12, so the break comes after "Server".
    // "neodpověděl" is 11 characters and fits a line alone.
    QTest::newRow("breaks at the last blank that fits")
        << u"Server neodpověděl v čase"_s << 12 << u"Server\nneodpověděl\nv čase"_s;
    // With no blank inside the first 10 characters, the line is cut hard after exactly 10 of them.
    QTest::newRow("a word longer than a line is broken inside")
        << u"pop3://velmi-dlouhy-server.cz"_s << 10 << u"pop3://vel\nmi-dlouhy-\nserver.cz"_s;
    QTest::newRow("blanks at a break are dropped") << u"aaaa    bbbb"_s << 5 << u"aaaa\nbbbb"_s;
    // A newline already in the text starts a new line, and each line is then wrapped on its own.
    QTest::newRow("its own line breaks stay") << u"ab cd\nef gh"_s << 3 << u"ab\ncd\nef\ngh"_s;
    // The emoji takes two UTF-16 units. "abcd" plus the high surrogate would make 5, so the whole
    // pair moves down, and the second line is 2 + 3 = 5 units.
    QTest::newRow("a pair of surrogates is never split") << u"abcd\U0001F600xyz"_s << 5 << u"abcd\n\U0001F600xyz"_s;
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
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<QString>("expected");

    // The seconds keep one decimal even when it is zero, and use a comma as the separator.
    QTest::newRow("whole seconds") << 2000 << u"2,0 s"_s;
    QTest::newRow("half a second") << 2500 << u"2,5 s"_s;
    QTest::newRow("slider's smallest") << 1000 << u"1,0 s"_s;
    QTest::newRow("slider's largest") << 10000 << u"10,0 s"_s;
}

void TestDisplayText::seconds()
{
    QFETCH(int, milliseconds);
    QFETCH(QString, expected);

    QCOMPARE(displaytext::seconds(milliseconds), expected);
}

QTEST_GUILESS_MAIN(TestDisplayText)
#include "tst_displaytext.moc"
