#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace posterak {

// Hands the download of all mail over to the system's default mail client, without blocking the caller's thread:
// on Linux the desktop's mailto: handler started without an address (MailClientLauncher); on Windows a Simple MAPI
// log-on with forced download (MAPILogon with MAPI_FORCE_DOWNLOAD, then MAPILogoff, from the system's MAPI32.DLL),
// which returns once the mail client has fetched the mail. The answer comes as finished() exactly once per start().
class MailHandOver : public QObject
{
    Q_OBJECT
public:
    explicit MailHandOver(QObject* parent = nullptr);
    ~MailHandOver() override;

    void start();
    bool isRunning() const;

Q_SIGNALS:
    // started false comes with a sentence for the user saying why.
    void finished(bool started, const QString& problem);

private:
    struct Work;
    std::unique_ptr<Work> m_work;
};

} // namespace posterak
