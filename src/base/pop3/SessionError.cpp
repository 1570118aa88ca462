#include "base/pop3/SessionError.h"

#include "base/pop3/CertificatePins.h"
#include "base/text/DisplayText.h"

namespace posterak::pop3 {

using namespace Qt::StringLiterals;

namespace {

QString textOf(ErrorCode code)
{
    switch (code) {
    case ErrorCode::Resolve:
        return u"Server nelze najít"_s;
    case ErrorCode::Connect:
        return u"Nelze se připojit k serveru"_s;
    case ErrorCode::Timeout:
        return u"Server neodpověděl včas"_s;
    case ErrorCode::Tls:
        return u"Zabezpečené spojení (TLS) selhalo"_s;
    case ErrorCode::Login:
        return u"Server odmítl přihlášení"_s;
    case ErrorCode::Locked:
        return u"Schránka je právě používána"_s;
    case ErrorCode::Protocol:
        return u"Chyba protokolu POP3"_s;
    case ErrorCode::NoSuchMessage:
        return u"Zpráva už na serveru není"_s;
    case ErrorCode::Aborted:
        return u"Spojení bylo ukončeno"_s;
    case ErrorCode::SignIn:
        return u"Přihlaste se znovu"_s;
    // No session ends with these: the files' own code words them where it fails.
    case ErrorCode::FileUnreadable:
    case ErrorCode::FileDamaged:
    case ErrorCode::FileNotWritten:
    case ErrorCode::FileNotRemoved:
    case ErrorCode::InvalidInput:
        break;
    }
    return {};
}

QString textOf(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return {};
    case Fault::LineTooLong:
        return u"řádek odpovědi je příliš dlouhý"_s;
    case Fault::ReplyTooLong:
        return u"odpověď serveru je příliš dlouhá"_s;
    case Fault::NotAStatusLine:
        return u"server neodpověděl +OK ani -ERR"_s;
    case Fault::UnaskedReply:
        return u"server poslal data, o která klient nežádal"_s;
    case Fault::DataBeforeTls:
        return u"server poslal data před zahájením TLS"_s;
    case Fault::BadStat:
        return u"neplatná odpověď na STAT"_s;
    case Fault::Closed:
        return u"server nečekaně ukončil spojení"_s;
    case Fault::SessionTooLong:
        return u"spojení trvalo příliš dlouho"_s;
    case Fault::CaFileUnreadable:
        return u"nelze načíst certifikát autority"_s;
    case Fault::UnexpectedTls:
        return u"neočekávané zahájení TLS"_s;
    case Fault::CommandRefused:
        return u"příkaz nelze v tomto stavu poslat"_s;
    case Fault::CertificateUnknownAuthority:
        return u"certifikát serveru vydala neznámá autorita"_s;
    case Fault::CertificateSelfSigned:
        return u"certifikát si server podepsal sám, nevydala ho žádná autorita"_s;
    case Fault::CertificateExpired:
        return u"certifikát serveru už vypršel nebo ještě neplatí"_s;
    case Fault::CertificateWrongHost:
        return u"certifikát serveru byl vydán pro jiné jméno serveru"_s;
    case Fault::CertificateInvalid:
        return u"certifikát serveru není platný"_s;
    case Fault::CertificateChanged:
        return u"certifikát serveru se změnil od chvíle, kdy jste mu začali důvěřovat"_s;
    case Fault::PinFileUnusable:
        return u"%1"_s;
    case Fault::TlsHandshake:
        return {};
    case Fault::NoTlsOffered:
        return u"server nenabízí zabezpečené spojení"_s;
    case Fault::PlainForm:
        return u"účet je nastaven na nešifrované spojení (pop3://)"_s;
    case Fault::GreetingRefused:
        return u"server spojení odmítl"_s;
    case Fault::StlsRefused:
        return u"server odmítl STLS"_s;
    case Fault::PlainLoginRefused:
        return u"server dříve nabízel šifrované spojení, teď ho nenabízí; heslo nebylo odesláno, spojení může "
               u"někdo podvrhnout"_s;
    case Fault::MissingCredentials:
        return u"chybí uživatelské jméno nebo heslo"_s;
    case Fault::UnsafeCredentials:
        return u"uživatelské jméno nebo heslo obsahuje nepovolené znaky"_s;
    case Fault::TokenNeedsTls:
        return u"přihlášení přes Google nebo Microsoft vyžaduje šifrované spojení (TLS)"_s;
    case Fault::NoOAuthMechanism:
        return u"server nenabízí přihlášení přes OAuth2"_s;
    case Fault::TokenRefused:
        return u"server nepřijal přístupový token (vypršel nebo byl odvolán); v okně Účty zvolte Přihlásit…"_s;
    case Fault::TokenScope:
        return u"přístup nezahrnuje poštu POP3; v okně Účty zvolte Přihlásit… a povolte přístup k poště"_s;
    case Fault::TokenRequestRefused:
        return u"server odmítl přihlášení přes OAuth2 (%1)"_s;
    case Fault::NotSignedIn:
        return u"účet ještě není přihlášen; v okně Účty zvolte Přihlásit…"_s;
    case Fault::GrantRevoked:
        return u"přístup k účtu vypršel nebo byl odvolán; v okně Účty zvolte Přihlásit…"_s;
    case Fault::SignInRefused:
        return u"přihlášení v prohlížeči bylo odmítnuto (%1)"_s;
    case Fault::TokenEndpoint:
        return u"přihlašovací server neodpověděl (%1)"_s;
    case Fault::NoClientId:
        return u"chybí identifikátor aplikace (client id) pro tohoto poskytovatele; viz README"_s;
    case Fault::Keyring:
        return u"klíčenka nevydala heslo (%1)"_s;
    case Fault::NoCount:
        return u"server neřekl počet zpráv"_s;
    case Fault::AbsurdCount:
        return u"server hlásí nepřijatelný počet zpráv (%1)"_s;
    case Fault::ListRefused:
        return u"server odmítl LIST"_s;
    case Fault::BadSizeReply:
        return u"neplatná odpověď na LIST"_s;
    case Fault::NoUidl:
        return u"server neumí UIDL, zprávu nelze ověřit"_s;
    case Fault::DeletionUnconfirmed:
        return u"server smazání nepotvrdil"_s;
    }
    return {};
}

} // namespace

