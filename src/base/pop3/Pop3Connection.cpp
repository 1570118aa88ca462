/*
 * Drives one POP3 connection over a QSslSocket. Socket signals feed bytes into Pop3Protocol, and
 * each parsed reply goes through handleReply(), which walks the greeting, CAPA, optional STLS and
 * login by m_step and, from Ready on, hands replies to the caller. Commands are handed to the
 * protocol by sendNow() but reach the socket only in flush(), after a whole batch of replies is
 * handled, so everything queued from those replies shares one write. Two timers bound the
 * connection: the idle timer runs only while something is awaited, and the deadline covers the
 * whole connection. fail() and close() both end in Step::Closed, where every entry point returns
 * early.
 */
#include "base/pop3/Pop3Connection.h"

#include "base/pop3/SessionError.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <algorithm>
#include <limits>

namespace posterak::pop3 {

using namespace Qt::StringLiterals;
using Kind = Pop3Command::Kind;

namespace {

// Bounds both the socket's read buffer and each read(), so the protocol is fed at most 64 KiB at a
// time and reading stops as soon as it reports Broken.
constexpr qint64 READ_CHUNK = 64 * 1024;

// RFC 2449 section 8.1 and RFC 3206; older servers only say it in words.
bool isLocked(const Pop3Reply& reply)
{
    // With no response code, the words decide: "-ERR mailbox locked" counts as Locked rather than
    // as a bad login.
    if (reply.responseCode == "IN-USE" || reply.responseCode == "LOGIN-DELAY") {
        return true;
    }
    const QByteArray text = reply.text.toLower();
    return reply.responseCode.isEmpty() && (text.contains("lock") || text.contains("in use"));
}

} // namespace

Pop3Connection::Pop3Connection(const SessionOptions& options, QObject* parent) : QObject(parent), m_options(options)
{
    // A zero or negative timeout falls back to the default, since a zero idle timer would fire on
    // the next pass of the event loop.
    if (m_options.timeoutMs <= 0) {
        m_options.timeoutMs = SessionOptions{}.timeoutMs;
    }
    m_idleTimer.setSingleShot(true);
    m_deadlineTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, &Pop3Connection::onIdleTimeout);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &Pop3Connection::onDeadline);
}

Pop3Connection::~Pop3Connection()
{
    close();
}

void Pop3Connection::setStep(Step step)
{
    m_step = step;
}

void Pop3Connection::setCapabilityCache(std::shared_ptr<CapabilityCache> cache)
{
    m_cache = std::move(cache);
}

CapabilityCache::Key Pop3Connection::cacheKey() const
{
    // The TLS flag keeps a STLS server's plain side and its inside-TLS side as separate entries.
    return {m_address.host(), m_address.port(), m_address.security(), m_protocol.isTls()};
}

void Pop3Connection::open(const ServerAddress& address, const Credentials& credentials)
{
    m_address = address;
    m_user = credentials.user.toUtf8();
    m_password = credentials.password.toUtf8();
    // Only implicit TLS starts the protocol in TLS; after STLS the protocol learns of TLS through
    // tlsEstablished().
    m_protocol = Pop3Protocol(address.security() == ServerAddress::Security::Tls);

    // Example: timeoutMs 30000 gives 6 x 30000 = 180000 ms; timeoutMs 5000 gives 30000, raised to
    // the 60000 minimum. Capping timeoutMs at one hour keeps 6 x timeoutMs within int.
    const int deadline = m_options.sessionDeadlineMs > 0
                             ? m_options.sessionDeadlineMs
                             : std::max(MIN_DEADLINE_MS, DEADLINE_TIMEOUTS * std::min(m_options.timeoutMs, 3600000));
    m_deadlineTimer.start(deadline);

    m_socket = new QSslSocket(this);
    m_socket->setReadBufferSize(READ_CHUNK);
    m_socket->setPeerVerifyMode(QSslSocket::VerifyPeer);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Adding from a path keeps the system's roots loaded on demand; a list would switch them off.
    if (!m_options.caFile.isEmpty() && !tls.addCaCertificates(m_options.caFile)) {
        // The queued call makes failed() arrive from the event loop after open() has returned,
        // like every other failure; close() then stops the deadline timer started above.
        setStep(Step::Connecting);
        QMetaObject::invokeMethod(
            this, [this] { fail(ErrorCode::Tls, u"nelze načíst certifikát autority"_s); }, Qt::QueuedConnection);
        return;
    }
    m_socket->setSslConfiguration(tls);
    connect(m_socket, &QSslSocket::connected, this, &Pop3Connection::onConnected);
    connect(m_socket, &QSslSocket::encrypted, this, &Pop3Connection::onEncrypted);
    connect(m_socket, &QSslSocket::readyRead, this, &Pop3Connection::onReadyRead);
    connect(m_socket, &QSslSocket::errorOccurred, this, &Pop3Connection::onSocketError);
    // Nothing here ignores these errors, so under VerifyPeer the handshake fails, and
    // onSocketError reports this joined text rather than the socket's generic message.
    connect(m_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        QStringList texts;
        for (const QSslError& error : errors) {
            texts.append(error.errorString());
        }
        m_tlsErrors = texts.join(u"; "_s);
    });

    setStep(Step::Connecting);
    // Connecting counts as waiting, so the idle timer already bounds the TCP connect.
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
    // With implicit TLS the greeting only comes after the handshake, so onEncrypted moves to
    // Greeting; otherwise it can follow the TCP connect.
    if (m_address.security() != ServerAddress::Security::Tls) {
        setStep(Step::Greeting);
    }
    restartIdleTimer();
}

