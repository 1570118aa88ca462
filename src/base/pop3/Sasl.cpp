/*
 * Builds the bytes the SASL login sends and reads the one thing it receives. name() gives each
 * mechanism's wire name, which offers() looks up in CAPA's list and chooseOAuth() builds on.
 * initialResponse() assembles a mechanism's first message and base64-encodes it.
 * errorAcknowledgement() answers a server's error challenge, and decodeOAuthError() turns that
 * challenge into a fault and a short status. Nothing here keeps state; the caller sends what comes
 * back.
 */
#include "base/pop3/Sasl.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace posterak::pop3::sasl {

namespace {

// Separates the key-value pairs of XOAUTH2 and OAUTHBEARER; two in a row end the message.
constexpr char KVSEP = '\x01';

// RFC 5801 section 4: "," and "=" of an authorization identity are escaped.
QByteArray saslName(const QByteArray& user)
{
    QByteArray escaped = user;
    // '=' must be escaped first: escaping ',' first would turn its "=2C" into "=3D2C". For
    // example, "a,b=c" becomes "a=2Cb=3Dc".
    escaped.replace('=', "=3D");
    escaped.replace(',', "=2C");
    return escaped;
}

} // namespace

QByteArray name(Mechanism mechanism)
{
    switch (mechanism) {
    case Mechanism::Plain:
        return QByteArrayLiteral("PLAIN");
    case Mechanism::XOAuth2:
        return QByteArrayLiteral("XOAUTH2");
    case Mechanism::OAuthBearer:
        return QByteArrayLiteral("OAUTHBEARER");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

QByteArray initialResponse(Mechanism mechanism, const QByteArray& user, const QByteArray& secret,
                           const QByteArray& host, int port)
{
    QByteArray message;
    switch (mechanism) {
    case Mechanism::Plain:
        // RFC 4616 section 2: [authzid] NUL authcid NUL passwd; the authorization identity is left to the server.
        message = '\0' + user + '\0' + secret;
        break;
    case Mechanism::XOAuth2:
        // For user "u" and token "t", this is "user=u", 0x01, "auth=Bearer t", 0x01, 0x01, before
        // base64.
        message = "user=" + user + KVSEP + "auth=Bearer " + secret + KVSEP + KVSEP;
        break;
    case Mechanism::OAuthBearer:
        // The GS2 header "n,a=<user>," means no channel binding and names the escaped user; host
        // and port follow as their own pairs.
        message = "n,a=" + saslName(user) + ',' + KVSEP + "host=" + host + KVSEP + "port=" + QByteArray::number(port) +
                  KVSEP + "auth=Bearer " + secret + KVSEP + KVSEP;
        break;
    }
    // Base64 lets the NUL and 0x01 separators travel on a text line.
    return message.toBase64();
}

bool offers(const QList<QByteArray>& offered, Mechanism mechanism)
{
    const QByteArray wanted = name(mechanism);
    // Only the offered word is upper-cased, since name() is already upper case; "plain" in CAPA
    // matches PLAIN.
    return std::any_of(offered.begin(), offered.end(),
                       [&wanted](const QByteArray& word) { return word.toUpper() == wanted; });
}

std::optional<Mechanism> chooseOAuth(const QList<QByteArray>& offered)
{
    // OAUTHBEARER wins when both are offered.
    if (offers(offered, Mechanism::OAuthBearer)) {
        return Mechanism::OAuthBearer;
    }
    if (offered.isEmpty() || offers(offered, Mechanism::XOAuth2)) {
        return Mechanism::XOAuth2;
    }
    return std::nullopt;
}

QByteArray errorAcknowledgement(Mechanism mechanism)
{
    switch (mechanism) {
    case Mechanism::Plain:
        return QByteArrayLiteral("*");
    case Mechanism::XOAuth2:
        // XOAUTH2 acknowledges with an empty line.
        return {};
    case Mechanism::OAuthBearer:
        // OAUTHBEARER acknowledges with the single byte 0x01, base64-encoded like every other
        // client line ("AQ==").
        return QByteArray(1, KVSEP).toBase64();
    }
    return {};
}

OAuthError decodeOAuthError(QByteArrayView challenge)
{
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(challenge.trimmed().toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    const QJsonObject json = decoded ? QJsonDocument::fromJson(*decoded).object() : QJsonObject();
    const QJsonValue value = json.value(QLatin1String("status"));
    // A numeric status such as 401 becomes the text "401" and a string is taken as UTF-8; any
    // other JSON type gives an empty status.
    const QByteArray status = value.isDouble() ? QByteArray::number(value.toInt()) : value.toString().toUtf8();
    OAuthError error;
    // Only what the user can act on is told apart; the words are ours, the status only a detail.
    if (status == "403" || status == "insufficient_scope") {
        error.fault = Fault::TokenScope;
    } else if (status.isEmpty() || status == "401" || status == "invalid_token") {
        error.fault = Fault::TokenRefused;
    } else {
        error.fault = Fault::TokenRequestRefused;
    }
    // A status is a short word or number; anything else from the server is not repeated.
    const bool plain =
        status.size() <= 40 && std::all_of(status.begin(), status.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        });
    // A status over 40 characters, or one with a character outside letters, digits, '_' and '-',
    // is dropped from the detail. It has still chosen the fault above.
    error.status = plain ? status : QByteArray();
    return error;
}

} // namespace posterak::pop3::sasl
