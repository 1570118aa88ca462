/*
 * Keeps pinned fingerprints in a map keyed by lower-cased host and port, optionally mirrored in a
 * text file. Every public call first runs refresh(), which reloads only when the file's stamp
 * differs from the one last loaded. load() either fills the map or records a problem and leaves
 * the map empty. Changes go through save(), which refuses while a problem is recorded and replaces
 * the map only after a successful write, so a failed write leaves the pins as they were.
 */
#include "base/trust/CertificatePins.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cctype>

namespace posterak::trust {

using namespace Qt::StringLiterals;

namespace {

// Far more servers than anyone has accounts; a larger file is not ours.
constexpr qint64 MAX_FILE_BYTES = 1024 * 1024;
// A SHA-256 digest is 32 bytes: 64 hex digits, or 95 characters with a colon between each pair.
constexpr qsizetype DIGEST_BYTES = 32;

const QByteArray HEADER = "# Servers trusted by their certificate: host, port, SHA-256 of the certificate (DER).\n";

QString colonHex(const QByteArray& digest)
{
    return QString::fromLatin1(digest.toHex(':').toUpper());
}

// "AB:CD:..." or the same 64 digits without colons, in either case; empty when it is neither.
QString parseFingerprint(QByteArrayView text)
{
    QByteArray digits = text.toByteArray();
    // A 95-character text must have a colon at every third position (2, 5, 8, …); the colons are
    // then dropped, leaving the 64 digits checked below.
    if (digits.size() == DIGEST_BYTES * 3 - 1) {
        for (qsizetype i = 2; i < digits.size(); i += 3) {
            if (digits.at(i) != ':') {
                return {};
            }
        }
        digits.replace(':', QByteArray());
    }
    if (digits.size() != DIGEST_BYTES * 2) {
        return {};
    }
    for (const char c : std::as_const(digits)) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return {};
        }
    }
    // Decoding and re-encoding gives one form for any accepted input, so "ab:cd…" and "ABCD…" are
    // stored as the same upper-case, colon-separated text.
    return colonHex(QByteArray::fromHex(digits));
}

} // namespace

QString CertificatePins::fingerprint(const QByteArray& der)
{
    return colonHex(QCryptographicHash::hash(der, QCryptographicHash::Sha256));
}

QString CertificatePins::serverName(const QString& host, quint16 port)
{
    // A host containing a colon is taken as an IPv6 address and bracketed: "::1" with 995 gives
    // "[::1]:995", while "mail.example.cz" with 110 gives "mail.example.cz:110".
    return (host.contains(u':') ? u"[%1]:%2"_s : u"%1:%2"_s).arg(host, QString::number(port));
}

CertificatePins::Server CertificatePins::server(const QString& host, quint16 port)
{
    return {host.toLower(), port};
}

std::shared_ptr<CertificatePins> CertificatePins::open(const QString& filePath)
{
    auto pins = std::make_shared<CertificatePins>();
    pins->m_filePath = filePath;
    pins->refresh();
    return pins;
}

CertificatePins::Stamp CertificatePins::stamp() const
{
    const QFileInfo info(m_filePath);
    if (!info.exists()) {
        return {};
    }
    // A missing file gives a default stamp with exists false, which compares equal to itself, so a
    // file that stays absent is not reloaded.
    return {true, info.size(), info.lastModified(), info.metadataChangeTime()};
}

void CertificatePins::refresh()
{
    if (m_filePath.isEmpty()) {
        return;
    }
    const Stamp now = stamp();
    // m_loaded is empty until the first refresh, so the first call always loads.
    if (m_loaded && *m_loaded == now) {
        return;
    }
    m_loaded = now;
    load();
}

