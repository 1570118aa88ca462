#pragma once

#include "base/auth/LoginMethod.h"
#include "base/pop3/Pop3Types.h"

#include <QString>
#include <QStringList>
#include <QUrl>

class QSettings;

namespace posterak {

// An OAuth2 authorization server and what a mail client asks of it: endpoints, the scope that opens POP3,
// the POP3 server it goes with, and the application's registration (client id, and the secret a provider
// issues to desktop applications, which such an application cannot keep secret: RFC 8252 section 8.5).
// The registration never comes from the code: posterak.ini ([OAuth] GoogleClientId, GoogleClientSecret,
// MicrosoftClientId, MicrosoftClientSecret) or the build (CMake options POSTERAK_GOOGLE_CLIENT_ID, …), the
// file first.
struct OAuthProvider
{
    QString name;
    QUrl authorizationUrl;
    QUrl tokenUrl;
    QString scope;
    QString pop3Server;    // the account's server field for this provider
    QStringList pop3Hosts; // the only hosts its tokens are sent to (lower case)
    QString clientId;
    QString clientSecret;
    bool scopeOnRefresh = false; // Microsoft's token endpoint wants the scope again with a refresh token

    // Whether an account's server host is one of the provider's own (RFC 4343: case does not count).
    bool servesHost(const QString& host) const;

    // The preset of a method (Google or Microsoft) with its registration; Fault::NoClientId (with the
    // provider's name) when none is configured. Not for Password or KeyringPassword.
    static Result<OAuthProvider> forMethod(LoginMethod method, const QSettings& settings);
    static OAuthProvider preset(LoginMethod method);
};

} // namespace posterak