Error sessionError(ErrorCode code, Fault fault, QByteArrayView serverText, const QString& detail)
{
    QString said = textOf(fault);
    QString technical;
    if (said.contains(u"%1"_s)) {
        said = said.arg(detail);
    } else if (fault == Fault::None) {
        said = detail;
    } else {
        // Words of Qt or the TLS library: for the certificate window and posterak-cli, not for a tooltip.
        technical = detail;
    }
    return {code, said.isEmpty() ? textOf(code) : textOf(code) + u": "_s + said,
            displaytext::cleanDisplayText(QString::fromUtf8(serverText)), fault, technical};
}

Error certificateError(Fault fault, const PeerCertificate& peer)
{
    Error error = sessionError(ErrorCode::Tls, fault, {}, peer.findings.join(u"; "_s));
    const QString presented = peer.chain.isEmpty() ? QString() : CertificatePins::fingerprint(peer.chain.first());
    // The fingerprints let the user compare with what the server's administrator says, before trusting it.
    if (fault == Fault::CertificateChanged) {
        error.text += u" (důvěřujete otisku %1, server teď předložil %2)"_s.arg(
            peer.pinned, presented.isEmpty() ? u"žádný certifikát"_s : presented);
    } else if (!presented.isEmpty()) {
        error.text += u" (otisk SHA-256 %1)"_s.arg(presented);
    }
    error.certificate = peer;
    return error;
}

QString certificateVerdict(Fault fault)
{
    return sessionError(ErrorCode::Tls, fault).text;
}

QString plainLoginNotice()
{
    return u"Přihlášení nebylo šifrováno (server nenabízí TLS)."_s;
}

} // namespace posterak::pop3
