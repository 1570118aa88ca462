#include "base/pop3/SessionError.h"

#include "base/pop3/HeaderDecoder.h"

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
    }
    return {};
}

} // namespace

Error sessionError(ErrorCode code, const QString& detail, QByteArrayView serverText)
{
    Error error;
    error.code = code;
    error.text = detail.isEmpty() ? textOf(code) : textOf(code) + u": "_s + detail;
    error.serverText = cleanDisplayText(QString::fromUtf8(serverText));
    return error;
}

} // namespace posterak::pop3
