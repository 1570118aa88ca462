/*
 * Keeps CAPA answers in an ordered map keyed by the lowercased host, the port, the security form
 * and the TLS side. store() erases the entry instead of writing it when the capabilities are not
 * known, and forgetServer() erases both TLS sides of a server at once.
 */
#include "base/pop3/CapabilityCache.h"

namespace posterak::pop3 {

CapabilityCache::Index CapabilityCache::index(const Key& key)
{
    // Host names are not case-sensitive (RFC 4343).
    return {key.host.toLower(), key.port, int(key.security), key.insideTls};
}

std::optional<Pop3Capabilities> CapabilityCache::find(const Key& key) const
{
    const auto found = m_entries.find(index(key));
    if (found == m_entries.end()) {
        return std::nullopt;
    }
    return found->second;
}

void CapabilityCache::store(const Key& key, const Pop3Capabilities& capabilities)
{
    if (!capabilities.known) {
        m_entries.erase(index(key));
        return;
    }
    // A later answer for the same key replaces the earlier one.
    m_entries[index(key)] = capabilities;
}

void CapabilityCache::forgetServer(const Key& key)
{
    Key side = key;
    for (const bool insideTls : {false, true}) {
        side.insideTls = insideTls;
        m_entries.erase(index(side));
    }
}

const std::shared_ptr<CapabilityCache>& CapabilityCache::processWide()
{
    // Created on the first call and kept until the process ends; every caller gets the same shared
    // pointer.
    static const std::shared_ptr<CapabilityCache> cache = std::make_shared<CapabilityCache>();
    return cache;
}

} // namespace posterak::pop3
