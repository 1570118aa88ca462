/*
 * Finds and starts the mailto: handler without blocking. start runs the query as a child process
 * under a deadline timer. Three paths end the attempt: the query exits, the query fails to start,
 * or the timer fires. All three reach finish, which tears down the process and the timer and emits
 * finished. A non-null m_query is the running state, and finish returns at once when it is null,
 * so a path that loses the race emits nothing.
 */
#include "base/desktop/MailClientLauncher.h"

#include "base/desktop/DesktopEntry.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

QString noClientText()
{
    return QCoreApplication::translate("MailClientLauncher", "Není nastaven žádný výchozí poštovní program.");
}

QString cannotStartText()
{
    return QCoreApplication::translate("MailClientLauncher", "Poštovní program se nepodařilo spustit.");
}

} // namespace

MailClientLauncher::MailClientLauncher(QObject* parent)
    : QObject(parent), m_queryProgram(u"xdg-mime"_s),
      m_queryArguments({u"query"_s, u"default"_s, u"x-scheme-handler/mailto"_s})
{
}

// Disconnects first, so that killing the query cannot call finish on a half-destroyed object. The
// wait lets the child end before Qt deletes the QProcess with its parent.
MailClientLauncher::~MailClientLauncher()
{
    if (m_query) {
        m_query->disconnect(this);
        m_query->kill();
        m_query->waitForFinished(1000);
    }
}

void MailClientLauncher::setQueryCommand(const QString& program, const QStringList& arguments)
{
    m_queryProgram = program;
    m_queryArguments = arguments;
}

bool MailClientLauncher::isRunning() const
{
    return m_query != nullptr;
}

void MailClientLauncher::start()
{
    // A second start while a query runs neither restarts it nor adds another finished signal.
    if (m_query) {
        return;
    }
    m_query = new QProcess(this);
    // Keeping stderr apart stops the query's error text from mixing into the ID read from stdout.
    m_query->setProcessChannelMode(QProcess::SeparateChannels);
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_query, &QProcess::finished, this, &MailClientLauncher::onQueryFinished);
    connect(m_query, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failure to start is handled here. Any other failure either reaches
        // onQueryFinished or is ended by the deadline.
        if (error == QProcess::FailedToStart) {
            finish(false, noClientText() + QCoreApplication::translate("MailClientLauncher",
                                                                       " (Program %1 chybí; je v balíku xdg-utils.)")
                                               .arg(m_queryProgram));
        }
    });
    connect(m_deadline, &QTimer::timeout, this, [this] {
        finish(false, QCoreApplication::translate("MailClientLauncher",
                                                  "Výchozí poštovní program se nepodařilo včas zjistit."));
    });
    // The deadline is armed before the process starts, so the 5000 ms bound also covers starting
    // it.
    m_deadline->start(QUERY_TIMEOUT_MS);
    m_query->start(m_queryProgram, m_queryArguments, QIODevice::ReadOnly);
}

void MailClientLauncher::onQueryFinished()
{
    if (m_query->exitStatus() != QProcess::NormalExit || m_query->exitCode() != 0) {
        finish(false, noClientText());
        return;
    }
    // Only the first 4096 bytes and the first line are used; trimming drops the line end and
    // surrounding blanks.
    const QByteArray output = m_query->readAllStandardOutput().left(4096);
    const QString firstLine = QString::fromUtf8(output).section(u'\n', 0, 0).trimmed();
    if (firstLine.isEmpty()) {
        finish(false, noClientText());
        return;
    }
    launch(firstLine);
}

void MailClientLauncher::launch(const QString& desktopFileId)
{
    const QString path = DesktopEntry::locate(desktopFileId);
    QFile file(path);
    // The empty-path test runs first, so no open is tried for an ID that locate rejected.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        finish(false, noClientText());
        return;
    }
    // At most 1 MiB of the file is read, and anything beyond it is ignored.
    const DesktopEntry entry = DesktopEntry::parse(file.read(1024 * 1024));
    const std::optional<QStringList> command = entry.splitExec(entry.exec());
    // An entry that is not an Application, is Hidden, or has no usable Exec counts as no client.
    if (!entry.isApplication() || entry.isHidden() || !command) {
        finish(false, noClientText());
        return;
    }
    QStringList arguments = *command;
    // splitExec returns a non-empty list with a non-empty first item, so takeFirst always yields a
    // program.
    const QString program = arguments.takeFirst();
    // Started detached, the mail client is not a child of this object and keeps running after it.
    if (!QProcess::startDetached(program, arguments)) {
        finish(false, cannotStartText());
        return;
    }
    finish(true, {});
}

void MailClientLauncher::finish(bool started, const QString& problem)
{
    if (!m_query) {
        return;
    }
    m_deadline->stop();
    m_deadline->deleteLater();
    m_deadline = nullptr;
    m_query->disconnect(this);
    // After kill() the process still counts as running until its finished signal arrives; that is
    // why deletion is tied to that signal.
    if (m_query->state() != QProcess::NotRunning) {
        m_query->kill();
    }
    // Deleting a QProcess that still runs would wait for it; let it go once it has ended.
    connect(m_query, &QProcess::finished, m_query, &QObject::deleteLater);
    if (m_query->state() == QProcess::NotRunning) {
        m_query->deleteLater();
    }
    // The pointer is cleared before the signal, so slots see isRunning() false and may call
    // start() again.
    m_query = nullptr;
    Q_EMIT finished(started, problem);
}

} // namespace posterak
