/*
 * Turns the server options of a parsed command line into a POP3 session's settings and a list of
 * accounts, reading config.cfg, ucty.dat, the TLS memory and the certificate pins from the data
 * folder. A command calls addTo before parsing, then readSession and readAccounts; each returns an
 * empty string on success and an error text otherwise. openPins is shared with the trust command,
 * which also uses the pins without a session.
 */
#include "cli/ServerOptions.h"

#include "base/accounts/AccountFile.h"
#include "base/common/ErrorText.h"
#include "base/settings/ConfigFile.h"
#include "base/settings/DataDir.h"
#include "base/trust/CertificatePins.h"
#include "base/trust/TlsMemory.h"

#include <QCommandLineParser>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace posterak {

std::shared_ptr<trust::CertificatePins> ServerOptions::openPins()
{
    return trust::CertificatePins::open(DataDir::filePath(QString::fromLatin1(trust::CertificatePins::PIN_FILE_NAME)));
}

void ServerOptions::addTo(QCommandLineParser& parser) const
{
    parser.addOptions({account, timeout, caFile});
}

QString ServerOptions::readSession(const QCommandLineParser& parser, pop3::SessionOptions& session) const
{
    // --timeout takes precedence over config.cfg: `--timeout 0` or `--timeout abc` is an error,
    // while a config.cfg time-out of 0 falls back to 10000.
    qint32 poptimeout = DEFAULT_TIMEOUT_MS;
    if (parser.isSet(timeout)) {
        bool ok = false;
        poptimeout = parser.value(timeout).toInt(&ok);
        if (!ok || poptimeout < 1) {
            return u"--timeout must be a positive number of milliseconds"_s;
        }
    } else {
        qint32 balloon = 0;
        nacti_nastaveni(DataDir::filePath(u"config.cfg"_s), poptimeout, balloon);
        // A zero or negative time-out in config.cfg would fail every session at once.
        if (poptimeout < 1) {
            poptimeout = DEFAULT_TIMEOUT_MS;
        }
    }
    session.timeoutMs = poptimeout;
    if (parser.isSet(caFile)) {
        const QFileInfo file(parser.value(caFile));
        if (!file.isFile() || !file.isReadable()) {
            return u"cannot read %1"_s.arg(parser.value(caFile));
        }
        session.caFile = file.absoluteFilePath();
    }
    session.tlsMemory = trust::TlsMemory::open(DataDir::filePath(QString::fromLatin1(trust::TlsMemory::TLS_FILE_NAME)));
    session.pins = openPins();
    // The pins are checked before any session runs, so an unreadable pin file stops the command
    // instead of every server check.
    if (const Result<void> usable = session.pins->usable(); !usable.ok()) {
        return errorMessage(usable.error());
    }
    return {};
}

QString ServerOptions::readAccounts(const QCommandLineParser& parser, QList<Account>& accounts) const
{
    const AccountReadResult read = AccountFile::read(DataDir::filePath(u"ucty.dat"_s));
    if (!read.status.ok()) {
        return errorMessage(read.status.error());
    }
    for (const Account& candidate : read.accounts) {
        // With --account only the name counts, so an inactive account can be chosen too, and every
        // account with that name is appended.
        if (parser.isSet(account) ? candidate.name == parser.value(account) : candidate.active) {
            accounts.append(candidate);
        }
    }
    if (parser.isSet(account) && accounts.isEmpty()) {
        return u"no account named %1 in ucty.dat"_s.arg(parser.value(account));
    }
    return {};
}

} // namespace posterak
