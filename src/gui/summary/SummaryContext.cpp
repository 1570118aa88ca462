/*
 * Builds the summary windows' own session from the main session's options, with only the time-out
 * replaced.
 */
#include "gui/summary/SummaryContext.h"

#include "base/pop3/SessionEngine.h"
#include "base/pop3/SessionFactory.h"

namespace posterak {

std::unique_ptr<pop3::MailClient> SummaryContext::newSession() const
{
    pop3::SessionOptions options = mainPop.options();
    options.timeoutMs = SESSION_TIMEOUT_MS;
    return pop3::createSession(options);
}

} // namespace posterak
