#include "base/trust/TlsMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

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
    QFile file(filePath);
    if (!file.exists()) {
        return memory;
    }
    // An unreadable file forgets its servers, as a damaged one does: it never stops a check.
    if (file.size() > MAX_FILE_BYTES || !file.open(QIODevice::ReadOnly)) {
        return memory;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        bool ok = false;
        const uint port = words.size() == 2 ? words[1].toUInt(&ok) : 0;
        if (ok && port > 0 && port <= 65535 && !words[0].isEmpty()) {
            memory->m_servers.insert(server(QString::fromUtf8(words[0]), quint16(port)));
        }
    }
    return memory;
}

bool TlsMemory::requiresTls(const QString& host, quint16 port) const
{
    return m_servers.count(server(host, port)) > 0;
}

Result<void> TlsMemory::remember(const QString& host, quint16 port)
{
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
    QSaveFile file(m_filePath);
    QByteArray content;
    for (const auto& [host, port] : m_servers) {
        content += host.toUtf8() + ' ' + QByteArray::number(port) + '\n';
    }
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(content) != content.size() || !file.commit()) {
        return Error{
            ErrorCode::FileNotWritten,
            QCoreApplication::translate("TlsMemory", "Soubor %1 nelze zapsat: %2").arg(shown, file.errorString())};
    }
    return Result<void>::success();
}

} // namespace posterak::trust
