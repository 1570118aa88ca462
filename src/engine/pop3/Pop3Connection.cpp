/*
 * Drives one POP3 connection through the phases Idle, Connecting, Talking, Handshake, Ending and
 * Closed. Socket signals feed bytes into m_protocol, whose replies go to the Pop3Login until it
 * reports LoggedIn and to replyReceived() after that. Commands sent before the login are kept in
 * m_held and handed to the protocol in order by releaseHeld(); flush() then writes whatever the
 * protocol queued after each batch of replies. Two single-shot timers keep time: the idle timer
 * runs only while waiting() says something is due from the server, and the deadline timer bounds
 * the whole connection. fail() and finish() lead to Ending, where Pop3Farewell owns the replies,
 * and every path ends in close() plus deleteLater().
 */
#include "engine/pop3/Pop3Connection.h"

#include "base/pop3/SessionError.h"
#include "base/trust/CertificatePins.h"
#include "base/trust/TlsMemory.h"
#include "engine/trust/CertificateCheck.h"
#include "engine/trust/DescribeCertificate.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <algorithm>
#include <limits>

namespace posterak::pop3 {

using namespace Qt::StringLiterals;
using Action = Pop3Login::Action;

namespace {

// Largest read per call, and also the socket's read buffer size, so the socket buffers no more
// than this between two reads.
constexpr qint64 READ_CHUNK = 64 * 1024;
// One hour; a larger time-out is clipped to it, which also keeps DEADLINE_TIMEOUTS * timeoutMs (at
// most 36,000,000 ms) well inside an int.
constexpr int MAX_TIMEOUT_MS = 3600000;

} // namespace

Pop3Connection::Pop3Connection(const SessionOptions& options, QObject* parent) : QObject(parent), m_options(options)
{
    // Zero or negative takes the default from SessionOptions; for example -1 becomes
    // SessionOptions{}.timeoutMs, while 7,200,000 is clipped to 3,600,000 on the next line.
    if (m_options.timeoutMs <= 0) {
        m_options.timeoutMs = SessionOptions{}.timeoutMs;
    }
    m_options.timeoutMs = std::min(m_options.timeoutMs, MAX_TIMEOUT_MS);
    // Both timers fire once; restartIdleTimer(), disconnectGracefully() and extendDeadline()
    // re-arm them explicitly.
    m_idleTimer.setSingleShot(true);
    m_deadlineTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, &Pop3Connection::onIdleTimeout);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &Pop3Connection::onDeadline);
}

Pop3Connection::~Pop3Connection()
{
    close();
}

void Pop3Connection::setCapabilityCache(std::shared_ptr<CapabilityCache> cache)
{
    m_cache = std::move(cache);
}

void Pop3Connection::open(const ServerAddress& address, const Credentials& credentials)
{
    // TLS is required only when a TLS memory is set and it names this host; the flag travels to
    // Pop3Login with the UTF-8 user and password.
    const bool tlsRequired = m_options.tlsMemory && m_options.tlsMemory->requiresTls(address.host());
    start(address,
          {address, credentials.user.toUtf8(), credentials.password.toUtf8(), tlsRequired, credentials.method, false});
}

void Pop3Connection::probe(const ServerAddress& address)
{
    // A probe carries no user, no password and no TLS requirement; its last setting marks it as a
    // probe for Pop3Login.
    start(address, {address, {}, {}, false, AuthMethod::Password, true});
}

