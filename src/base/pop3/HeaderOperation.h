#pragma once

#include "base/pop3/MailboxOperation.h"

namespace posterak::pop3 {

// One message's header, checked by its unique id: STAT and UIDL n at once; only when the id has moved, the
// whole UIDL listing to find it; then LIST n for its size and TOP n 0 for the header, and QUIT. sizeKb is the
// size rounded up to whole kilobytes (1 to 1024 bytes give 1).
class HeaderOperation : public MailboxOperation
{
public:
    explicit HeaderOperation(MessageRef wanted);

    QList<Pop3Command> opening() const override;
    Result<HeaderInfo> result() const;

protected:
    void onReply(const Pop3Reply& reply) override;

private:
    bool checksNumberFirst() const;
    void fetch(qint64 number);

    MessageRef m_wanted;
    HeaderInfo m_header;
};

} // namespace posterak::pop3
