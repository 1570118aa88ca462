#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace posterak::bench {

// The fastest a correct POP3 client can be on a given link: it opens TLS, waits for the greeting (RFC 1939:
// the session starts with it), sends the login (USER and PASS at once), waits for its reply (a server may
// lose what arrives behind the login) and then sends every other command of the task at once, without
// waiting for any reply, then reads the replies. The time it takes is the limit the engine is measured
// against.
class ReferenceClient
{
public:
    struct Outcome
    {
        std::optional<std::chrono::nanoseconds> elapsed; // empty on failure
        QString error;
    };

    // Connects to 127.0.0.1:port with TLS from the first byte, trusting caFile, and runs `commands`
    // (each without its CR LF); the last is expected to be QUIT.
    static Outcome run(quint16 port, const QString& caFile, const QList<QByteArray>& commands);
};

} // namespace posterak::bench