void Pop3Connection::start(const ServerAddress& address, Pop3Login::Settings settings)
{
    m_address = address;
    // A fresh protocol core for each start, told whether TLS runs from the first byte.
    m_protocol = Pop3Protocol(address.security() == ServerAddress::Security::Tls);
    // The login gets the cache as a raw pointer, so m_cache must stay set as long as m_login
    // lives.
    m_login.emplace(m_protocol, std::move(settings), m_cache.get());

    // With timeoutMs at 30,000 the default deadline is 10 * 30,000 = 300,000 ms; a set
    // sessionDeadlineMs replaces it and is then never extended (see extendDeadline()).
    m_deadlineTimer.start(m_options.sessionDeadlineMs > 0 ? m_options.sessionDeadlineMs
                                                          : DEADLINE_TIMEOUTS * m_options.timeoutMs);

    // A child of this object; close() detaches it and deletes it later.
    m_socket = new QSslSocket(this);
    m_socket->setReadBufferSize(READ_CHUNK);
    m_socket->setPeerVerifyMode(QSslSocket::VerifyPeer);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    m_phase = Phase::Connecting;
    // Adding from a path keeps the system's roots loaded on demand; a list would switch them off.
    if (!m_options.caFile.isEmpty() && !tls.addCaCertificates(m_options.caFile)) {
        // Queued so that failed() reaches the caller from the event loop, after open() has
        // returned; since the socket never connected, fail() simply drops it.
        QMetaObject::invokeMethod(
            this, [this] { fail(ErrorCode::Tls, Fault::CaFileUnreadable); }, Qt::QueuedConnection);
        return;
    }
    m_socket->setSslConfiguration(tls);
    connect(m_socket, &QSslSocket::connected, this, &Pop3Connection::onConnected);
    connect(m_socket, &QSslSocket::encrypted, this, &Pop3Connection::onEncrypted);
    connect(m_socket, &QSslSocket::readyRead, this, &Pop3Connection::onReadyRead);
    connect(m_socket, &QSslSocket::errorOccurred, this, &Pop3Connection::onSocketError);
    // Only a disconnect during Ending is the orderly end; any other disconnect is left to
    // onSocketError().
    connect(m_socket, &QSslSocket::disconnected, this, [this] {
        if (m_phase == Phase::Ending) {
            close();
            deleteLater();
        }
    });
    connect(m_socket, &QSslSocket::sslErrors, this, &Pop3Connection::onSslErrors);

    // Connecting counts as waiting, so the connect itself gets one time-out.
    restartIdleTimer();
    if (address.security() == ServerAddress::Security::Tls) {
        m_socket->connectToHostEncrypted(address.host(), address.port());
    } else {
        m_socket->connectToHost(address.host(), address.port());
    }
}

void Pop3Connection::onConnected()
{
    // Small commands otherwise wait for delayed ACKs.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // With TLS from the first byte the phase stays Connecting until onEncrypted().
    if (m_address.security() != ServerAddress::Security::Tls) {
        m_phase = Phase::Talking;
    }
    // For TLS from the first byte, the handshake now has one time-out of its own.
    restartIdleTimer();
}

// The TLS library found something wrong with the certificate; the handshake fails unless these very errors are
// ignored here, which happens only for a server pinned to exactly this certificate.
void Pop3Connection::onSslErrors(const QList<QSslError>& errors)
{
    // The verdict is kept so that failHandshake() can report the certificate as the reason;
    // ignoring exactly these errors lets the handshake go on.
    m_refusal = judgePeer(errors);
    if (m_refusal == Fault::None) {
        m_socket->ignoreSslErrors(errors);
    }
}

Fault Pop3Connection::judgePeer(const QList<QSslError>& errors)
{
    // Marks the peer as judged, so onEncrypted() does not judge it a second time after
    // onSslErrors() already did.
    m_peerJudged = true;
    m_peer =
        PeerCertificate{m_address.host(), m_address.port(), trust::describe(m_socket->peerCertificateChain()), {}, {}};
    return trust::CertificateCheck::judge(m_peer, errors, m_options.pins.get());
}

Error Pop3Connection::refusalError(Fault refusal) const
{
    // An unusable pin file has no certificate worth showing, so the error carries the pin file's
    // own message; judge() returns this fault only when pins is set.
    if (refusal == Fault::PinFileUnusable) {
        const Result<void> usable = m_options.pins->usable();
        return sessionError(ErrorCode::Tls, refusal, {}, usable.ok() ? QString() : usable.error().text);
    }
    return certificateError(refusal, m_peer);
}

void Pop3Connection::onEncrypted()
{
    // A certificate the authorities vouch for still has to be the pinned one, where the server has a pin.
    if (!m_peerJudged) {
        // When no errors were reported, judge with an empty list: accepted unless a pin differs or
        // the pin file is unusable.
        if (const Fault refusal = judgePeer({}); refusal != Fault::None) {
            fail(refusalError(refusal));
            return;
        }
    }
    // TLS from the first byte: the wire is now open and the idle timer waits for the greeting.
    if (m_phase == Phase::Connecting) {
        m_phase = Phase::Talking;
        rememberTls();
        restartIdleTimer();
        return;
    }
    // Encryption is expected only in Connecting (TLS from the start) or Handshake (after STLS).
    if (m_phase != Phase::Handshake) {
        fail(ErrorCode::Tls, Fault::UnexpectedTls);
        return;
    }
    m_phase = Phase::Talking;
    // After STLS the login is told, and it may queue its next command, which flush() then writes.
    act(m_login->tlsEstablished());
    rememberTls();
    flush();
}

