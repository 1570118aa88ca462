#include "base/pop3/SessionFactory.h"

#include "base/pop3/SessionEngine.h"

namespace posterak::pop3 {

SessionFactory::SessionFactory(QObject* parent) : QObject(parent)
{
}

void SessionFactory::setOptions(const SessionOptions& options)
{
    m_options = options;
}

const SessionOptions& SessionFactory::options() const
{
    return m_options;
}

std::unique_ptr<MailClient> SessionFactory::createClient()
{
    m_made.removeAll(nullptr);
    std::unique_ptr<MailClient> session = createSession(m_options);
    m_made.append(session.get());
    return session;
}

void SessionFactory::abort()
{
    // A slot of an aborted session may destroy or create others; work on a copy of the list.
    const QList<QPointer<MailClient>> made = m_made;
    for (const QPointer<MailClient>& client : made) {
        if (client) {
            client->abort();
        }
    }
}

} // namespace posterak::pop3
