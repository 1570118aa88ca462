#include "base/tray/BalloonText.h"

#include <QList>
#include <QStringList>
#include <QTest>
#include <utility>

using namespace Qt::StringLiterals;
using namespace posterak;

namespace {

using Counts = QList<std::pair<QString, int>>;

// The balloon as a round builds it from the sentences: a line per account, then the total and the hint.
QString built(const Counts& accounts)
{
    QString text;
    qint64 total = 0;
    for (const auto& [name, count] : accounts) {
        text += balloontext::accountLine(name, count);
        total += count;
    }
    return text + balloontext::ending(total);
}

// The same text written out, each account with one message.
QString written(const QStringList& accounts, int total)
{
    QStringList lines;
    for (const QString& name : accounts) {
        lines.append(u"Na účtu '%1' máte 1 zpráv."_s.arg(name));
    }
    lines.append(u"Celkem: %1 zpráv na všech účtech."_s.arg(total));
    lines.append(u"Klikněte na ikonu pro stažení."_s);
    return lines.join(u"\r\n"_s);
}

Counts ones(const QStringList& names)
{
    Counts counts;
    for (const QString& name : names) {
        counts.append({name, 1});
    }
    return counts;
}

QStringList names(int count, int length)
{
    QStringList result;
    for (int i = 1; i <= count; ++i) {
        result.append(QString::number(i).rightJustified(length, u'x'));
    }
    return result;
}

} // namespace

class TestBalloonText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sentencesFitted_data();
    void sentencesFitted();
    void cutWithoutShape();
};

void TestBalloonText::sentencesFitted_data()
{
    QTest::addColumn<Counts>("accounts");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two accounts, each line and the total as said")
        << Counts{{u"A"_s, 2}, {u"B"_s, 1}}
        << u"Na účtu 'A' máte 2 zpráv.\r\nNa účtu 'B' máte 1 zpráv.\r\nCelkem: 3 zpráv na všech účtech.\r\n"
           u"Klikněte na ikonu pro stažení."_s;
    QTest::newRow("one message: zpráv all the same")
        << Counts{{u"Práce"_s, 1}}
        << u"Na účtu 'Práce' máte 1 zpráv.\r\nCelkem: 1 zpráv na všech účtech.\r\nKlikněte na ikonu pro stažení."_s;
    QTest::newRow("a name with a percent sign stays as written")
        << Counts{{u"100%1"_s, 4}}
        << u"Na účtu '100%1' máte 4 zpráv.\r\nCelkem: 4 zpráv na všech účtech.\r\nKlikněte na ikonu pro stažení."_s;

    // 12 accounts of 20 letters: 46 characters a line with its line end, so 3 lines stay with the count and
    // the closing lines.
    const QStringList twelve = names(12, 20);
    QString expected = written(twelve.mid(0, 3), 12);
    expected.insert(expected.indexOf(u"Celkem"_s), u"… a další účty (9)\r\n"_s);
    QTest::newRow("many accounts: first lines, the rest counted, total and hint") << ones(twelve) << expected;

    // One account whose name alone fills the field: nothing of it stays, the total does.
    QTest::newRow("first line too long for the field")
        << ones({QString(300, u'j'), u"Domů"_s})
        << u"… a další účty (2)\r\nCelkem: 2 zpráv na všech účtech.\r\nKlikněte na ikonu pro stažení."_s;
}

void TestBalloonText::sentencesFitted()
{
    QFETCH(Counts, accounts);
    QFETCH(QString, expected);

    const QString fitted = balloontext::fit(built(accounts), 255);
    QCOMPARE(fitted, expected);
    QVERIFY(fitted.size() <= 255);
}

void TestBalloonText::cutWithoutShape()
{
    QCOMPARE(balloontext::fit(QString(300, u'a'), 255), QString(255, u'a'));
}

QTEST_GUILESS_MAIN(TestBalloonText)
#include "tst_balloontext.moc"
