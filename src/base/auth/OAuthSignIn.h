#pragma once

#include "base/auth/OAuthProvider.h"
#include "base/auth/TokenClient.h"
#include "base/pop3/Pop3Types.h"

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

namespace posterak {

class SignInFlow;

// One sign-in with the authorization-code flow through the system browser (RFC 8252): a one-time HTTP
// listener on 127.0.0.1 and a free port is the redirect, PKCE S256 (RFC 7636) binds the code to this
// client, and `state` (RFC 6749 section 10.12) to this request. The browser is opened through a seam, so a
// test or a terminal can follow the address instead. The code is exchanged by TokenClient. finished() comes
// exactly once: tokens, the user's refusal, a wrong or missing answer, or the time-out, each told for what it
// is; the listener is closed then, and a page the browser is owed has gone out. Only the redirect's query is
// read, never more than a bounded request.
//
// Qt 6.4's QOAuth2AuthorizationCodeFlow has no PKCE and does not report a token endpoint's error answer (a
// failed exchange only logs a warning and the flow never ends), so this small flow is written on Qt Network, in the
// engine (AuthEngine::createSignIn()); when the engine cannot be loaded, finished() says why.
class OAuthSignIn : public QObject
{
    Q_OBJECT
public:
    // Opens the address in a browser; false when none can be started.
    using Browser = std::function<bool(const QUrl&)>;
    static constexpr int TIMEOUT_MS = 5 * 60 * 1000;

    explicit OAuthSignIn(QObject* parent = nullptr);
    ~OAuthSignIn() override;

    void setBrowser(Browser browser);
    void setTimeout(int ms);
    // loginHint: the account's user name, so the provider offers the right account.
    void start(const OAuthProvider& provider, const QString& loginHint);
    void cancel();

Q_SIGNALS:
    // The address the user opens; browserStarted false: no browser could be started, show it to the user.
    void authorizationUrl(const QUrl& url, bool browserStarted);
    void finished(const posterak::Result<posterak::TokenGrant>& result);

private:
    Browser m_browser;
    int m_timeoutMs = TIMEOUT_MS;
    std::unique_ptr<SignInFlow> m_flow;
    quint64 m_generation = 0; // a start() whose engine could not be loaded answers only while no other began
};

} // namespace posterak
