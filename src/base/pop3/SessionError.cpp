/*
 * Builds every sentence a POP3 session shows the user when it fails. Two private lookups turn an
 * ErrorCode and a Fault into translated text, and filledIn puts a detail into the fault's
 * placeholders. sessionError joins the code's text, the fault's words and the server's cleaned
 * reply into one Error. certificateError adds fingerprints and a copy of the peer certificate, and
 * the remaining functions give the separate sentences and notices that windows show on their own.
 */
#include "base/pop3/SessionError.h"

#include "base/pop3/ServerAddress.h"
#include "base/text/DisplayText.h"
#include "base/trust/CertificatePins.h"

#include <QCoreApplication>

namespace posterak::pop3 {

using namespace Qt::StringLiterals;

namespace {

// Gives the short translated heading for a code. The four file codes break out of the switch and
// end with the empty text below.
QString textOf(ErrorCode code)
{
    // The switch has no default, so an enumerator without a case also reaches the empty text at
    // the end.
    switch (code) {
    case ErrorCode::Resolve:
        return QCoreApplication::translate("SessionError", "Server nelze najít");
    case ErrorCode::Connect:
        return QCoreApplication::translate("SessionError", "Nelze se připojit k serveru");
    case ErrorCode::Timeout:
        return QCoreApplication::translate("SessionError", "Server neodpověděl včas");
    case ErrorCode::Tls:
        return QCoreApplication::translate("SessionError", "Zabezpečené spojení (TLS) selhalo");
    case ErrorCode::Login:
        return QCoreApplication::translate("SessionError", "Server odmítl přihlášení");
    case ErrorCode::Locked:
        return QCoreApplication::translate("SessionError", "Schránka je právě používána");
    case ErrorCode::Protocol:
        return QCoreApplication::translate("SessionError", "Chyba protokolu POP3");
    case ErrorCode::NoSuchMessage:
        return QCoreApplication::translate("SessionError", "Zpráva už na serveru není");
    case ErrorCode::Aborted:
        return QCoreApplication::translate("SessionError", "Spojení bylo ukončeno");
    case ErrorCode::SignIn:
        return QCoreApplication::translate("SessionError", "Přihlaste se znovu");
    case ErrorCode::SignInFailed:
        return QCoreApplication::translate("SessionError", "Přihlášení se nepodařilo");
    case ErrorCode::Keyring:
        return QCoreApplication::translate("SessionError", "Klíčenka nevydala přihlašovací údaje");
    // An account whose settings cannot work, found before anything was sent.
    case ErrorCode::InvalidInput:
        return QCoreApplication::translate("SessionError", "Účet nelze zkontrolovat");
    // No session ends with these: the files' own code words them where it fails.
    case ErrorCode::FileUnreadable:
    case ErrorCode::FileDamaged:
    case ErrorCode::FileNotWritten:
    case ErrorCode::FileNotRemoved:
        break;
    }
    // Empty for the file codes and for any value outside the enumerators. sessionError then shows
    // nothing before the fault's words.
    return {};
}

// Gives the fault's words, which may hold %1 or %2 for filledIn. Fault::None and TlsHandshake give
// the empty text, and PinFileUnusable and Keyring are a bare "%1", so their whole sentence is the
// detail.
QString textOf(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return {};
    case Fault::LineTooLong:
        return QCoreApplication::translate("SessionError", "řádek odpovědi je příliš dlouhý");
    case Fault::ReplyTooLong:
        return QCoreApplication::translate("SessionError", "odpověď serveru je příliš dlouhá");
    case Fault::NotAStatusLine:
        return QCoreApplication::translate("SessionError", "server neodpověděl +OK ani -ERR");
    case Fault::UnaskedReply:
        return QCoreApplication::translate("SessionError", "server poslal data, o která klient nežádal");
    case Fault::DataBeforeTls:
        return QCoreApplication::translate("SessionError", "server poslal data před zahájením TLS");
    case Fault::BadStat:
        return QCoreApplication::translate("SessionError", "neplatná odpověď na STAT");
    case Fault::Closed:
        return QCoreApplication::translate("SessionError", "server nečekaně ukončil spojení");
    case Fault::SessionTooLong:
        return QCoreApplication::translate("SessionError", "spojení trvalo příliš dlouho");
    case Fault::CaFileUnreadable:
        return QCoreApplication::translate("SessionError", "nelze načíst certifikát autority");
    case Fault::UnexpectedTls:
        return QCoreApplication::translate("SessionError", "neočekávané zahájení TLS");
    case Fault::CommandRefused:
        return QCoreApplication::translate("SessionError", "příkaz nelze v tomto stavu poslat");
    case Fault::CertificateUnknownAuthority:
        return QCoreApplication::translate("SessionError", "certifikát serveru vydala neznámá autorita");
    case Fault::CertificateSelfSigned:
        return QCoreApplication::translate("SessionError",
                                           "certifikát si server podepsal sám, nevydala ho žádná autorita");
    case Fault::CertificateExpired:
        return QCoreApplication::translate("SessionError", "certifikát serveru už vypršel nebo ještě neplatí");
    case Fault::CertificateWrongHost:
        return QCoreApplication::translate("SessionError", "certifikát serveru byl vydán pro jiné jméno serveru");
    case Fault::CertificateInvalid:
        return QCoreApplication::translate("SessionError", "certifikát serveru není platný");
    case Fault::CertificateChanged:
        return QCoreApplication::translate("SessionError",
                                           "certifikát serveru se změnil od chvíle, kdy jste mu začali důvěřovat");
    case Fault::PinFileUnusable:
        // A bare placeholder: sessionError shows the detail itself, after the code's text.
        return u"%1"_s;
    case Fault::TlsHandshake:
        // Empty, so sessionError moves the handshake's detail to Error::detail and the visible
        // text is the code's heading alone.
        return {};
    case Fault::NoTlsOffered:
        return QCoreApplication::translate("SessionError", "server nenabízí zabezpečené spojení");
    case Fault::PlainForm:
        return QCoreApplication::translate("SessionError", "účet je nastaven na nešifrované spojení (pop3://)");
    case Fault::GreetingRefused:
        return QCoreApplication::translate("SessionError", "server spojení odmítl");
    case Fault::StlsRefused:
        return QCoreApplication::translate("SessionError", "server odmítl STLS");
    case Fault::PlainLoginRefused:
        return QCoreApplication::translate(
            "SessionError",
            "server dříve nabízel šifrované spojení, teď ho nenabízí; heslo nebylo odesláno, spojení může "
            "někdo podvrhnout");
    case Fault::MissingCredentials:
        return QCoreApplication::translate("SessionError", "chybí uživatelské jméno nebo heslo");
    case Fault::UnsafeCredentials:
        return QCoreApplication::translate("SessionError", "uživatelské jméno nebo heslo obsahuje nepovolené znaky");
    case Fault::TokenNeedsTls:
        return QCoreApplication::translate("SessionError",
                                           "přihlášení přes Google nebo Microsoft vyžaduje šifrované spojení (TLS)");
    case Fault::NoOAuthMechanism:
        return QCoreApplication::translate("SessionError", "server nenabízí přihlášení přes OAuth2");
    case Fault::TokenRefused:
        return QCoreApplication::translate(
            "SessionError",
            "server nepřijal přístupový token (vypršel nebo byl odvolán); v okně Účty zvolte Přihlásit…");
    case Fault::TokenScope:
        return QCoreApplication::translate(
            "SessionError", "přístup nezahrnuje poštu POP3; v okně Účty zvolte Přihlásit… a povolte přístup k poště");
    case Fault::TokenRequestRefused:
        // %1 is filled by sessionError or faultSentence with the detail passed in, for example the
        // server's error name.
        return QCoreApplication::translate("SessionError", "server odmítl přihlášení přes OAuth2 (%1)");
    case Fault::TokenForeignServer:
        // Two places: filledIn expects a detail of two lines, the first for %1 and the rest for
        // %2.
        return QCoreApplication::translate("SessionError",
                                           "přístupový token od %1 smí jen na jeho servery (%2); server účtu je "
                                           "jiný, a tak token nebyl odeslán");
    case Fault::NotSignedIn:
        return QCoreApplication::translate("SessionError", "účet ještě není přihlášen; v okně Účty zvolte Přihlásit…");
    case Fault::GrantRevoked:
        return QCoreApplication::translate("SessionError",
                                           "přístup k účtu vypršel nebo byl odvolán; v okně Účty zvolte Přihlásit…");
    case Fault::SignInRefused:
        return QCoreApplication::translate("SessionError", "přihlášení v prohlížeči bylo odmítnuto (%1)");
    case Fault::SignInError:
        return QCoreApplication::translate("SessionError", "přihlašovací stránka vrátila chybu (%1)");
    case Fault::SignInTimedOut:
        return QCoreApplication::translate("SessionError",
                                           "prohlížeč se do %1 minut nevrátil s přihlášením; zkuste to znovu");
    case Fault::SignInListener:
        return QCoreApplication::translate("SessionError",
                                           "nelze otevřít místní port, na který se prohlížeč vrací (%1)");
    case Fault::CodeRefused:
        return QCoreApplication::translate("SessionError",
                                           "přihlašovací server nepřijal kód, který přinesl prohlížeč (%1)");
    case Fault::TokenEndpoint:
        return QCoreApplication::translate("SessionError", "přihlašovací server nelze zastihnout (%1)");
    case Fault::TokenEndpointError:
        return QCoreApplication::translate("SessionError", "přihlašovací server odpověděl chybou (%1)");
    case Fault::NoClientId:
        return QCoreApplication::translate(
            "SessionError", "tato kopie programu nemá přihlašování přes %1 nastavené; zvolte přihlášení heslem, "
                            "nebo zapište identifikátor aplikace (client id) do posterak.ini (viz README)");
    case Fault::Keyring:
        return u"%1"_s;
    case Fault::NoCount:
        return QCoreApplication::translate("SessionError", "server neřekl počet zpráv");
    case Fault::AbsurdCount:
        return QCoreApplication::translate("SessionError", "server hlásí nepřijatelný počet zpráv (%1)");
    case Fault::ListRefused:
        return QCoreApplication::translate("SessionError", "server odmítl LIST");
    case Fault::BadSizeReply:
        return QCoreApplication::translate("SessionError", "neplatná odpověď na LIST");
    case Fault::NoUidl:
        return QCoreApplication::translate("SessionError", "server neumí UIDL, zprávu nelze ověřit");
    case Fault::DeletionUnconfirmed:
        return QCoreApplication::translate("SessionError", "server smazání nepotvrdil");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

// A pinned server now presents a certificate the authorities vouch for: most likely renewed by its administrator,
// which the user should hear before taking it for an attack.
QString vouchedNote(const PeerCertificate& peer)
{
    // Without an authority's approval there is nothing to add, and certificateError appends only
    // the fingerprints.
    if (!peer.authoritiesVouch) {
        return {};
    }
    // The issuer named is that of the first certificate in the chain, cleaned by cleanDisplayText
    // before it goes into the text.
    return QCoreApplication::translate("SessionError",
                                       "; nový certifikát ale ověřila certifikační autorita, které systém důvěřuje "
                                       "(%1), takže ho nejspíš jen obnovil správce serveru")
        .arg(displaytext::cleanDisplayText(peer.chain.first().issuerDisplayName, 200));
}

// A sentence with two places takes a detail of two lines, one for each.
QString filledIn(const QString& sentence, const QString& detail)
{
    // For detail "A\nB", %1 becomes "A" and %2 becomes "B". section(…, 1) keeps everything after
    // the first line break, so a third line stays with %2, and a detail with no break leaves %2
    // empty.
    if (sentence.contains(u"%2"_s)) {
        return sentence.arg(detail.section(u'\n', 0, 0), detail.section(u'\n', 1));
    }
    // One place takes the whole detail, line breaks included.
    return sentence.arg(detail);
}

} // namespace

// Example: AbsurdCount with detail "70000" gives the code's heading, ": ", then the count sentence
// with 70000 in it. With Fault::None and detail "Connection refused", the text becomes the
// heading, ": ", then "Connection refused".
Error sessionError(ErrorCode code, Fault fault, QByteArrayView serverText, const QString& detail)
{
    QString said = textOf(fault);
    QString technical;
    // Any sentence with a place takes the detail, even a bare "%1" whose detail is empty.
    if (said.contains(u"%1"_s)) {
        said = filledIn(said, detail);
    } else if (fault == Fault::None) {
        // With no fault, the detail (a Qt text) is the only thing said after the heading.
        said = detail;
    } else {
        // Words of Qt or the TLS library: for the certificate window and posterak-cli, not for a tooltip.
        technical = detail;
    }
    // When nothing is said after the heading (no fault and no detail, or TlsHandshake), the text
    // is the heading alone, with no trailing colon.
    return {code, said.isEmpty() ? textOf(code) : textOf(code) + u": "_s + said,
            displaytext::cleanDisplayText(QString::fromUtf8(serverText)), fault, technical};
}

Error certificateError(Fault fault, const PeerCertificate& peer)
{
    // The authorities' findings, joined with "; ", go through sessionError as the detail. Since
    // the certificate sentences have no placeholder, the findings end up in Error::detail.
    Error error = sessionError(ErrorCode::Tls, fault, {}, peer.findings.join(u"; "_s));
    // The empty string stands for a peer that presented no chain.
    const QString presented = peer.chain.isEmpty() ? QString() : peer.chain.first().fingerprint;
    // The fingerprints let the user compare with what the server's administrator says, before trusting it.
    if (fault == Fault::CertificateChanged) {
        // Both fingerprints are shown, the trusted one first. When nothing was presented, the
        // second place says that there is no certificate.
        error.text +=
            QCoreApplication::translate("SessionError", " (důvěřujete otisku %1, server teď předložil %2)")
                .arg(peer.pinned,
                     presented.isEmpty() ? QCoreApplication::translate("SessionError", "žádný certifikát") : presented);
        // Added last, so the note follows the fingerprints.
        error.text += vouchedNote(peer);
    } else if (!presented.isEmpty()) {
        // For other faults, only a presented fingerprint is shown.
        error.text += QCoreApplication::translate("SessionError", " (otisk SHA-256 %1)").arg(presented);
    }
    // make_shared copies the peer, so the Error keeps its own certificate after the caller's
    // object is gone.
    error.certificate = std::make_shared<const PeerCertificate>(peer);
    return error;
}

// For windows that show the fault without the code's heading.
QString faultSentence(Fault fault, const QString& detail)
{
    QString said = textOf(fault);
    if (said.contains(u"%1"_s)) {
        // Placeholders are filled exactly as in sessionError.
        said = filledIn(said, detail);
    }
    // An empty result stays empty, with no full stop: Fault::None, TlsHandshake, or a bare "%1"
    // with an empty detail.
    if (said.isEmpty()) {
        return said;
    }
    // Only the first character is raised. Example: NoCount's words become the same sentence with a
    // capital S and a full stop.
    said[0] = said.at(0).toUpper();
    return said + u'.';
}

QString certificateVerdict(Fault fault, const PeerCertificate& peer)
{
    // No detail is passed, so the text is the code's heading, ": " and the fault's words, without
    // the fingerprints certificateError would add.
    return sessionError(ErrorCode::Tls, fault).text +
           (fault == Fault::CertificateChanged ? vouchedNote(peer) : QString());
}

QString vouchedPinWarning()
{
    // A fixed sentence that does not depend on any certificate.
    return QCoreApplication::translate("SessionError",
                                       "Tento certifikát ověřila certifikační autorita, které systém důvěřuje: "
                                       "důvěřovat mu zvlášť není potřeba. Důvěřovaný certifikát se navíc odmítne, "
                                       "až ho server obnoví, dokud nebudete důvěřovat i novému.");
}

QString plainLoginNotice(const QString& server)
{
    const posterak::Result<ServerAddress> address = ServerAddress::parse(server);
    if (address.ok() && address.value().security() == ServerAddress::Security::Plain) {
        return QCoreApplication::translate(
            "SessionError", "Přihlášení nebylo šifrováno (účet je nastaven na nešifrované spojení pop3://).");
    }
    // Any other case, including the empty default argument or a failed parse, blames the server
    // for offering no TLS.
    return QCoreApplication::translate("SessionError", "Přihlášení nebylo šifrováno (server nenabízí TLS).");
}

QString tlsMemoryNotice(const QString& why)
{
    // why, the file's error text, is appended after the colon unchanged.
    return QCoreApplication::translate("SessionError",
                                       "Server nabízí šifrované spojení, ale program si to nemohl zapamatovat: %1")
        .arg(why);
}

} // namespace posterak::pop3
