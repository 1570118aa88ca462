#pragma once

#include "base/accounts/Account.h"
#include "base/pop3/Pop3Types.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <memory>

class QCommandLineParser;

namespace posterak {

namespace trust {
class CertificatePins;
}

// The options of the commands that talk to servers (--account, --timeout, --ca-file) and what a session of
// them needs from the data folder: config.cfg's time-out, the accounts of ucty.dat, the servers once seen
// with TLS and the pinned certificates. The commands' own options and output are their own.
class ServerOptions
{
public:
    static constexpr int DEFAULT_TIMEOUT_MS = 10000;

    const QCommandLineOption account{QStringLiteral("account"), QStringLiteral("Only the account of this name."),
                                     QStringLiteral("name")};
    const QCommandLineOption timeout{QStringLiteral("timeout"), QStringLiteral("Server time-out in milliseconds."),
                                     QStringLiteral("ms")};
    const QCommandLineOption caFile{QStringLiteral("ca-file"), QStringLiteral("Also trust this certificate authority."),
                                    QStringLiteral("file")};

    // The data folder's pinned certificates.
    static std::shared_ptr<trust::CertificatePins> openPins();

    void addTo(QCommandLineParser& parser) const;
    // The session's time-out, certificate authority, TLS memory and pins; an error text (and `session` partly
    // filled) when an option is bad or the pinned certificates cannot be read.
    QString readSession(const QCommandLineParser& parser, pop3::SessionOptions& session) const;
    // The account named by --account (every account of that name), or else every active account; an error
    // text when ucty.dat cannot be read or no account has the name.
    QString readAccounts(const QCommandLineParser& parser, QList<Account>& accounts) const;
};

} // namespace posterak
