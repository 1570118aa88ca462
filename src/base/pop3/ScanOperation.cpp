/*
 * Fills one MailboxScan as replies arrive. The STAT reply sets the count and size and decides
 * whether UIDL and LIST are queued. Their replies fill the numbered summaries in place, and LIST's
 * reply completes the operation. result() returns the gathered scan, or the operation's error.
 */
#include "base/pop3/ScanOperation.h"

#include "base/pop3/ListOperation.h"

namespace posterak::pop3 {

using Kind = Pop3Command::Kind;

ScanOperation::ScanOperation(std::optional<MailboxStamp> last) : m_last(last)
{
}

QList<Pop3Command> ScanOperation::opening() const
{
    return {{Kind::Stat, {}}};
}

void ScanOperation::onReply(const Pop3Reply& reply)
{
    switch (reply.command.kind) {
    case Kind::Stat: {
        // When takeCount rejects the reply, nothing is queued, not even QUIT.
        if (!takeCount(reply, ListOperation::MAX_LISTED_MESSAGES)) {
            return;
        }
        // RFC 1939 section 5: "+OK nn mm", the count and the size in octets.
        m_scan.count = int(messageCount());
        // The size is the second space-separated word of the reply text. A missing or non-numeric
        // word leaves it 0.
        m_scan.size = Pop3Protocol::parseNumber(reply.text.split(' ').value(1)).value_or(0);
        const bool unchanged = m_last && m_last->count == m_scan.count && m_last->size == m_scan.size;
        // An empty mailbox gets an empty list rather than none, so the caller sees no messages
        // instead of "unchanged".
        if (unchanged || m_scan.count == 0) {
            if (m_scan.count == 0) {
                m_scan.messages = QList<MessageSummary>{};
            }
            setComplete();
        } else {
            // giveTime gets the message count. Each summary is numbered 1..count so UIDL and LIST
            // can fill them by number.
            giveTime(m_scan.count);
            m_scan.messages = QList<MessageSummary>(m_scan.count);
            for (int i = 0; i < m_scan.count; ++i) {
                (*m_scan.messages)[i].number = i + 1;
            }
            queue({Kind::Uidl, {}});
            queue({Kind::List, {}});
        }
        // QUIT goes after whatever was queued, on every path past an accepted STAT.
        queueLast({Kind::Quit, {}});
        return;
    }
    case Kind::Uidl:
        if (!reply.ok) {
            refuseListing();
            return;
        }
        if (m_scan.messages) {
            takeUids(reply, *m_scan.messages);
        }
        return;
    case Kind::List:
        if (!reply.ok) {
            // A refused UIDL has already dropped the list, so LIST's sizes have nowhere to go.
            // Either way, LIST's reply ends the scan.
            refuseListing();
        } else if (m_scan.messages) {
            takeSizes(reply, *m_scan.messages);
        }
        setComplete();
        return;
    default:
        return;
    }
}

// STAT's count stands; without both listings no message can be told by its unique id and size.
void ScanOperation::refuseListing()
{
    m_scan.listingRefused = true;
    m_scan.messages.reset();
}

Result<MailboxScan> ScanOperation::result() const
{
    // An error outweighs whatever the scan had gathered.
    if (failed()) {
        return error();
    }
    return m_scan;
}

} // namespace posterak::pop3
