#include "gui/main/QtTranslation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

using namespace Qt::StringLiterals;

namespace posterak {

class TstQtTranslation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void messageBoxButtonsInCzech()
    {
        QVERIFY(QtTranslation::install(*qApp));
        QMessageBox box(QMessageBox::Question, u"Konec"_s, u"?"_s, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), u"&Ano"_s);
        QCOMPARE(box.button(QMessageBox::No)->text(), u"&Ne"_s);
    }
};

} // namespace posterak

QTEST_MAIN(posterak::TstQtTranslation)
#include "tst_qttranslation.moc"