void Pop3Connection::onEncrypted()
{
    restartIdleTimer();
    // Still Connecting means the implicit-TLS handshake is done. Any other handshake must be the
    // one that STLS asked for. CAPA is asked again inside TLS and flushed here, because no
    // readyRead will come to do it.
    if (m_step == Step::Connecting) {
        setStep(Step::Greeting);
        return;
    }
    if (m_step != Step::Handshake || m_protocol.tlsEstablished() != Pop3Protocol::Misuse::None) {
        fail(ErrorCode::Tls, u"neočekávané zahájení TLS"_s);
        return;
    }
    beginAuthorization();
    flush();
}

void Pop3Connection::onReadyRead()
{
    // During the STLS handshake the bytes are not yet POP3 replies; once Closed, the socket is
    // being discarded.
    if (m_step == Step::Closed || m_step == Step::Handshake) {
        return;
    }
    while (m_socket->bytesAvailable() > 0 && m_protocol.state() != Pop3Protocol::State::Broken) {
        m_protocol.feed(m_socket->read(READ_CHUNK));
    }
    restartIdleTimer();
    // A handler may fail and close the connection, which nulls m_socket, so the loop stops at
    // once.
    while (std::optional<Pop3Reply> reply = m_protocol.nextReply()) {
        handleReply(*reply);
        if (m_step == Step::Closed) {
            return;
        }
    }
    // Broken is checked only after draining, so replies parsed before the bad bytes are still
    // handled.
    if (m_protocol.state() == Pop3Protocol::State::Broken) {
        // Bytes slipped in after the +OK to STLS mean someone tampers with the upgrade.
        fail(m_step == Step::StartTls ? ErrorCode::Tls : ErrorCode::Protocol, m_protocol.peerError());
        return;
    }
    // flush() is skipped: the next bytes on the wire must be the TLS handshake.
    if (m_protocol.state() == Pop3Protocol::State::StartTls) {
        setStep(Step::Handshake);
        m_socket->startClientEncryption();
        return;
    }
    flush();
}

void Pop3Connection::handleReply(const Pop3Reply& reply)
{
    const bool tlsWanted = m_address.security() == ServerAddress::Security::StartTlsIfOffered;
    switch (m_step) {
    case Step::Greeting:
        if (!reply.ok) {
            fail(ErrorCode::Connect, u"server spojení odmítl"_s, reply.text);
            return;
        }
        beginAuthorization();
        return;
    case Step::Capabilities:
        // The cache is refreshed with CAPA's fresh answer. When the login went out behind CAPA,
        // the step jumps to where the login's first reply is expected.
        if (m_cache) {
            m_cache->store(cacheKey(), m_protocol.capabilities());
        }
        if (m_loginSent) {
            setStep(m_apop ? Step::Password : Step::User);
            return;
        }
        // A server that offers STLS gets it; one that does not is spoken to in the clear, as on port 110.
        if (tlsWanted && !m_protocol.isTls() && m_protocol.capabilities().stls) {
            setStep(Step::StartTls);
            sendNow({Kind::Stls, {}});
            return;
        }
        authenticate(true);
        return;
    case Step::StartTls:
        // On +OK nothing happens here; onReadyRead sees the protocol's StartTls state after the
        // loop and starts the handshake.
        if (!reply.ok) {
            fail(ErrorCode::Tls, u"server odmítl STLS"_s, reply.text);
        }
        return;
    case Step::User:
        if (!reply.ok) {
            fail(isLocked(reply) ? ErrorCode::Locked : ErrorCode::Login, {}, reply.text);
            return;
        }
        setStep(Step::Password);
        // With pipelining PASS already went out with USER, so only the step moves on and PASS's
        // reply is next.
        if (!m_loginPipelined) {
            sendNow({Kind::Pass, m_password});
        }
        return;
    case Step::Password:
        if (!reply.ok) {
            fail(isLocked(reply) ? ErrorCode::Locked : ErrorCode::Login, {}, reply.text);
            return;
        }
        // Ready and m_loggedIn come before releaseHeld(), so sendNow() accepts the held commands
        // and a later failure keeps the cache entry. When releaseHeld() fails, the connection has
        // already failed and loggedIn() is not emitted.
        setStep(Step::Ready);
        m_loggedIn = true;
        if (!releaseHeld()) {
            return;
        }
        Q_EMIT loggedIn();
        return;
    case Step::Ready:
        Q_EMIT replyReceived(reply);
        return;
    default:
        // A reply in any other step, such as Connecting, Idle or Handshake, is a protocol error.
        fail(ErrorCode::Protocol, u"neočekávaná odpověď"_s);
        return;
    }
}

