#pragma once

#include "base/common/Result.h"

#include <QString>
#include <memory>
#include <set>
#include <utility>

namespace posterak::trust {

// The servers that once offered STLS or were reached over TLS, so that a server whose STLS has gone
// missing (an attacker on the path only has to delete it from CAPA) never gets the password in the clear.
// A server is its host (case-insensitive, RFC 4343) and port. Sessions share one memory: it is passed to
// them in SessionOptions, and Pop3Login refuses a plain login to a remembered server.
//
// With a file it survives restarts: the file (TLS_FILE_NAME in the data folder) is read once by open() and
// written again, beside and renamed into place with mode 0600, whenever a server is added. Its lines are
// "host port"; lines that are not are skipped, so a damaged file forgets servers but never stops a check.
// Forgetting a server is the user's to do by editing the file. Not thread-safe: sessions run on one thread.
class TlsMemory
{
public:
    static constexpr const char* TLS_FILE_NAME = "tls-servers.txt";

    TlsMemory() = default; // in memory only
    static std::shared_ptr<TlsMemory> open(const QString& filePath);

    bool requiresTls(const QString& host, quint16 port) const;
    // Adds the server. Fails when the file could not be written; the server is still remembered for this run.
    Result<void> remember(const QString& host, quint16 port);

private:
    using Server = std::pair<QString, quint16>;
    static Server server(const QString& host, quint16 port);
    Result<void> save();

    QString m_filePath;
    std::set<Server> m_servers;
};

} // namespace posterak::trust
