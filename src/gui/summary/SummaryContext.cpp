#include "gui/summary/SummaryContext.h"

#include "base/pop3/MailboxSession.h"

namespace posterak {

pop3::SessionOptions SummaryContext::sessionOptions() const
{
    pop3::SessionOptions options = mainPop.options();
    options.timeoutMs = SESSION_TIMEOUT_MS;
    return options;
}

} // namespace posterak
