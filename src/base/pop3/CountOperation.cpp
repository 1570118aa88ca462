/*
 * Sends STAT then QUIT and completes as soon as STAT's count is taken, with no limit below int's
 * maximum; result() gives that count, or the operation's error once it has failed.
 */
#include "base/pop3/CountOperation.h"

#include <limits>

namespace posterak::pop3 {

using Kind = Pop3Command::Kind;

QList<Pop3Command> CountOperation::opening() const
{
    return {{Kind::Stat, {}}, {Kind::Quit, {}}};
}

void CountOperation::onReply(const Pop3Reply& reply)
{
    if (reply.command.kind == Kind::Stat && takeCount(reply, std::numeric_limits<int>::max())) {
        setComplete();
    }
}

Result<int> CountOperation::result() const
{
    if (failed()) {
        return error();
    }
    return int(messageCount());
}

} // namespace posterak::pop3
