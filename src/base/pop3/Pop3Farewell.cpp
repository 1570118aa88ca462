/*
 * Chooses a connection's last commands without any I/O: begin() drops unwritten commands and
 * queues QUIT, or RSET first when deletions were sent, and handle() turns each later reply into
 * Wait or Close.
 */
#include "base/pop3/Pop3Farewell.h"

namespace posterak::pop3 {

using Kind = Pop3Command::Kind;
using State = Pop3Protocol::State;

Pop3Farewell::Pop3Farewell(Pop3Protocol& protocol) : m_protocol(protocol)
{
}

Pop3Farewell::Action Pop3Farewell::begin()
{
    m_protocol.dropQueued();
    const State state = m_protocol.state();
    // Outside Authorization and Transaction there is no conversation left to end.
    if (state != State::Authorization && state != State::Transaction) {
        return Action::Close;
    }
    if (m_protocol.quitQueued()) {
        return Action::Wait;
    }
    const Pop3Command goodbye{m_protocol.deletionsSent() ? Kind::Rset : Kind::Quit, {}};
    return m_protocol.send(goodbye) == Pop3Protocol::Misuse::None ? Action::Wait : Action::Close;
}

Pop3Farewell::Action Pop3Farewell::handle(const Pop3Reply& reply)
{
    switch (reply.command.kind) {
    case Kind::Rset:
        // Only RSET's +OK leads to QUIT; a -ERR, or a refused QUIT, closes at once and keeps every
        // message.
        return reply.ok && m_protocol.send({Kind::Quit, {}}) == Pop3Protocol::Misuse::None ? Action::Wait
                                                                                           : Action::Close;
    case Kind::Quit:
        return Action::Close;
    default:
        return Action::Wait;
    }
}

} // namespace posterak::pop3
