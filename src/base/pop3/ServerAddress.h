#pragma once

#include "base/pop3/Pop3Types.h"

#include <QString>

namespace posterak::pop3 {

// Where and how to reach an account's server, read from the account file's free-text server field:
//   "host" or "host:port"    port 110, upgraded with STLS when the server offers it
//   "pop3s://host[:port]"    TLS from the first byte, port 995
//   "pop3://host[:port]"     plain, never STLS
// IPv6 literals go in brackets when a port follows ("[::1]:1100"). The text is user input: anything that is
// not one of these forms is refused here rather than handed to the resolver.
class ServerAddress
{
public:
    enum class Security {
        StartTlsIfOffered,
        Tls,
        Plain,
    };

    static constexpr quint16 POP3_PORT = 110;
    static constexpr quint16 POP3S_PORT = 995;

    static posterak::Result<ServerAddress> parse(const QString& text);

    QString host() const;
    quint16 port() const;
    Security security() const;

private:
    QString m_host;
    quint16 m_port = POP3_PORT;
    Security m_security = Security::StartTlsIfOffered;
};

} // namespace posterak::pop3