void Pop3Connection::onReadyRead()
{
    // Outside Talking and Ending no reply is expected, so nothing is read here.
    if (m_phase != Phase::Talking && m_phase != Phase::Ending) {
        return;
    }
    qint64 received = 0;
    // Reading stops once the protocol is broken, leaving the rest unread.
    while (m_socket->bytesAvailable() > 0 && m_protocol.state() != Pop3Protocol::State::Broken) {
        const QByteArray bytes = m_socket->read(READ_CHUNK);
        received += bytes.size();
        m_protocol.feed(bytes);
    }
    bool answered = false;
    // Each complete reply counts as progress; handleReply() may end the connection, after which
    // the socket is gone and nothing more may be done.
    while (std::optional<Pop3Reply> reply = m_protocol.nextReply()) {
        answered = true;
        m_bytesSinceProgress = 0;
        restartIdleTimer();
        handleReply(*reply);
        if (m_phase == Phase::Closed) {
            return;
        }
    }
    // A trickle is no progress: only a whole reply, or enough bytes of one, moves the time-out on.
    m_bytesSinceProgress += answered ? 0 : received;
    if (m_bytesSinceProgress >= PROGRESS_BYTES) {
        m_bytesSinceProgress = 0;
        restartIdleTimer();
    }
    if (m_protocol.state() == Pop3Protocol::State::Broken) {
        // During Ending a garbled answer to the farewell only hurries the close.
        if (m_phase == Phase::Ending) {
            disconnectGracefully();
            return;
        }
        // Bytes slipped in after the +OK to STLS mean someone tampers with the upgrade.
        const Fault fault = m_protocol.peerFault();
        fail(fault == Fault::DataBeforeTls ? ErrorCode::Tls : ErrorCode::Protocol, fault);
        return;
    }
    // After STLS's +OK nothing may be written until the handshake is done.
    if (m_phase == Phase::Handshake) {
        return;
    }
    flush();
}

void Pop3Connection::handleReply(const Pop3Reply& reply)
{
    // Once Ending, every reply belongs to the farewell, never to the login or the caller.
    if (m_phase == Phase::Ending) {
        if (m_farewell->handle(reply) == Pop3Farewell::Action::Close) {
            disconnectGracefully();
        }
        return;
    }
    // Login replies never reach replyReceived(); rememberTls() runs after each one, so the host is
    // stored as soon as the login has seen TLS.
    if (m_login->ownsReply(reply)) {
        act(m_login->handle(reply));
        rememberTls();
        return;
    }
    Q_EMIT replyReceived(reply);
}

void Pop3Connection::act(Action action)
{
    switch (action) {
    case Action::None:
        return;
    case Action::StartTls:
        if (m_protocol.state() != Pop3Protocol::State::StartTls) {
            return; // broken by bytes sent after the +OK: onReadyRead() fails the connection
        }
        m_phase = Phase::Handshake;
        // The handshake is one wait, bounded by one time-out however the server trickles.
        restartIdleTimer();
        m_socket->startClientEncryption();
        return;
    // Held commands go to the protocol before loggedIn() is emitted, so commands the caller sends
    // later follow them; a refused one has already failed the connection, and loggedIn() is not
    // emitted.
    case Action::LoggedIn:
        m_loggedIn = true;
        if (!releaseHeld()) {
            return;
        }
        Q_EMIT loggedIn();
        return;
    // Unlike fail(), this path does not call abandon() on the login, which has itself reported
    // Failed.
    case Action::Failed: {
        const Error error = m_login->error();
        // The goodbye still goes out; the caller hears of the failure at once.
        finish();
        Q_EMIT failed(error);
        return;
    }
    }
}

void Pop3Connection::rememberTls()
{
    if (m_options.tlsMemory && m_login && m_login->sawTls()) {
        // A memory that cannot be written still holds the server for this run; the check goes on, and the
        // user hears of it with the result.
        if (const Result<void> remembered = m_options.tlsMemory->remember(m_address.host(), m_address.port());
            !remembered.ok()) {
            m_tlsMemoryError = remembered.error().text;
        }
    }
}