void Pop3Connection::beginAuthorization()
{
    // A cached entry only ever saves round trips; the server is still asked CAPA on whatever path
    // is taken.
    const std::optional<Pop3Capabilities> known = m_cache ? m_cache->find(cacheKey()) : std::nullopt;
    if (m_address.security() == ServerAddress::Security::StartTlsIfOffered && !m_protocol.isTls()) {
        // Only an offer of STLS is taken from memory: a server that made none is asked again before any
        // part of the login leaves in the clear.
        if (known && known->stls) {
            setStep(Step::StartTls);
            sendNow({Kind::Stls, {}});
            return;
        }
        setStep(Step::Capabilities);
        sendNow({Kind::Capa, {}});
        return;
    }
    setStep(Step::Capabilities);
    if (!sendNow({Kind::Capa, {}})) {
        return;
    }
    // CAPA still goes first, so its fresh answer replaces the remembered one; the login does not wait for it.
    if (known && known->pipelining && m_protocol.assumeCapabilities(*known) == Pop3Protocol::Misuse::None) {
        authenticate(false);
    }
}

void Pop3Connection::authenticate(bool capaAnswered)
{
    // Missing credentials fail before any part of the login is written.
    if (m_user.isEmpty() || m_password.isEmpty()) {
        fail(ErrorCode::Login, u"chybí uživatelské jméno nebo heslo"_s);
        return;
    }
    const auto unsafe = [](const QByteArray& text) {
        return text.contains('\r') || text.contains('\n') || text.contains('\0');
    };
    // CR or LF would start a command of their own on the server.
    if (unsafe(m_user) || unsafe(m_password)) {
        fail(ErrorCode::Login, u"uživatelské jméno nebo heslo obsahuje nepovolené znaky"_s);
        return;
    }
    // RFC 1939 section 7: APOP keeps the password off a plain connection. Inside TLS USER/PASS is safe.
    const QByteArray timestamp = m_protocol.apopTimestamp();
    // A greeting timestamp inside TLS is ignored, and USER/PASS is used.
    m_apop = !m_protocol.isTls() && !timestamp.isEmpty();
    m_loginPipelined = m_protocol.capabilities().pipelining;
    const bool sent = m_apop
                          ? sendNow({Kind::Apop, m_user + ' ' + Pop3Protocol::apopDigest(timestamp, m_password)})
                          : sendNow({Kind::User, m_user}) && (!m_loginPipelined || sendNow({Kind::Pass, m_password}));
    if (!sent) {
        return;
    }
    m_loginSent = true;
    // While CAPA's reply is still to come, its handler moves on to the login's replies.
    if (capaAnswered) {
        setStep(m_apop ? Step::Password : Step::User);
    }
}

bool Pop3Connection::releaseHeld()
{
    // Held commands go out in the order they were sent; the first refusal has already failed the
    // connection, so the rest are dropped.
    while (!m_held.empty()) {
        const Pop3Command command = std::move(m_held.front());
        m_held.pop_front();
        if (!sendNow(command)) {
            return false;
        }
    }
    return true;
}

bool Pop3Connection::send(const Pop3Command& command)
{
    // After Closed it returns false without failing again, so a caller's late send is harmless.
    if (m_step == Step::Closed) {
        return false;
    }
    if (m_step != Step::Ready) {
        m_held.push_back(command);
        return true;
    }
    return sendNow(command);
}

bool Pop3Connection::sendNow(const Pop3Command& command)
{
    if (m_step == Step::Closed) {
        return false;
    }
    if (m_protocol.send(command) != Pop3Protocol::Misuse::None) {
        fail(ErrorCode::Protocol, u"příkaz nelze v tomto stavu poslat"_s);
        return false;
    }
    return true;
}

