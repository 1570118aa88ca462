#pragma once

#include "base/pop3/Pop3Protocol.h"

namespace posterak::pop3 {

// The goodbye at the end of a connection, without any I/O: QUIT where the conversation still stands. QUIT
// removes what DELE marked (RFC 1939 section 6), so a connection that sent DELE since the last RSET unmarks
// first: RSET, and QUIT only once RSET is answered +OK. Without that +OK the connection just closes, which keeps
// every message, since the server never enters the UPDATE state. Commands not yet written are forgotten; a QUIT
// already on the wire is the goodbye.
//
// The caller (Pop3Connection) moves the bytes and keeps the time: it calls begin() once, hands every reply that
// comes after it to handle(), writes what the protocol has while they say Wait, and closes the connection when
// they say Close. A server that breaks the protocol meanwhile is past saying goodbye to: the caller closes then
// too.
class Pop3Farewell
{
public:
    enum class Action {
        Wait,  // write what the protocol has and wait for the server's reply
        Close, // nothing more to say or to wait for: close the connection
    };

    // The protocol must outlive the farewell.
    explicit Pop3Farewell(Pop3Protocol& protocol);

    Action begin();
    Action handle(const Pop3Reply& reply);

private:
    Pop3Protocol& m_protocol;
};

} // namespace posterak::pop3
