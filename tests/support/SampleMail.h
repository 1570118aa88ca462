#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace posterak::testing {

// A message as a mail server stores it, and how Posterak must show its sender and subject.
struct SampleMessage
{
    QByteArray raw; // CR LF line ends
    QString from;
    QString subject;
};

struct SampleMailbox
{
    QString user;
    QList<SampleMessage> messages;
};

// The mail of the test servers: Czech senders and subjects as they arrive in practice (RFC 2047 words in
// UTF-8 and iso-8859-2, folded lines, raw 8-bit UTF-8 and windows-1250 headers), one mailbox per test
// that deletes, large generated mailboxes for the benchmarks, and twenty small ones for the long run.
class SampleMail
{
public:
    // The mailboxes of a set: "tests", "bench", "demo" or "soak"; none for another name.
    static QList<SampleMailbox> mailboxes(const QString& set);
    // One mailbox of any set by its user name; no messages for an unknown name.
    static SampleMailbox mailbox(const QString& user);
    // The n-th generated message (n from 1), with a rotating Czech sender and a numbered subject.
    static SampleMessage numbered(int n);
};

} // namespace posterak::testing
