/*
 * Remembers servers that showed TLS, keyed by lower-cased host and port, in a set that only grows
 * while the object lives. reload() rereads the file when its modification time or size differs
 * from what was last read or written, and merges it into the set. remember() inserts a server and
 * saves only when it is new. save() takes the lock file, merges the file once more, writes the
 * whole set and records the written file's time and size.
 */
#include "base/trust/TlsMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <algorithm>

namespace posterak::trust {

using namespace Qt::StringLiterals;

namespace {

// Far more servers than anyone has accounts; a larger file is not ours.
constexpr qint64 MAX_FILE_BYTES = 1024 * 1024;

} // namespace

TlsMemory::Server TlsMemory::server(const QString& host, quint16 port)
{
    return {host.toLower(), port};
}

std::shared_ptr<TlsMemory> TlsMemory::open(const QString& filePath)
{
    auto memory = std::make_shared<TlsMemory>();
    memory->m_filePath = filePath;
    memory->reload();
    return memory;
}

std::set<TlsMemory::Server> TlsMemory::readFile() const
{
    std::set<Server> servers;
    QFile file(m_filePath);
    // An unreadable file forgets its servers, as a damaged one does: it never stops a check.
    if (!file.exists() || file.size() > MAX_FILE_BYTES || !file.open(QIODevice::ReadOnly)) {
        return servers;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        bool ok = false;
        // A line counts only as exactly two single-space-separated words with a port from 1 to
        // 65535: "mail.example.cz 995" is kept, while a blank line or "host  995" with two spaces
        // is skipped.
        const uint port = words.size() == 2 ? words[1].toUInt(&ok) : 0;
        if (ok && port > 0 && port <= 65535 && !words[0].isEmpty()) {
            servers.insert(server(QString::fromUtf8(words[0]), quint16(port)));
        }
    }
    return servers;
}

void TlsMemory::reload()
{
    if (m_filePath.isEmpty()) {
        return;
    }
    const QFileInfo info(m_filePath);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    // A missing file reads as an invalid time and size -1, the same as the initial fields, so a
    // file that is absent at open is not read.
    const qint64 size = info.exists() ? info.size() : -1;
    if (modified == m_readModified && size == m_readSize) {
        return;
    }
    m_readModified = modified;
    m_readSize = size;
    // What this process learnt stays, whatever the file says now.
    m_servers.merge(readFile());
}

bool TlsMemory::requiresTls(const QString& host)
{
    reload();
    const QString wanted = host.toLower();
    // Only the host is compared: TLS seen on any port makes every port of that host require TLS.
    return std::any_of(m_servers.cbegin(), m_servers.cend(),
                       [&wanted](const Server& known) { return known.first == wanted; });
}

Result<void> TlsMemory::remember(const QString& host, quint16 port)
{
    reload();
    // A server that is already known returns success without touching the file.
    if (!m_servers.insert(server(host, port)).second) {
        return Result<void>::success();
    }
    return save();
}

Result<void> TlsMemory::save()
{
    if (m_filePath.isEmpty()) {
        return Result<void>::success();
    }
    const QString shown = QDir::toNativeSeparators(m_filePath);
    QLockFile lock(m_filePath + u".lock"_s);
    // The lock is released when lock goes out of scope, at any return below.
    if (!lock.tryLock(LOCK_WAIT_MS)) {
        return Error{ErrorCode::FileNotWritten,
                     QCoreApplication::translate("TlsMemory", "Soubor %1 nelze zapsat: jiný proces ho drží zamčený.")
                         .arg(shown)};
    }
    // Under the lock, what others wrote meanwhile is read once more and kept.
    m_servers.merge(readFile());
    QSaveFile file(m_filePath);
    QByteArray content;
    for (const auto& [known, port] : m_servers) {
        content += known.toUtf8() + ' ' + QByteArray::number(port) + '\n';
    }
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(content) != content.size() || !file.commit()) {
        return Error{
            ErrorCode::FileNotWritten,
            QCoreApplication::translate("TlsMemory", "Soubor %1 nelze zapsat: %2").arg(shown, file.errorString())};
    }
    // Recording the written file's time and size keeps the next reload from reading it back.
    const QFileInfo written(m_filePath);
    m_readModified = written.lastModified();
    m_readSize = written.size();
    return Result<void>::success();
}

} // namespace posterak::trust
