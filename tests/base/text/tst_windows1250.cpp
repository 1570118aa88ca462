// The 8-bit code of the program's files: Czech text to Windows-1250 bytes and back, and what the code has no
// place for refused rather than replaced.
#include "base/text/Windows1250.h"

#include <QTest>

using namespace Qt::StringLiterals;
using posterak::Windows1250;

// Each conversion returns an empty optional instead of substituting a character, and the tables
// check both that outcome and the exact result.
class TestWindows1250 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fromUnicode_data();
    void fromUnicode();
    void toUnicode_data();
    void toUnicode();
    void everyDefinedByteReadsBack();
};

namespace {

// PANGRAM_BYTES is PANGRAM in this code page. The literal is split where a letter follows a hex
// escape, because otherwise the escape would take in that letter as another hex digit.
const QString PANGRAM = u"Příliš žluťoučký kůň úpěl ďábelské ódy"_s;
const QByteArray PANGRAM_BYTES = "P\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd k\xf9\xf2 \xfap\xecl \xef\xe1"
                                 "belsk\xe9 \xf3"
                                 "dy";

} // namespace

void TestWindows1250::fromUnicode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("storable");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ASCII as it is") << u"pop3.seznam.cz"_s << true << QByteArray("pop3.seznam.cz");
    QTest::newRow("empty") << QString() << true << QByteArray();
    QTest::newRow("Czech letters") << PANGRAM << true << PANGRAM_BYTES;
    QTest::newRow("euro sign and Czech quotes") << u"€„“"_s << true << QByteArray("\x80\x84\x93");
    // Split for the same reason: without it, \xa0b would be read as one escape.
    QTest::newRow("no-break space") << u"a\u00A0b"_s << true
                                    << QByteArray("a\xa0"
                                                  "b");
    // A single character with no byte in this code page makes the whole conversion fail, not just
    // that letter.
    QTest::newRow("Cyrillic letter") << u"Жена"_s << false << QByteArray();
    QTest::newRow("letter of another Latin code") << u"Ærø"_s << false << QByteArray();
    QTest::newRow("emoji") << u"pošta 📬"_s << false << QByteArray();
    // A lone surrogate is not a whole character, so it is refused like any unmapped one.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << false << QByteArray();
    // The control character of the number Windows-1250 leaves without a letter.
    QTest::newRow("C1 control of an undefined byte") << QString(QChar(0x81)) << false << QByteArray();
}

void TestWindows1250::fromUnicode()
{
    QFETCH(QString, text);
    QFETCH(bool, storable);
    QFETCH(QByteArray, bytes);

    const std::optional<QByteArray> converted = Windows1250::fromUnicode(text);
    QCOMPARE(converted.has_value(), storable);
    // The bytes column of a refused row is not read.
    if (storable) {
        QCOMPARE(*converted, bytes);
    }
}

void TestWindows1250::toUnicode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("text");

    QTest::newRow("ASCII as it is") << QByteArray("jan@example.cz") << true << u"jan@example.cz"_s;
    QTest::newRow("Czech letters") << PANGRAM_BYTES << true << PANGRAM;
    QTest::newRow("euro sign and Czech quotes") << QByteArray("\x80\x84\x93") << true << u"€„“"_s;
    // The five values Windows-1250 leaves undefined.
    for (const char byte : {'\x81', '\x83', '\x88', '\x90', '\x98'}) {
        // The row name shows the byte in hex. Each undefined byte sits between two letters, so one
        // bad byte must fail the whole string.
        QTest::addRow("undefined byte %02X", static_cast<unsigned char>(byte))
            << QByteArray("a") + byte + "b" << false << QString();
    }
}

void TestWindows1250::toUnicode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(QString, text);

    const std::optional<QString> converted = Windows1250::toUnicode(bytes);
    QCOMPARE(converted.has_value(), readable);
    if (readable) {
        QCOMPARE(*converted, text);
    }
}

// A file written here reads the same anywhere: every byte the code defines comes back as itself.
void TestWindows1250::everyDefinedByteReadsBack()
{
    // Walks the upper half of the byte range, skipping the five values that toUnicode refuses.
    for (int value = 0x80; value <= 0xFF; ++value) {
        if (value == 0x81 || value == 0x83 || value == 0x88 || value == 0x90 || value == 0x98) {
            continue;
        }
        const QByteArray byte(1, char(value));
        const std::optional<QString> text = Windows1250::toUnicode(byte);
        // Each defined byte must decode to one UTF-16 unit; the byte in hex names the failing
        // value in the message.
        QVERIFY2(text && text->size() == 1, qPrintable(QString::number(value, 16)));
        // Encoding that unit again must give back the same single byte.
        QCOMPARE(Windows1250::fromUnicode(*text), std::optional<QByteArray>(byte));
    }
}

QTEST_APPLESS_MAIN(TestWindows1250)
#include "tst_windows1250.moc"
