/*
 * Tests SingleInstance's lock file. A second holder of the same path is refused while the first
 * holds the lock, and succeeds once the first is destroyed. A lock file written by hand for a
 * process that has already exited is taken over.
 */
#include "gui/main/SingleInstance.h"

#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;

namespace posterak {

class TstSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondCopyRefusedWhileFirstRuns()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"posterak.lock"_s);
        // An optional, so that reset can destroy the first holder partway through the test.
        std::optional<SingleInstance> first(std::in_place, path);
        QVERIFY(first->tryLock());

        SingleInstance second(path);
        QVERIFY(!second.tryLock());
        // The refused start leaves the running copy's lock in place.
        QVERIFY(QFile::exists(path));
        // A brand-new object is refused as well, so the failed attempt by second did not free the
        // lock.
        QVERIFY(!SingleInstance(path).tryLock());

        first.reset();
        QVERIFY(second.tryLock());
    }

    void lockOfAVanishedCopyIsTakenOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"posterak.lock"_s);
        QProcess gone;
        gone.start(u"true"_s, {});
        QVERIFY(gone.waitForFinished());
        // The id of a process that has already finished; the fixed fallback is used when no
        // positive id is reported.
        const qint64 deadPid = gone.processId();
        QFile lock(path);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(deadPid > 0 ? deadPid : 999999) + '\n' +
                   QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
        lock.close();

        QVERIFY(SingleInstance(path).tryLock());
    }
};

} // namespace posterak

QTEST_GUILESS_MAIN(posterak::TstSingleInstance)
#include "tst_singleinstance.moc"
