#pragma once

#include "base/common/Result.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <set>
#include <utility>

namespace posterak::trust {

// The servers that once offered STLS or were reached over TLS, so that a server whose STLS has gone
// missing (an attacker on the path only has to delete it from CAPA) never gets the password in the clear.
// A server is its host (case-insensitive, RFC 4343), whatever the port: "pop3s://host" and "host" reach the
// same server, so TLS seen on either protects both. Sessions share one memory: it is passed to them in
// SessionOptions, and Pop3Login refuses a plain login to a remembered server.
//
// With a file it survives restarts and is shared by every process of the data folder (the program and any
// number of posterak-cli runs): it is read again whenever it changed on disk, and a server is added by
// reading it again and writing the union, beside and renamed into place with mode 0600, under a lock file
// (TLS_FILE_NAME + ".lock"), so that no process writes over what another has just learnt. Its lines are
// "host port"; lines that are not are skipped, so a damaged file forgets servers but never stops a check.
// Forgetting a server is the user's to do by editing the file. Not thread-safe: sessions run on one thread.
class TlsMemory
{
public:
    static constexpr const char* TLS_FILE_NAME = "tls-servers.txt";
    static constexpr int LOCK_WAIT_MS = 5000;

    TlsMemory() = default; // in memory only
    static std::shared_ptr<TlsMemory> open(const QString& filePath);

    bool requiresTls(const QString& host);
    // Adds the server. Fails when the file could not be written (or its lock not taken); the server is still
    // remembered for this run.
    Result<void> remember(const QString& host, quint16 port);

private:
    using Server = std::pair<QString, quint16>;
    static Server server(const QString& host, quint16 port);
    // The servers of the file, when it changed since it was last read.
    void reload();
    std::set<Server> readFile() const;
    Result<void> save();

    QString m_filePath;
    std::set<Server> m_servers;
    QDateTime m_readModified;
    qint64 m_readSize = -1;
};

} // namespace posterak::trust