bool Pop3Connection::releaseHeld()
{
    // Commands go to the protocol in the order they were sent; the first refusal fails the
    // connection, and the rest are dropped when finish() clears m_held.
    while (!m_held.empty()) {
        const Pop3Command command = std::move(m_held.front());
        m_held.pop_front();
        if (m_protocol.send(command) != Pop3Protocol::Misuse::None) {
            fail(ErrorCode::Protocol, Fault::CommandRefused);
            return false;
        }
    }
    return true;
}

bool Pop3Connection::send(const Pop3Command& command)
{
    // After the end has begun nothing more is accepted; the caller gets false and no failed()
    // signal.
    if (m_phase == Phase::Closed || m_phase == Phase::Ending) {
        return false;
    }
    // Before the login's +OK commands are only kept; releaseHeld() passes them on.
    if (!m_loggedIn) {
        m_held.push_back(command);
        return true;
    }
    if (m_protocol.send(command) != Pop3Protocol::Misuse::None) {
        fail(ErrorCode::Protocol, Fault::CommandRefused);
        return false;
    }
    return true;
}

void Pop3Connection::flush()
{
    if (!m_socket || (m_phase != Phase::Talking && m_phase != Phase::Ending)) {
        return;
    }
    // Takes everything queued since the last flush, so several commands go out in one write.
    const QByteArray out = m_protocol.takeOutgoing();
    if (!out.isEmpty()) {
        m_socket->write(out);
        // A write starts a wait for an answer; a timer already running keeps its start, so the
        // time-out still counts from the last progress.
        if (!m_idleTimer.isActive()) {
            restartIdleTimer();
        }
    }
    // With nothing outstanding, no time-out runs while the connection sits idle between the
    // caller's commands.
    if (!waiting()) {
        m_idleTimer.stop();
    }
}

bool Pop3Connection::wantsCommands() const
{
    // False before the login's +OK, so callers wait for loggedIn() before relying on it.
    return m_loggedIn && m_phase == Phase::Talking && m_protocol.wantsCommands();
}

const Pop3Protocol& Pop3Connection::protocol() const
{
    return m_protocol;
}

bool Pop3Connection::plainLogin() const
{
    // False before any open().
    return m_login && m_login->plainLogin();
}

QString Pop3Connection::tlsMemoryError() const
{
    return m_tlsMemoryError;
}

const PeerCertificate& Pop3Connection::peerCertificate() const
{
    return m_peer;
}

void Pop3Connection::extendDeadline(qint64 ms)
{
    // Only the default deadline grows; one set through sessionDeadlineMs stays as given.
    if (m_phase == Phase::Closed || !m_deadlineTimer.isActive() || m_options.sessionDeadlineMs > 0) {
        return;
    }
    // For example 40,000 ms left plus 25,000 restarts the timer at 65,000; the sum is clipped to
    // INT_MAX because QTimer takes an int.
    const qint64 remaining = m_deadlineTimer.remainingTime();
    m_deadlineTimer.start(int(std::min<qint64>(remaining + ms, std::numeric_limits<int>::max())));
}

bool Pop3Connection::waiting() const
{
    // True while something is due: the connect, a handshake, the greeting, an answer to a command
    // sent, or during Ending the socket's close.
    return m_phase == Phase::Connecting || m_phase == Phase::Handshake ||
           m_protocol.state() == Pop3Protocol::State::Greeting || m_protocol.hasPending() ||
           (m_phase == Phase::Ending && m_socket && m_socket->state() != QAbstractSocket::UnconnectedState);
}

void Pop3Connection::restartIdleTimer()
{
    if (m_phase != Phase::Closed && waiting()) {
        m_idleTimer.start(m_options.timeoutMs);
    } else {
        m_idleTimer.stop();
    }
}

