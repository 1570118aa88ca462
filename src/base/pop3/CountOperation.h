#pragma once

#include "base/pop3/MailboxOperation.h"

namespace posterak::pop3 {

// STAT and QUIT: how many messages wait. The count stands once STAT is answered.
class CountOperation : public MailboxOperation
{
public:
    QList<Pop3Command> opening() const override;
    Result<int> result() const;

protected:
    void onReply(const Pop3Reply& reply) override;
};

} // namespace posterak::pop3
