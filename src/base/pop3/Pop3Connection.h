#pragma once

#include "base/pop3/CapabilityCache.h"
#include "base/pop3/Pop3Protocol.h"
#include "base/pop3/Pop3Types.h"
#include "base/pop3/ServerAddress.h"

#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>

class QSslSocket;

namespace posterak::pop3 {

// One POP3 connection on a QSslSocket, driven by the caller's event loop: connects, takes the greeting,
// asks CAPA, upgrades with STLS where the address asks for it, asks CAPA again inside TLS, and logs in
// (APOP on a plain connection whose greeting offers it, else USER/PASS). Then it carries the caller's commands
// and hands back the replies. Every wait for the server is bounded by timeoutMs, the whole connection by a
// deadline. It ends by failed() or by the caller's close(); after close() it emits nothing more.
//
// Round trips are what a session costs on a slow link, so the caller may send its first commands right after
// open(): they are held until the login's +OK and then go out together (never in the same write as the
// login: a server may pass the connection to its mailbox program after the login and lose what it read
// ahead). When the server offers PIPELINING, USER and PASS share a write. With a CapabilityCache, a server
// seen before is not waited for: the greeting is followed at once by STLS (when that server's plain side
// offered it) or by CAPA and the login together (when the inside of TLS, or a pop3:// server, offered
// PIPELINING). What decides STLS is only ever
// a CAPA answered on that side; a plain side without STLS is always asked afresh, so a server that has just
// started offering STLS gets it. A connection that fails before it is logged in removes its server from the
// cache.
//
// The caller must never delete it while one of its signals is being delivered: use deleteLater().
class Pop3Connection : public QObject
{
    Q_OBJECT
public:
    // The whole session's time unless SessionOptions::sessionDeadlineMs says otherwise.
    static constexpr int MIN_DEADLINE_MS = 60000;
    static constexpr int DEADLINE_TIMEOUTS = 6;

    explicit Pop3Connection(const SessionOptions& options, QObject* parent = nullptr);
    ~Pop3Connection() override;

    // Null (the default) asks every server CAPA and waits for it. Set before open().
    void setCapabilityCache(std::shared_ptr<CapabilityCache> cache);
    void open(const ServerAddress& address, const Credentials& credentials);
    // Queues a command, written once the reply being handled is done (before the login: once it is answered +OK);
    // false (and the connection fails) when the protocol refuses it.
    bool send(const Pop3Command& command);
    bool wantsCommands() const;
    const Pop3Protocol& protocol() const;
    // Gives a long listing more time.
    void extendDeadline(qint64 ms);
    void close();

Q_SIGNALS:
    void loggedIn();
    void replyReceived(const posterak::pop3::Pop3Reply& reply);
    void failed(const posterak::pop3::Error& error);

private:
    enum class Step {
        Idle,
        Connecting,
        Greeting,
        Capabilities,
        StartTls,
        Handshake,
        User,
        Password,
        Ready,
        Closed,
    };

    void setStep(Step step);
    // Writes what the protocol lets through now.
    void flush();
    void onConnected();
    void onEncrypted();
    void onReadyRead();
    void onSocketError();
    void onIdleTimeout();
    void onDeadline();
    void handleReply(const Pop3Reply& reply);
    // After the greeting, and again once STLS has put TLS in place.
    void beginAuthorization();
    // capaAnswered: false when the login goes out behind a CAPA whose reply is still to come.
    void authenticate(bool capaAnswered);
    // Hands the commands held for after the login to the protocol.
    bool releaseHeld();
    bool sendNow(const Pop3Command& command);
    CapabilityCache::Key cacheKey() const;
    void fail(ErrorCode code, const QString& text, const QByteArray& serverText = {});
    void restartIdleTimer();

    SessionOptions m_options;
    ServerAddress m_address;
    QByteArray m_user;
    QByteArray m_password;
    QSslSocket* m_socket = nullptr;
    Pop3Protocol m_protocol;
    Step m_step = Step::Idle;
    std::shared_ptr<CapabilityCache> m_cache;
    std::deque<Pop3Command> m_held;
    bool m_loginSent = false;
    bool m_apop = false;
    bool m_loginPipelined = false; // PASS went out with USER, without waiting for USER's reply
    bool m_loggedIn = false;
    QString m_tlsErrors;
    QTimer m_idleTimer;
    QTimer m_deadlineTimer;
};

} // namespace posterak::pop3