void Pop3Connection::onSocketError()
{
    if (m_phase == Phase::Closed) {
        return;
    }
    // During Ending any socket error just completes the drop, without a signal.
    if (m_phase == Phase::Ending) {
        close();
        deleteLater();
        return;
    }
    const QAbstractSocket::SocketError error = m_socket->error();
    if (error == QAbstractSocket::RemoteHostClosedError && m_phase == Phase::Talking) {
        // The last bytes before the close still count: a QUIT's +OK often comes with it.
        onReadyRead();
        if (m_phase == Phase::Closed || m_phase == Phase::Ending) {
            return;
        }
        // The protocol already saw the session end, so the server's close is the normal end and no
        // failure is reported.
        if (m_protocol.state() == Pop3Protocol::State::Closed) {
            close();
            return;
        }
    }
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        fail(ErrorCode::Resolve);
        return;
    case QAbstractSocket::SocketTimeoutError:
        fail(ErrorCode::Timeout);
        return;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        failHandshake();
        return;
    default:
        break;
    }
    // Still Connecting without a TCP connection means the connect itself failed; connected but
    // still Connecting means a TLS handshake from the first byte broke.
    if (m_phase == Phase::Connecting && m_socket->state() != QAbstractSocket::ConnectedState) {
        fail(ErrorCode::Connect, Fault::None, m_socket->errorString());
    } else if (m_phase == Phase::Connecting || m_phase == Phase::Handshake) {
        failHandshake();
    } else {
        fail(ErrorCode::Protocol, Fault::Closed);
    }
}

void Pop3Connection::onIdleTimeout()
{
    // In Ending the time-out bounds the goodbye or the close, so the connection is dropped
    // silently.
    if (m_phase == Phase::Ending) {
        close();
        deleteLater();
        return;
    }
    fail(ErrorCode::Timeout);
}

void Pop3Connection::onDeadline()
{
    // finish() and close() stop this timer, so it fires only while the session still runs.
    fail(ErrorCode::Timeout, Fault::SessionTooLong);
}

void Pop3Connection::failHandshake()
{
    // A certificate refused in onSslErrors() is what made the handshake break, so it is reported
    // instead of the library's message.
    if (m_refusal != Fault::None) {
        fail(refusalError(m_refusal));
    } else {
        fail(ErrorCode::Tls, Fault::TlsHandshake, m_socket->errorString());
    }
}

void Pop3Connection::fail(ErrorCode code, Fault fault, const QString& detail)
{
    fail(sessionError(code, fault, {}, detail));
}

void Pop3Connection::fail(const Error& error)
{
    // Once Ending or Closed, later failures are swallowed, so a failure already reported is not
    // followed by another.
    if (m_phase == Phase::Closed || m_phase == Phase::Ending) {
        return;
    }
    // Before the login's +OK the login dialogue is told it was cut short.
    if (m_login && !m_loggedIn) {
        m_login->abandon();
    }
    // finish() runs before the signal, so while its slots run the connection already refuses new
    // commands.
    finish();
    Q_EMIT failed(error);
}

void Pop3Connection::finish()
{
    // Called again after close(): only the deletion is still owed.
    if (m_phase == Phase::Closed) {
        deleteLater();
        return;
    }
    if (m_phase == Phase::Ending) {
        return;
    }
    const Phase was = m_phase;
    m_phase = Phase::Ending;
    // Held commands never went out, so they are dropped rather than sent during the goodbye.
    m_held.clear();
    m_deadlineTimer.stop();
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState || was != Phase::Talking) {
        // Nothing to say goodbye on, or a TLS handshake half done: drop it.
        close();
        deleteLater();
        return;
    }
    m_farewell.emplace(m_protocol);
    // The farewell may find nothing to send, and then only the orderly close remains.
    if (m_farewell->begin() == Pop3Farewell::Action::Close) {
        disconnectGracefully();
        return;
    }
    // Otherwise its first command is queued in the protocol; the timer waits for the answer and
    // flush() writes it.
    restartIdleTimer();
    flush();
}

void Pop3Connection::disconnectGracefully()
{
    m_phase = Phase::Ending;
    if (!m_socket || m_socket->state() == QAbstractSocket::UnconnectedState) {
        close();
        deleteLater();
        return;
    }
    // QSslSocket sends its close notify first, then closes once everything written has left.
    m_socket->disconnectFromHost();
    // disconnectFromHost() may close at once and emit disconnected(), whose handler closes this
    // connection; the timer is armed only if the socket still stands, bounding the close notify
    // and FIN by one time-out.
    if (m_phase == Phase::Ending && m_socket && m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_idleTimer.start(m_options.timeoutMs);
    }
}

void Pop3Connection::close()
{
    // Repeated calls do nothing; close() never deletes this object, so callers that are done with
    // it add deleteLater().
    if (m_phase == Phase::Closed) {
        return;
    }
    m_phase = Phase::Closed;
    m_held.clear();
    m_idleTimer.stop();
    m_deadlineTimer.stop();
    if (m_socket) {
        // Detached first, so that abort() emits nothing back into this object.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
}

} // namespace posterak::pop3
