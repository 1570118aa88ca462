#pragma once

#include "base/auth/AuthEngine.h"
#include "base/auth/TokenClient.h"

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace posterak {

// OAuthSignIn's flow (see there): the one-time listener on 127.0.0.1 the browser comes back to, PKCE and `state`,
// and the code's exchange.
class BrowserSignIn : public QObject, public SignInFlow
{
public:
    explicit BrowserSignIn(Hooks hooks);
    ~BrowserSignIn() override;

    void start(const OAuthProvider& provider, const QString& loginHint, const std::function<bool(const QUrl&)>& browser,
               int timeoutMs) override;
    void cancel() override;

private:
    void onConnection();
    void onRequest(QTcpSocket* socket);
    void sendPage(QTcpSocket* socket, const QString& text, const std::function<void()>& then);
    void finish(const Result<TokenGrant>& result);

    Hooks m_hooks;
    OAuthProvider m_provider;
    QTcpServer* m_listener = nullptr;
    TokenClient m_tokens;
    QTimer m_timeout;
    QString m_verifier;
    QString m_state;
    QString m_redirect;
    bool m_running = false;
};

} // namespace posterak
