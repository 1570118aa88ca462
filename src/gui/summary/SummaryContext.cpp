#include "gui/summary/SummaryContext.h"

#include "base/pop3/MailboxSession.h"
#include "base/pop3/SessionFactory.h"

namespace posterak {

std::unique_ptr<pop3::MailClient> SummaryContext::newSession() const
{
    pop3::SessionOptions options = mainPop.options();
    options.timeoutMs = SESSION_TIMEOUT_MS;
    auto session = std::make_unique<pop3::MailboxSession>();
    session->setOptions(options);
    return session;
}

} // namespace posterak
