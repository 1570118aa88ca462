// The line reader of the program's own files: where a line ends, what a line too long or a failing device
// gives, read whole and one byte at a time.
#include "TestDevices.h"
#include "base/text/LineReader.h"

#include <QBuffer>
#include <QTest>

using posterak::LineReader;
using posterak::testing::EndlessDevice;
using posterak::testing::FailingDevice;
using posterak::testing::TrickleDevice;

namespace {

// Every answer until the reader stops, and the one after that: a line as its bytes, else END, TOO LONG or
// READ ERROR.
QList<QByteArray> readAll(QIODevice& device, qsizetype maxLineLength)
{
    LineReader reader(device, maxLineLength);
    QList<QByteArray> answers;
    for (int stops = 0; stops < 2 && answers.size() < 100;) {
        QByteArray line;
        switch (reader.readLine(line)) {
        case LineReader::Result::Line:
            answers.append(line);
            continue;
        case LineReader::Result::End:
            answers.append("END");
            break;
        case LineReader::Result::TooLong:
            answers.append("TOO LONG");
            break;
        case LineReader::Result::ReadError:
            answers.append("READ ERROR");
            break;
        }
        ++stops;
    }
    return answers;
}

} // namespace

class TestLineReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lines_data();
    void lines();
    void failingDevice();
    void endlessLine();
};

void TestLineReader::lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("maxLineLength");
    QTest::addColumn<QList<QByteArray>>("answers");

    QTest::newRow("CR LF") << QByteArray("jedna\r\ndva\r\n") << 100 << QList<QByteArray>{"jedna", "dva", "END", "END"};
    QTest::newRow("lone CR") << QByteArray("jedna\rdva\r") << 100 << QList<QByteArray>{"jedna", "dva", "END", "END"};
    QTest::newRow("lone LF is part of the line")
        << QByteArray("jedna\ndva\r\n") << 100 << QList<QByteArray>{"jedna\ndva", "END", "END"};
    QTest::newRow("last line without an end")
        << QByteArray("jedna\r\ndva") << 100 << QList<QByteArray>{"jedna", "dva", "END", "END"};
    QTest::newRow("CR CR LF: an empty line between")
        << QByteArray("a\r\r\nb") << 100 << QList<QByteArray>{"a", "", "b", "END", "END"};
    QTest::newRow("LF CR: the LF stays with the line before")
        << QByteArray("a\n\rb") << 100 << QList<QByteArray>{"a\n", "b", "END", "END"};
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << 100 << QList<QByteArray>{"", "", "END", "END"};
    QTest::newRow("empty file") << QByteArray() << 100 << QList<QByteArray>{"END", "END"};
    QTest::newRow("NUL and 8-bit bytes kept")
        << QByteArray("a\0\x9a\r\n", 5) << 100 << QList<QByteArray>{QByteArray("a\0\x9a", 3), "END", "END"};
    QTest::newRow("line at the cap") << QByteArray("abcde\r\nf") << 5 << QList<QByteArray>{"abcde", "f", "END", "END"};
    QTest::newRow("line over the cap: the answer stays")
        << QByteArray("ab\r\nabcdef\r\ng\r\n") << 5 << QList<QByteArray>{"ab", "TOO LONG", "TOO LONG"};
    QTest::newRow("last line over the cap, without an end")
        << QByteArray("ab\r\nabcdef") << 5 << QList<QByteArray>{"ab", "TOO LONG", "TOO LONG"};
    QTest::newRow("line at the cap, its CR the last byte")
        << QByteArray("abcde\r") << 5 << QList<QByteArray>{"abcde", "END", "END"};
}

void TestLineReader::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, maxLineLength);
    QFETCH(QList<QByteArray>, answers);

    QBuffer whole(&bytes);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QCOMPARE(readAll(whole, maxLineLength), answers);
    // Every line end, CR LF included, across two reads.
    TrickleDevice trickle(bytes);
    QCOMPARE(readAll(trickle, maxLineLength), answers);
}

// The lines before the failure are given; the failure is the answer from then on.
void TestLineReader::failingDevice()
{
    FailingDevice device("jedna\r\ndva\r\ntři\r\n", 9);
    QCOMPARE(readAll(device, 100), (QList<QByteArray>{"jedna", "READ ERROR", "READ ERROR"}));
}

// A device that never ends a line costs no more than the cap.
void TestLineReader::endlessLine()
{
    EndlessDevice device;
    QCOMPARE(readAll(device, 32767), (QList<QByteArray>{"TOO LONG", "TOO LONG"}));
}

QTEST_APPLESS_MAIN(TestLineReader)
#include "tst_linereader.moc"
