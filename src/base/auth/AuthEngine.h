#pragma once

#include "base/auth/OAuthProvider.h"
#include "base/auth/TokenClient.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

namespace posterak {

class Keyring;

// The engine's side of one OAuthSignIn: the loopback listener the browser comes back to, and the flow around it.
class SignInFlow
{
public:
    struct Hooks
    {
        std::function<void(const QUrl& url, bool browserStarted)> authorizationUrl;
        std::function<void(const Result<TokenGrant>& result)> finished;
    };

    virtual ~SignInFlow() = default;
    virtual void start(const OAuthProvider& provider, const QString& loginHint,
                       const std::function<bool(const QUrl&)>& browser, int timeoutMs) = 0;
    virtual void cancel() = 0;
};

// What the engine (src/engine/auth) does for the accounts' secrets: the desktop's keyring, the browser's way back
// and the HTTPS requests to a token endpoint. What is asked and what the answers mean stays this library's.
class AuthEngine
{
public:
    // An HTTP answer: its status (0 when there was none: `error` says why), its body, and whether it was cut off
    // for passing the bound.
    struct FormReply
    {
        int status = 0;
        QByteArray body;
        QString error;
        bool tooLong = false;
    };
    using FormDone = std::function<void(const FormReply&)>;

    virtual ~AuthEngine() = default;

    // The desktop's secret store (see Keyring), a child of `parent`.
    virtual Keyring* createDesktopKeyring(QObject* parent) = 0;
    // One sign-in; `hooks` are called as OAuthSignIn's signals are emitted.
    virtual std::unique_ptr<SignInFlow> createSignIn(SignInFlow::Hooks hooks) = 0;
    // POSTs an application/x-www-form-urlencoded body, asking for JSON, following no redirect; `done` once, on
    // `owner`'s thread, within timeoutMs, never from inside the call. An answer past maxReply bytes is cut off while
    // it arrives. The network access is `owner`'s, made by its first request.
    virtual void postForm(QObject* owner, const QUrl& url, const QByteArray& body, int timeoutMs, qint64 maxReply,
                          FormDone done) = 0;
};

// The engine's part for the secrets: the one registered, else the module's (engine::loadModule()), else why not.
Result<AuthEngine*> authEngine();
// For a program that links the engine in; `engine` must outlive every use.
void registerAuthEngine(AuthEngine* engine);

} // namespace posterak
