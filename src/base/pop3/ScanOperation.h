#pragma once

#include "base/pop3/MailboxOperation.h"

#include <optional>

namespace posterak::pop3 {

// STAT, and only when the mailbox differs from the last check (another count or size, or no last check) the
// unique id and size of every message: UIDL and LIST, then QUIT. A quiet mailbox costs one STAT; the
// listing is what tells which messages are new. A server that refuses UIDL or LIST (one without UIDL, one that
// fails to list) still gave the count and size: those stand, and the scan says the listing was refused.
class ScanOperation : public MailboxOperation
{
public:
    explicit ScanOperation(std::optional<MailboxStamp> last);

    QList<Pop3Command> opening() const override;
    Result<MailboxScan> result() const;

protected:
    void onReply(const Pop3Reply& reply) override;

private:
    void refuseListing();

    std::optional<MailboxStamp> m_last;
    MailboxScan m_scan;
};

} // namespace posterak::pop3
