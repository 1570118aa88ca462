#pragma once

#include "base/pop3/CapabilityCache.h"
#include "base/pop3/Pop3Farewell.h"
#include "base/pop3/Pop3Login.h"
#include "base/pop3/Pop3Protocol.h"
#include "base/pop3/Pop3Types.h"
#include "base/pop3/ServerAddress.h"

#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>

class QSslError;
class QSslSocket;

namespace posterak::pop3 {

// One POP3 connection on a QSslSocket, driven by the caller's event loop. It moves bytes between the socket
// and the protocol core, does the TLS handshakes, keeps time, and hands the replies to the login dialogue
// (Pop3Login) until the login's +OK and to the caller after it. The caller may send its first commands right
// after open(): they are held until the login's +OK and then go out together.
//
// Time: the connect, the TLS handshake (from the first byte, or after STLS) and every wait for a reply are
// each bounded by timeoutMs. A server makes progress by completing a reply or by sending PROGRESS_BYTES
// within one time-out; one that trickles less is cut off after a time-out. The whole connection has a
// deadline of DEADLINE_TIMEOUTS time-outs, which the caller extends for a long listing.
//
// The end: finish() says goodbye where the connection still stands (Pop3Farewell: QUIT, after RSET and only on
// its +OK when DELE went out, so that an abandoned deletion removes nothing), then an orderly close (TLS close
// notify, then FIN); each wait is bounded by the time-out, and the connection then deletes itself. close()
// drops the connection at once. After either it emits nothing more. The caller must never delete it while
// one of its signals is being delivered: use finish() or deleteLater().
//
// Certificates are judged by CertificateCheck where a handshake ends, before anything else is said: against
// the system's authorities (and SessionOptions::caFile) and the host name, or against the server's pin in
// SessionOptions::pins. A refused certificate fails the connection with the certificate in the error.
// probe() connects only to see that certificate: it goes as far as TLS and never logs in.
class Pop3Connection : public QObject
{
    Q_OBJECT
public:
    static constexpr int DEADLINE_TIMEOUTS = 10;
    static constexpr qint64 PROGRESS_BYTES = 4096;

    explicit Pop3Connection(const SessionOptions& options, QObject* parent = nullptr);
    ~Pop3Connection() override;

    // Null (the default) asks every server CAPA and waits for it. Set before open().
    void setCapabilityCache(std::shared_ptr<CapabilityCache> cache);
    void open(const ServerAddress& address, const Credentials& credentials);
    // Connects, upgrades with STLS where the address's form asks for it, and emits loggedIn() once TLS
    // stands and the certificate was accepted, without sending anything of a login; see peerCertificate().
    void probe(const ServerAddress& address);
    // Queues a command, written once the reply being handled is done (before the login: once it is answered
    // +OK); false (and the connection fails) when the protocol refuses it.
    bool send(const Pop3Command& command);
    bool wantsCommands() const;
    const Pop3Protocol& protocol() const;
    // The password or APOP digest crossed the network without TLS.
    bool plainLogin() const;
    // Why the TLS memory could not keep this server; empty when it could, or had nothing to keep.
    QString tlsMemoryError() const;
    // The certificate of the handshake, once one was judged (and accepted, when the connection goes on).
    const PeerCertificate& peerCertificate() const;
    // Gives a long listing more time.
    void extendDeadline(qint64 ms);
    void finish();
    void close();

Q_SIGNALS:
    void loggedIn();
    void replyReceived(const posterak::pop3::Pop3Reply& reply);
    void failed(const posterak::pop3::Error& error);

private:
    enum class Phase {
        Idle,
        Connecting, // TCP connect, and for pop3:// TLS from the first byte also the handshake
        Talking,    // the protocol and the login have the wire
        Handshake,  // TLS after STLS
        Ending,     // finish(): RSET, QUIT, close notify
        Closed,
    };

    void start(const ServerAddress& address, Pop3Login::Settings settings);
    void flush();
    void onConnected();
    void onSslErrors(const QList<QSslError>& errors);
    Fault judgePeer(const QList<QSslError>& errors);
    Error refusalError(Fault refusal) const;
    void onEncrypted();
    void onReadyRead();
    void onSocketError();
    void onIdleTimeout();
    void onDeadline();
    void handleReply(const Pop3Reply& reply);
    void act(Pop3Login::Action action);
    bool releaseHeld();
    void disconnectGracefully();
    void fail(ErrorCode code, Fault fault = Fault::None, const QString& detail = {});
    void fail(const Error& error);
    void failHandshake();
    bool waiting() const;
    void restartIdleTimer();
    void rememberTls();
    QString m_tlsMemoryError;

    SessionOptions m_options;
    ServerAddress m_address;
    QSslSocket* m_socket = nullptr;
    Pop3Protocol m_protocol;
    std::optional<Pop3Login> m_login;
    std::optional<Pop3Farewell> m_farewell;
    Phase m_phase = Phase::Idle;
    std::shared_ptr<CapabilityCache> m_cache;
    std::deque<Pop3Command> m_held;
    bool m_loggedIn = false;
    qint64 m_bytesSinceProgress = 0;
    PeerCertificate m_peer;
    bool m_peerJudged = false;
    Fault m_refusal = Fault::None; // why the certificate was refused in the handshake, or None
    QTimer m_idleTimer;
    QTimer m_deadlineTimer;
};

} // namespace posterak::pop3
