#pragma once

#include "base/pop3/MailClient.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace posterak::pop3 {

// The main window's session component: it makes a MailboxSession with its options for every account check,
// and its abort() (the Quit of the component) ends every session it made that still runs. The sessions
// belong to whoever asked for them; this class only keeps track of them.
class SessionFactory : public QObject, public MailClientFactory
{
    Q_OBJECT
public:
    explicit SessionFactory(QObject* parent = nullptr);

    void setOptions(const SessionOptions& options);
    const SessionOptions& options() const;

    std::unique_ptr<MailClient> createClient() override;
    void abort();

private:
    SessionOptions m_options;
    QList<QPointer<MailClient>> m_made;
};

} // namespace posterak::pop3
