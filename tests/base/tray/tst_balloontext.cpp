#include "base/tray/BalloonText.h"

#include <QStringList>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak;

namespace {

// The balloon text as a round builds it: a line per account, the total, the hint, joined by CR LF.
QString balloon(const QStringList& accounts, int total)
{
    QStringList lines;
    for (const QString& name : accounts) {
        lines.append(u"Na účtu '%1' máte 1 zpráv."_s.arg(name));
    }
    lines.append(u"Celkem: %1 zpráv na všech účtech."_s.arg(total));
    lines.append(u"Klikněte na ikonu pro stažení."_s);
    return lines.join(u"\r\n"_s);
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
    void fit_data();
    void fit();
};

void TestBalloonText::fit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString fits = balloon({u"Práce"_s, u"Domů"_s}, 2);
    QTest::newRow("fits: unchanged") << fits << fits;

    // 12 accounts of 20 letters: 46 characters a line with its line end, so 3 lines stay with the count and
    // the closing lines.
    const QStringList twelve = names(12, 20);
    QString expected = balloon(twelve.mid(0, 3), 12);
    expected.insert(expected.indexOf(u"Celkem"_s), u"… a další účty (9)\r\n"_s);
    QTest::newRow("many accounts: first lines, the rest counted, total and hint") << balloon(twelve, 12) << expected;

    // One account whose name alone fills the field: nothing of it stays, the total does.
    const QString huge = balloon({QString(300, u'j'), u"Domů"_s}, 2);
    QTest::newRow("first line too long for the field")
        << huge << u"… a další účty (2)\r\nCelkem: 2 zpráv na všech účtech.\r\nKlikněte na ikonu pro stažení."_s;

    QTest::newRow("no such shape: cut at the field") << QString(300, u'a') << QString(255, u'a');
}

void TestBalloonText::fit()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    const QString fitted = fitBalloonText(text, 255);
    QCOMPARE(fitted, expected);
    QVERIFY(fitted.size() <= 255);
}

QTEST_GUILESS_MAIN(TestBalloonText)
#include "tst_balloontext.moc"