void Pop3Connection::flush()
{
    if (m_step == Step::Closed || !m_socket) {
        return;
    }
    // Only what the protocol releases is written; the idle timer restarts because a command may
    // now be awaiting its reply.
    const QByteArray out = m_protocol.takeOutgoing();
    if (!out.isEmpty()) {
        m_socket->write(out);
    }
    restartIdleTimer();
}

bool Pop3Connection::wantsCommands() const
{
    return m_step == Step::Ready && m_protocol.wantsCommands();
}

const Pop3Protocol& Pop3Connection::protocol() const
{
    return m_protocol;
}

void Pop3Connection::extendDeadline(qint64 ms)
{
    // A fixed sessionDeadlineMs is never extended. Example: 40000 ms remaining plus 5000 gives
    // 45000, clamped to int's maximum.
    if (m_step == Step::Closed || !m_deadlineTimer.isActive() || m_options.sessionDeadlineMs > 0) {
        return;
    }
    const qint64 remaining = m_deadlineTimer.remainingTime();
    m_deadlineTimer.start(int(std::min<qint64>(remaining + ms, std::numeric_limits<int>::max())));
}

void Pop3Connection::restartIdleTimer()
{
    // Waiting for the connection, the handshake, or a reply to a command on the wire.
    const bool waiting =
        m_step == Step::Connecting || m_step == Step::Handshake || m_step == Step::Greeting || m_protocol.hasPending();
    if (waiting && m_step != Step::Closed) {
        m_idleTimer.start(m_options.timeoutMs);
    } else {
        m_idleTimer.stop();
    }
}

void Pop3Connection::onSocketError()
{
    if (m_step == Step::Closed) {
        return;
    }
    const QAbstractSocket::SocketError error = m_socket->error();
    // The closing bytes are drained first. When they end the protocol in Closed (QUIT answered),
    // the connection closes quietly without failed(). During a handshake those bytes are not POP3,
    // so this is skipped.
    if (error == QAbstractSocket::RemoteHostClosedError && m_step != Step::Handshake) {
        // The last bytes before the close still count: a QUIT's +OK often comes with it.
        onReadyRead();
        if (m_step == Step::Closed) {
            return;
        }
        if (m_protocol.state() == Pop3Protocol::State::Closed) {
            close();
            return;
        }
    }
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        fail(ErrorCode::Resolve, {});
        return;
    case QAbstractSocket::SocketTimeoutError:
        fail(ErrorCode::Timeout, {});
        return;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        // The joined sslErrors text is more specific than the socket's message when there is one.
        fail(ErrorCode::Tls, m_tlsErrors.isEmpty() ? m_socket->errorString() : m_tlsErrors);
        return;
    default:
        break;
    }
    // Errors with no case of their own are reported by the step the connection had reached.
    if (m_step == Step::Connecting) {
        fail(ErrorCode::Connect, m_socket->errorString());
    } else if (m_step == Step::Handshake) {
        fail(ErrorCode::Tls, m_tlsErrors.isEmpty() ? m_socket->errorString() : m_tlsErrors);
    } else {
        fail(ErrorCode::Protocol, u"server nečekaně ukončil spojení"_s);
    }
}

void Pop3Connection::onIdleTimeout()
{
    fail(ErrorCode::Timeout, {});
}

void Pop3Connection::onDeadline()
{
    fail(ErrorCode::Timeout, u"spojení trvalo příliš dlouho"_s);
}

void Pop3Connection::fail(ErrorCode code, const QString& detail, const QByteArray& serverText)
{
    // Only the first failure is reported; later ones find the connection Closed.
    if (m_step == Step::Closed) {
        return;
    }
    // A server may echo what it was sent; the password stays out of what the user and any log see.
    QByteArray words = serverText;
    if (!m_password.isEmpty()) {
        // Example: a server that echoes "PASS secret" is reported as "PASS ***".
        words.replace(m_password, "***");
    }
    const Error error = sessionError(code, detail, words);
    // Failing before the login forgets the server, so the next connection asks CAPA afresh rather
    // than trusting an entry that may have led here.
    if (m_cache && !m_loggedIn) {
        m_cache->forgetServer(cacheKey());
    }
    // Closing before emitting means a slot that calls send() gets false, and any further fail() is
    // a no-op.
    close();
    Q_EMIT failed(error);
}

void Pop3Connection::close()
{
    if (m_step == Step::Closed) {
        return;
    }
    setStep(Step::Closed);
    // The password is dropped as soon as the connection ends, whether it ends by failure or by the
    // caller.
    m_password.clear();
    m_idleTimer.stop();
    m_deadlineTimer.stop();
    if (m_socket) {
        // Disconnecting first keeps abort()'s own signals out of this object's slots.
        // deleteLater() is used because close() can run inside one of the socket's signals, by way
        // of onReadyRead and fail().
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
}

} // namespace posterak::pop3
