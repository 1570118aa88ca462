#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;
class QTimer;

namespace posterak {

// Hands the download of mail over to the desktop's default mail client: the application registered
// for mailto: links, as xdg-mime names it, started from its desktop entry without an address so that
// it opens its mailbox rather than a new message. Asks and starts without blocking the caller's
// thread; the answer comes as finished() exactly once per start().
class MailClientLauncher : public QObject
{
    Q_OBJECT
public:
    static constexpr int QUERY_TIMEOUT_MS = 5000;

    explicit MailClientLauncher(QObject* parent = nullptr);
    ~MailClientLauncher() override;

    // The command that prints the handler's desktop file ID; xdg-mime unless a test says otherwise.
    void setQueryCommand(const QString& program, const QStringList& arguments);

    void start();
    bool isRunning() const;

Q_SIGNALS:
    // started false comes with a Czech sentence for the user saying why.
    void finished(bool started, const QString& problem);

private:
    void onQueryFinished();
    void launch(const QString& desktopFileId);
    void finish(bool started, const QString& problem);

    QString m_queryProgram;
    QStringList m_queryArguments;
    QProcess* m_query = nullptr;
    QTimer* m_deadline = nullptr;
};

} // namespace posterak
