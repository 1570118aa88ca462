#pragma once

#include "base/common/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace posterak::trust {

// The certificates the user chose to trust, each for exactly one server (host and port): a server with a pin
// is accepted exactly when it presents that certificate, whatever the authorities say of it, and a pin
// never vouches for any other server. A pin is the SHA-256 fingerprint of the certificate (DER), written as
// openssl prints it ("AB:CD:..."). A server is its host, case-insensitive (RFC 4343), and port; "localhost"
// and "127.0.0.1" are different servers, as they are different names in a certificate.
//
// With a file (PIN_FILE_NAME in the data folder) the pins are shared with every other process of the user:
// the file is read again whenever it changed on disk, so a pin added by posterak-cli reaches the running
// program's next check. It is written beside and renamed into place, mode 0600. A file that cannot be read
// or is damaged makes the store unusable (usable() says why): a check cannot know whether its server was
// pinned, so the caller refuses it, and nothing is written over the file. Its lines are "host port
// fingerprint"; blank lines and lines starting with "#" are comments.
//
// Sessions share one store, passed to them in SessionOptions; the windows and the CLI use the same one. Not
// thread-safe: sessions run on one thread.
class CertificatePins
{
public:
    static constexpr const char* PIN_FILE_NAME = "certificate-pins.txt";

    struct Pin
    {
        QString host;
        quint16 port = 0;
        QString fingerprint;
    };

    CertificatePins() = default; // in memory only
    static std::shared_ptr<CertificatePins> open(const QString& filePath);

    // "AB:CD:...": SHA-256 of the certificate in DER, upper-case hexadecimal pairs.
    static QString fingerprint(const QByteArray& der);
    // "host:port" as an account's server field writes it ("[::1]:995" for an IPv6 address).
    static QString serverName(const QString& host, quint16 port);

    // Success while the pins are usable; else FileUnreadable or FileDamaged with a short Czech sentence saying
    // which file (and which line). Each of these calls reads the file again first when it changed.
    Result<void> usable();
    // The fingerprint pinned for the server; none when it has no pin, or when the store is unusable.
    std::optional<QString> find(const QString& host, quint16 port);
    // Every pin, sorted by host and port.
    QList<Pin> pins();
    // Pins the fingerprint for the server, replacing any pin it had. Nothing changes when the store is unusable
    // (its error), the server or fingerprint would not make a line of the file (InvalidInput) or the file could
    // not be written (FileNotWritten).
    Result<void> pin(const QString& host, quint16 port, const QString& fingerprint);
    // As pin(); also InvalidInput when the server had no pin.
    Result<void> remove(const QString& host, quint16 port);

private:
    using Server = std::pair<QString, quint16>;
    struct Stamp
    {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        QDateTime changed;
        bool operator==(const Stamp&) const = default;
    };

    static Server server(const QString& host, quint16 port);
    Stamp stamp() const;
    void refresh();
    void load();
    Result<void> save(std::map<Server, QString> pins);

    QString m_filePath;
    std::optional<Stamp> m_loaded;
    std::map<Server, QString> m_pins;
    std::optional<Error> m_problem; // why the file cannot be used
};

} // namespace posterak::trust
