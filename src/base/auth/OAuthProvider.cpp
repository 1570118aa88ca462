/*
 * Builds an OAuth provider from a fixed preset per method and overlays the client registration
 * from the settings. preset() fills the endpoints, scope, server, accepted hosts and the
 * registration given at build time. forMethod() replaces the id and secret with those of the
 * [OAuth] group, named after the provider, and refuses when no id remains.
 */
#include "base/auth/OAuthProvider.h"

#include "base/pop3/SessionError.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// What the build was given (CMake options); empty by default.
QString built(const char* value)
{
    // Trimmed, so that a value of only spaces counts as none.
    return QString::fromUtf8(value).trimmed();
}

} // namespace

OAuthProvider OAuthProvider::preset(LoginMethod method)
{
    OAuthProvider provider;
    switch (method) {
    case LoginMethod::Google:
        provider.name = u"Google"_s;
        provider.authorizationUrl = QUrl(u"https://accounts.google.com/o/oauth2/v2/auth"_s);
        provider.tokenUrl = QUrl(u"https://oauth2.googleapis.com/token"_s);
        provider.scope = u"https://mail.google.com/"_s;
        // With an empty current field, suggestedServer() returns the provider's own address.
        provider.pop3Server = suggestedServer(method, {});
        provider.pop3Hosts = {u"pop.gmail.com"_s, u"pop.googlemail.com"_s};
        provider.clientId = built(POSTERAK_GOOGLE_CLIENT_ID);
        provider.clientSecret = built(POSTERAK_GOOGLE_CLIENT_SECRET);
        break;
    case LoginMethod::Microsoft:
        provider.name = u"Microsoft"_s;
        provider.authorizationUrl = QUrl(u"https://login.microsoftonline.com/common/oauth2/v2.0/authorize"_s);
        provider.tokenUrl = QUrl(u"https://login.microsoftonline.com/common/oauth2/v2.0/token"_s);
        provider.scope = u"https://outlook.office.com/POP.AccessAsUser.All offline_access"_s;
        provider.pop3Server = suggestedServer(method, {});
        // Microsoft 365's server, and the one Outlook.com's own help still names.
        provider.pop3Hosts = {u"outlook.office365.com"_s, u"pop-mail.outlook.com"_s};
        provider.clientId = built(POSTERAK_MICROSOFT_CLIENT_ID);
        provider.clientSecret = built(POSTERAK_MICROSOFT_CLIENT_SECRET);
        // TokenClient::refresh() reads this flag and adds the scope to the refresh request.
        provider.scopeOnRefresh = true;
        break;
    // Password methods get an empty provider, with an empty name.
    case LoginMethod::Password:
    case LoginMethod::KeyringPassword:
        break;
    }
    return provider;
}

Result<OAuthProvider> OAuthProvider::forMethod(LoginMethod method, const QSettings& settings)
{
    OAuthProvider provider = preset(method);
    // The keys are built from the name, e.g. "OAuth/GoogleClientId". The secret is read only when
    // the file gives an id, so a file's id is never paired with the build's secret.
    const QString id = settings.value(u"OAuth/%1ClientId"_s.arg(provider.name)).toString().trimmed();
    if (!id.isEmpty()) {
        provider.clientId = id;
        provider.clientSecret = settings.value(u"OAuth/%1ClientSecret"_s.arg(provider.name)).toString().trimmed();
    }
    // The error carries the provider's name, so the user learns which registration is missing.
    if (!isOAuth(method) || provider.clientId.isEmpty()) {
        return pop3::sessionError(ErrorCode::SignInFailed, Fault::NoClientId, {}, provider.name);
    }
    return provider;
}

bool OAuthProvider::servesHost(const QString& host) const
{
    // The hosts are stored in lower case, so only the argument needs lowering.
    return pop3Hosts.contains(host.toLower());
}

} // namespace posterak
