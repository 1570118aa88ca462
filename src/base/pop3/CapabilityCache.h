#pragma once

#include "base/pop3/Pop3Protocol.h"
#include "base/pop3/ServerAddress.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace posterak::pop3 {

// What CAPA said of each server, so that a later session need not wait a round trip for it. A server is
// its host, port and TLS form; the plain side and the inside of TLS of one server are separate entries
// (RFC 2595 section 4: capabilities seen before TLS say nothing of those after it). Only a fresh CAPA
// answered +OK is ever stored; the connection that uses an entry still sends CAPA and stores the fresh
// answer, so an entry is never older than the last session. It leaves the decisions (STLS, pipelining,
// APOP) to Pop3Connection.
//
// Sessions in different windows share one cache for the life of the process: processWide() is that
// cache, created on first use and owned by this class. Tests pass their own to MailboxSession.
// Not thread-safe: every session runs on the GUI thread.
class CapabilityCache
{
public:
    struct Key
    {
        QString host;
        quint16 port = 0;
        ServerAddress::Security security = ServerAddress::Security::StartTlsIfOffered;
        bool insideTls = false;
    };

    std::optional<Pop3Capabilities> find(const Key& key) const;
    void store(const Key& key, const Pop3Capabilities& capabilities);
    // Both sides of the server go: after a failure, the next session asks afresh.
    void forgetServer(const Key& key);

    static const std::shared_ptr<CapabilityCache>& processWide();

private:
    using Index = std::tuple<QString, quint16, int, bool>;
    static Index index(const Key& key);

    std::map<Index, Pop3Capabilities> m_entries;
};

} // namespace posterak::pop3
