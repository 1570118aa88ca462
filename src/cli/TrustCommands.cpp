/*
 * Implements `posterak-cli trust`. run parses the options, requires exactly one of --account,
 * --list and --remove, and passes control to trustAccount, list or remove. trustAccount reads
 * session settings and accounts through ServerOptions, connects once with CertificateProbe inside
 * a local event loop, prints the presented certificate, then either reports an existing matching
 * pin, asks on a terminal, or pins at once with --yes. list and remove touch only the pin file and
 * contact no server. Each path returns EXIT_OK, EXIT_FAILED or EXIT_BAD.
 */
#include "cli/TrustCommands.h"

#include "base/common/ErrorText.h"
#include "base/pop3/CertificateProbe.h"
#include "base/pop3/ServerAddress.h"
#include "base/pop3/SessionError.h"
#include "base/text/DisplayText.h"
#include "base/trust/CertificateDescription.h"
#include "base/trust/CertificatePins.h"
#include "cli/ExitStatus.h"
#include "cli/ServerOptions.h"
#include "cli/TerminalPrompt.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QTextStream>
#include <algorithm>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;
using namespace posterak::pop3;
using posterak::trust::CertificatePins;

namespace posterak {

namespace {

// One line on standard error, with the message passed through cleanDisplayText. It returns the
// bad-input exit code, so callers can simply `return bad(...)`.
int bad(const QString& message)
{
    QTextStream(stderr) << "posterak-cli: " << displaytext::cleanDisplayText(message, 2000)
                        << " (see posterak-cli trust --help)\n";
    return EXIT_BAD;
}

// Blocks in a nested event loop until the probe emits finished; the slot stores the result and
// quits. result is dereferenced afterwards, so the loop must end only through that slot.
Result<PeerCertificate> probe(const SessionOptions& options, const QString& server)
{
    CertificateProbe probe(options);
    std::optional<Result<PeerCertificate>> result;
    QEventLoop loop;
    QObject::connect(&probe, &CertificateProbe::finished, &loop, [&](const Result<PeerCertificate>& value) {
        result = value;
        loop.quit();
    });
    probe.start(server);
    loop.exec();
    return std::move(*result);
}

QString utc(const QDateTime& time)
{
    return time.toString(Qt::ISODate);
}

// Only the first chain entry is described in full, and it is the entry whose fingerprint gets
// pinned. The caller makes sure the chain is not empty. A stored pin is printed only when it
// differs: pin A with presented certificate B prints both fingerprints.
void print(QTextStream& out, const PeerCertificate& peer)
{
    const trust::CertificateDescription& leaf = peer.chain.first();
    out << "Subject: " << leaf.subject << '\n'
        << "Issuer: " << leaf.issuer << '\n'
        << "Alternative names: " << leaf.alternativeNames.join(u", "_s) << '\n'
        << "Valid from: " << utc(leaf.validFrom) << '\n'
        << "Valid until: " << utc(leaf.validUntil) << '\n'
        << "SHA-256: " << leaf.fingerprint << '\n';
    if (!peer.pinned.isEmpty() && peer.pinned != leaf.fingerprint) {
        out << "Pinned SHA-256: " << peer.pinned << '\n';
    }
    // Entry 0 was printed above; later entries show only their subject, numbered from 1.
    for (qsizetype i = 1; i < peer.chain.size(); ++i) {
        out << "Chain " << i << ": " << peer.chain.at(i).subject << '\n';
    }
}

int trustAccount(const QCommandLineParser& parser, const ServerOptions& options, bool yes)
{
    SessionOptions session;
    QList<Account> accounts;
    if (QString error = options.readSession(parser, session); !error.isEmpty()) {
        return bad(error);
    }
    if (QString error = options.readAccounts(parser, accounts); !error.isEmpty()) {
        return bad(error);
    }
    // The list cannot be empty here: trustAccount runs only with --account set, and readAccounts
    // returns an error text when no account has that name.
    const QString server = accounts.first().server;
    // Accounts may share a name; one probe and one pin cover them only when they all use the same
    // server.
    if (std::any_of(accounts.cbegin(), accounts.cend(), [&](const Account& a) { return a.server != server; })) {
        return bad(u"several accounts named %1 have different servers"_s.arg(parser.value(options.account)));
    }
    const QString name = displaytext::cleanDisplayText(accounts.first().name, 32767);

    QTextStream out(stdout);
    const Result<PeerCertificate> result = probe(session, server);
    // A failure that still carries the presented certificate goes on to be shown and possibly
    // pinned; only a failure without a certificate, such as an unreachable server, ends here with
    // exit 1.
    if (!result.ok() && !result.error().certificate) {
        out << errorLine(name, result.error()) << '\n';
        return EXIT_FAILED;
    }
    const PeerCertificate peer = result.ok() ? result.value() : *result.error().certificate;
    const QString serverName = CertificatePins::serverName(peer.host, peer.port);
    out << "Server: " << serverName << '\n';
    if (result.ok()) {
        // On success an empty pin means the certificate authorities accepted the server; a
        // non-empty one means the stored pin matched.
        out << "Status: " << (peer.pinned.isEmpty() ? "trusted by the certificate authorities" : "pinned") << '\n';
    } else {
        out << "Problem: " << errorMessageWithDetail(result.error()) << '\n';
    }
    if (peer.chain.isEmpty()) {
        out << name << "\terror\tthe server presented no certificate\n";
        return EXIT_FAILED;
    }
    print(out, peer);
    const QString fingerprint = peer.chain.first().fingerprint;
    // Already pinned to exactly this certificate: nothing is asked or written, and the result is
    // the same as after pinning.
    if (peer.pinned == fingerprint) {
        out << name << "\ttrusted\t" << serverName << '\t' << fingerprint << '\n';
        return EXIT_OK;
    }
    // A pin of what an authority vouches for is seldom wanted: said before anything is pinned, also with --yes.
    const bool vouched = result.ok() && peer.pinned.isEmpty();
    if (vouched) {
        out << "Note: " << vouchedPinWarning() << '\n';
    }
    // Standard output is flushed before the question goes to standard error, so the certificate
    // details come first on a terminal.
    out.flush();
    if (!yes) {
        const QString question = vouched ? u"Trust only this certificate for %1 all the same?"_s.arg(serverName)
                                 : peer.pinned.isEmpty()
                                     ? u"Trust this certificate for %1?"_s.arg(serverName)
                                     : u"Trust this certificate for %1 in place of the pinned one?"_s.arg(serverName);
        const std::optional<bool> answer = TerminalPrompt::confirm(question);
        // Without a terminal, confirm returns empty. That counts as "no", and a note on standard
        // error points to --yes.
        if (!answer) {
            QTextStream(stderr) << "posterak-cli: not a terminal: nothing pinned; --yes pins without asking\n";
        }
        if (!answer.value_or(false)) {
            out << name << "\tnot trusted\t" << serverName << '\t' << fingerprint << '\n';
            return EXIT_FAILED;
        }
    }
    // A pin that cannot be written is reported as bad input (exit 2), like any file that cannot be
    // written.
    if (const Result<void> pinned = session.pins->pin(peer.host, peer.port, fingerprint); !pinned.ok()) {
        return bad(errorMessage(pinned.error()));
    }
    out << name << "\ttrusted\t" << serverName << '\t' << fingerprint << '\n';
    return EXIT_OK;
}

// Prints every stored pin as host:port, a tab and the fingerprint. The server name is passed
// through cleanDisplayText before printing.
int list()
{
    const std::shared_ptr<CertificatePins> pins = ServerOptions::openPins();
    if (const Result<void> usable = pins->usable(); !usable.ok()) {
        return bad(errorMessage(usable.error()));
    }
    QTextStream out(stdout);
    for (const CertificatePins::Pin& pin : pins->pins()) {
        out << displaytext::cleanDisplayText(CertificatePins::serverName(pin.host, pin.port), 2000) << '\t'
            << pin.fingerprint << '\n';
    }
    return EXIT_OK;
}

// The text is parsed with ServerAddress, so an account's server text gives the same host and port
// the pins use. Removing a pin that does not exist is bad input (exit 2), not a silent success.
int remove(const QString& serverText)
{
    const Result<ServerAddress> address = ServerAddress::parse(serverText);
    if (!address.ok()) {
        return bad(u"%1: %2"_s.arg(serverText, address.error().text));
    }
    const std::shared_ptr<CertificatePins> pins = ServerOptions::openPins();
    if (const Result<void> usable = pins->usable(); !usable.ok()) {
        return bad(errorMessage(usable.error()));
    }
    const QString host = address.value().host();
    const quint16 port = address.value().port();
    const QString serverName = CertificatePins::serverName(host, port);
    if (!pins->find(host, port)) {
        return bad(u"no certificate is pinned for %1"_s.arg(serverName));
    }
    if (const Result<void> removed = pins->remove(host, port); !removed.ok()) {
        return bad(errorMessage(removed.error()));
    }
    QTextStream(stdout) << serverName << "\tremoved\n";
    return EXIT_OK;
}

} // namespace

bool TrustCommands::handles(const QString& command)
{
    return command == "trust"_L1;
}

QString TrustCommands::help()
{
    return u"  trust --account NAME [--yes] [--timeout MS] [--ca-file FILE]\n"
           u"      Connects to the account's server as a check would (STLS for host[:port], TLS for pop3s://),\n"
           u"      prints the certificate it presents (subject, issuer, names, validity, SHA-256) and why it is\n"
           u"      not trusted, then asks on a terminal whether to trust exactly this certificate for this host\n"
           u"      and port; --yes trusts it without asking. Last line: name<TAB>trusted (or not trusted)\n"
           u"      <TAB>host:port<TAB>SHA-256. A server with a pinned certificate is accepted exactly when it\n"
           u"      presents that certificate; one that presents another is refused with both fingerprints.\n"
           u"  trust --list\n"
           u"      The pinned certificates: host:port<TAB>SHA-256.\n"
           u"  trust --remove HOST:PORT\n"
           u"      Forgets the pinned certificate of that server (an account's server text works too).\n"_s;
}

int TrustCommands::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Options are still recognised after a stray argument, so `trust extra --list` is refused for
    // the argument rather than reading --list as another argument.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const ServerOptions options;
    const QCommandLineOption yes(u"yes"_s, u"Trust without asking."_s);
    const QCommandLineOption listOption(u"list"_s, u"The pinned certificates."_s);
    const QCommandLineOption removeOption(u"remove"_s, u"Forget the pin of this server."_s, u"host:port"_s);
    const QCommandLineOption helpOption(u"help"_s, u"This text."_s);
    options.addTo(parser);
    parser.addOptions({yes, listOption, removeOption, helpOption});
    // The parser skips the first element as the program name, so "posterak-cli trust" goes first
    // and the command word in arguments is dropped.
    if (!parser.parse(QStringList{u"posterak-cli trust"_s} + arguments.mid(1))) {
        return bad(parser.errorText());
    }
    if (parser.isSet(helpOption)) {
        QTextStream(stdout) << help();
        return EXIT_OK;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return bad(u"trust takes no arguments besides its options"_s);
    }
    // Each set option adds 1: --list with --account gives 2 and is refused. --yes, --timeout and
    // --ca-file are accepted alongside --list or --remove but have no effect there.
    const int actions =
        int(parser.isSet(options.account)) + int(parser.isSet(listOption)) + int(parser.isSet(removeOption));
    if (actions != 1) {
        return bad(u"trust needs exactly one of --account NAME, --list, --remove HOST:PORT"_s);
    }
    if (parser.isSet(listOption)) {
        return list();
    }
    if (parser.isSet(removeOption)) {
        return remove(parser.value(removeOption));
    }
    // Reached only with --account set, because exactly one action was counted above.
    return trustAccount(parser, options, parser.isSet(yes));
}

} // namespace posterak