void CertificatePins::load()
{
    m_pins.clear();
    m_problem.reset();
    // A file that does not exist is an empty, usable store, since the map and the problem were
    // just cleared.
    if (!m_loaded->exists) {
        return;
    }
    const QString shown = QDir::toNativeSeparators(m_filePath);
    QFile file(m_filePath);
    if (!QFileInfo(m_filePath).isFile() || file.size() > MAX_FILE_BYTES || !file.open(QIODevice::ReadOnly)) {
        m_problem = Error{
            ErrorCode::FileUnreadable,
            QCoreApplication::translate("CertificatePins", "soubor %1 s certifikáty, kterým důvěřujete, nelze přečíst")
                .arg(shown)};
        return;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The line number in a damage message is i + 1 and counts comment and blank lines, so it
    // matches the line an editor shows.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const QList<QByteArray> words = line.simplified().split(' ');
        bool ok = false;
        const uint port = words.size() == 3 ? words.at(1).toUInt(&ok) : 0;
        const QString fingerprint = words.size() == 3 ? parseFingerprint(words.at(2)) : QString();
        // A line needs exactly three words once runs of spaces are collapsed, a port from 1 to
        // 65535, and a valid fingerprint; a single bad line empties the whole map, so no pin from
        // a damaged file is used.
        if (!ok || port == 0 || port > 65535 || fingerprint.isEmpty() || words.at(0).contains('\0')) {
            m_pins.clear();
            m_problem =
                Error{ErrorCode::FileDamaged,
                      QCoreApplication::translate("CertificatePins",
                                                  "soubor %1 s certifikáty, kterým důvěřujete, je poškozený (řádek %2)")
                          .arg(shown, QString::number(i + 1))};
            return;
        }
        // A later line for the same host and port replaces an earlier one.
        m_pins[server(QString::fromUtf8(words.at(0)), quint16(port))] = fingerprint;
    }
}

Result<void> CertificatePins::usable()
{
    refresh();
    if (m_problem) {
        return *m_problem;
    }
    return Result<void>::success();
}

std::optional<QString> CertificatePins::find(const QString& host, quint16 port)
{
    refresh();
    const auto found = m_pins.find(server(host, port));
    if (m_problem || found == m_pins.end()) {
        return std::nullopt;
    }
    return found->second;
}

QList<CertificatePins::Pin> CertificatePins::pins()
{
    refresh();
    QList<Pin> all;
    for (const auto& [key, fingerprint] : m_pins) {
        all.append({key.first, key.second, fingerprint});
    }
    return all;
}

Result<void> CertificatePins::pin(const QString& host, quint16 port, const QString& fingerprint)
{
    refresh();
    const QString normal = parseFingerprint(fingerprint.toLatin1());
    // The input is checked before the store's state, so bad input gives InvalidInput even when the
    // file is unusable; a host with a space would split into extra words when the file is read
    // back.
    if (normal.isEmpty() || host.isEmpty() || host.contains(u' ') || port == 0) {
        return Error{ErrorCode::InvalidInput,
                     QCoreApplication::translate("CertificatePins", "neplatný server nebo otisk certifikátu")};
    }
    std::map<Server, QString> changed = m_pins;
    changed[server(host, port)] = normal;
    return save(std::move(changed));
}

Result<void> CertificatePins::remove(const QString& host, quint16 port)
{
    refresh();
    std::map<Server, QString> changed = m_pins;
    // With a recorded problem, the missing-pin check is skipped and save() returns that problem
    // instead.
    if (!m_problem && changed.erase(server(host, port)) == 0) {
        return Error{ErrorCode::InvalidInput,
                     QCoreApplication::translate("CertificatePins",
                                                 "server %1 port %2 nemá žádný certifikát, kterému důvěřujete")
                         .arg(host, QString::number(port))};
    }
    return save(std::move(changed));
}

Result<void> CertificatePins::save(std::map<Server, QString> pins)
{
    // A file that could not be read may hold pins still: it is never written over.
    if (m_problem) {
        return *m_problem;
    }
    if (!m_filePath.isEmpty()) {
        QByteArray content = HEADER;
        for (const auto& [key, fingerprint] : pins) {
            // Entries come out in map order, sorted by lower-cased host and then port, each as
            // "host port fingerprint".
            content += key.first.toUtf8() + ' ' + QByteArray::number(key.second) + ' ' + fingerprint.toLatin1() + '\n';
        }
        QSaveFile file(m_filePath);
        if (!file.open(QIODevice::WriteOnly) ||
            !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(content) != content.size() || !file.commit()) {
            return Error{ErrorCode::FileNotWritten,
                         QCoreApplication::translate("CertificatePins", "soubor %1 nelze zapsat: %2")
                             .arg(QDir::toNativeSeparators(m_filePath), file.errorString())};
        }
        // Recording the stamp of the file just written keeps the next refresh from reading it
        // back.
        m_loaded = stamp();
    }
    m_pins = std::move(pins);
    return Result<void>::success();
}

} // namespace posterak::trust
