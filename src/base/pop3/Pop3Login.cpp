#include "base/pop3/Pop3Login.h"

#include "base/pop3/SessionError.h"

#include <utility>

namespace posterak::pop3 {

using Kind = Pop3Command::Kind;

namespace {

// RFC 2449 section 4: a command line, CR LF included, is at most 255 octets.
constexpr qsizetype MAX_COMMAND_LINE = 255;

// RFC 2449 section 8.1 and RFC 3206; older servers only say it in words.
bool isLocked(const Pop3Reply& reply)
{
    if (reply.responseCode == "IN-USE" || reply.responseCode == "LOGIN-DELAY") {
        return true;
    }
    const QByteArray text = reply.text.toLower();
    return reply.responseCode.isEmpty() && (text.contains("lock") || text.contains("in use"));
}

bool isBase64(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// Every run of base64 symbols in a server's words that is part of what AUTH sent, whole or cut off where the
// server cut it; runs shorter than a few symbols say nothing of a secret.
QByteArray withoutSent(const QByteArray& serverText, const QByteArray& sent)
{
    constexpr qsizetype SHORTEST = 8;
    if (sent.isEmpty()) {
        return serverText;
    }
    QByteArray words;
    qsizetype i = 0;
    while (i < serverText.size()) {
        qsizetype end = i;
        while (end < serverText.size() && isBase64(serverText.at(end))) {
            ++end;
        }
        if (end == i) {
            words += serverText.at(i++);
            continue;
        }
        const QByteArray run = serverText.mid(i, end - i);
        words += run.size() >= SHORTEST && sent.contains(run) ? QByteArray("***") : run;
        i = end;
    }
    return words;
}

bool unsafe(const QByteArray& text)
{
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

} // namespace

Pop3Login::Pop3Login(Pop3Protocol& protocol, Settings settings, CapabilityCache* cache)
    : m_protocol(protocol), m_settings(std::move(settings)), m_cache(cache)
{
    m_sawTls = m_protocol.isTls();
}

CapabilityCache::Key Pop3Login::cacheKey() const
{
    const ServerAddress& address = m_settings.address;
    return {address.host(), address.port(), address.security(), m_protocol.isTls()};
}

bool Pop3Login::wantsStls() const
{
    return m_settings.address.security() == ServerAddress::Security::StartTlsIfOffered && !m_protocol.isTls();
}

Pop3Login::Step Pop3Login::step() const
{
    return m_step;
}

const Error& Pop3Login::error() const
{
    return m_error;
}

bool Pop3Login::ownsReply(const Pop3Reply& reply) const
{
    return m_step != Step::Done || reply.command.kind == Kind::Utf8;
}

bool Pop3Login::sawTls() const
{
    return m_sawTls;
}

bool Pop3Login::plainLogin() const
{
    return m_plainLogin;
}

bool Pop3Login::send(const Pop3Command& command)
{
    if (m_protocol.send(command) != Pop3Protocol::Misuse::None) {
        fail(ErrorCode::Protocol, Fault::CommandRefused);
        return false;
    }
    return true;
}

Pop3Login::Action Pop3Login::handle(const Pop3Reply& reply)
{
    switch (m_step) {
    case Step::Greeting:
        if (!reply.ok) {
            return fail(ErrorCode::Connect, Fault::GreetingRefused, reply.text);
        }
        return beginAuthorization();
    case Step::Capabilities:
        if (m_cache) {
            m_cache->store(cacheKey(), m_protocol.capabilities());
        }
        m_sawTls = m_sawTls || (wantsStls() && m_protocol.capabilities().stls);
        if (m_loginSent) {
            m_step = loginStep();
            return Action::None;
        }
        // A server that offers STLS gets it; one that does not is spoken to in the clear, as on port 110.
        if (wantsStls() && m_protocol.capabilities().stls) {
            m_step = Step::StartTls;
            return send({Kind::Stls, {}}) ? Action::None : Action::Failed;
        }
        return authenticate(true);
    case Step::StartTls:
        if (!reply.ok) {
            return fail(ErrorCode::Tls, Fault::StlsRefused, reply.text);
        }
        m_step = Step::Handshake;
        return Action::StartTls;
    case Step::User:
        if (!reply.ok) {
            return fail(isLocked(reply) ? ErrorCode::Locked : ErrorCode::Login, Fault::None, reply.text);
        }
        m_step = Step::Password;
        if (!m_passWithUser && !send({Kind::Pass, m_settings.password})) {
            return Action::Failed;
        }
        return Action::None;
    case Step::Password:
        if (!reply.ok) {
            return fail(isLocked(reply) ? ErrorCode::Locked : ErrorCode::Login, Fault::None, reply.text);
        }
        return loggedIn();
    case Step::Authenticate:
        return continueSasl(reply);
    case Step::Done:
        return Action::None; // the reply to UTF8
    case Step::Handshake:
    case Step::Failed:
        break;
    }
    return fail(ErrorCode::Protocol, Fault::UnaskedReply);
}

Pop3Login::Action Pop3Login::loggedIn()
{
    m_step = Step::Done;
    m_settings.password.clear();
    m_saslSent.clear();
    // RFC 6856: headers in UTF-8 rather than a server's stand-in for them. A -ERR changes nothing.
    if (m_protocol.capabilities().utf8 && !send({Kind::Utf8, {}})) {
        return Action::Failed;
    }
    return Action::LoggedIn;
}

Pop3Login::Step Pop3Login::loginStep() const
{
    if (m_sasl) {
        return Step::Authenticate;
    }
    return m_apop ? Step::Password : Step::User;
}

Pop3Login::Action Pop3Login::tlsEstablished()
{
    if (m_step != Step::Handshake || m_protocol.tlsEstablished() != Pop3Protocol::Misuse::None) {
        return fail(ErrorCode::Tls, Fault::UnexpectedTls);
    }
    m_sawTls = true;
    return beginAuthorization();
}

Pop3Login::Action Pop3Login::beginAuthorization()
{
    if (m_settings.probe && m_protocol.isTls()) {
        m_step = Step::Done;
        return Action::LoggedIn;
    }
    const std::optional<Pop3Capabilities> known = m_cache ? m_cache->find(cacheKey()) : std::nullopt;
    m_step = Step::Capabilities;
    if (wantsStls()) {
        // Only an offer of STLS is taken from memory: a server that made none is asked again before any
        // part of the login leaves in the clear.
        if (known && known->stls) {
            m_step = Step::StartTls;
            m_sawTls = true;
            return send({Kind::Stls, {}}) ? Action::None : Action::Failed;
        }
        return send({Kind::Capa, {}}) ? Action::None : Action::Failed;
    }
    if (!send({Kind::Capa, {}})) {
        return Action::Failed;
    }
    // CAPA still goes first, so its fresh answer replaces the remembered one; the login does not wait for it.
    if (known && known->pipelining && m_protocol.assumeCapabilities(*known) == Pop3Protocol::Misuse::None) {
        return authenticate(false);
    }
    return Action::None;
}

Pop3Login::Action Pop3Login::authenticate(bool capaAnswered)
{
    if (m_settings.probe) {
        return fail(ErrorCode::Tls, m_settings.address.security() == ServerAddress::Security::Plain
                                        ? Fault::PlainForm
                                        : Fault::NoTlsOffered);
    }
    if (m_settings.user.isEmpty() || m_settings.password.isEmpty()) {
        return fail(ErrorCode::Login, Fault::MissingCredentials);
    }
    // CR or LF would start a command of their own on the server.
    if (unsafe(m_settings.user) || unsafe(m_settings.password)) {
        return fail(ErrorCode::Login, Fault::UnsafeCredentials);
    }
    if (wantsStls() && m_settings.tlsRequired) {
        return fail(ErrorCode::Tls, Fault::PlainLoginRefused);
    }
    const QList<QByteArray>& offered = m_protocol.capabilities().sasl;
    if (m_settings.method == AuthMethod::OAuth2) {
        // A bearer token is as good as the password to whoever reads it.
        if (!m_protocol.isTls()) {
            return fail(ErrorCode::Tls, Fault::TokenNeedsTls);
        }
        const std::optional<sasl::Mechanism> mechanism = sasl::chooseOAuth(offered);
        if (!mechanism) {
            return fail(ErrorCode::Login, Fault::NoOAuthMechanism);
        }
        return startSasl(*mechanism, capaAnswered);
    }
    // RFC 4616 section 4: PLAIN only where TLS hides it; it takes UTF-8 names and one round trip.
    if (m_protocol.isTls() && sasl::offers(offered, sasl::Mechanism::Plain)) {
        return startSasl(sasl::Mechanism::Plain, capaAnswered);
    }
    // RFC 1939 section 7: APOP keeps the password off a plain connection. Inside TLS USER/PASS is safe.
    const QByteArray timestamp = m_protocol.apopTimestamp();
    m_apop = !m_protocol.isTls() && !timestamp.isEmpty();
    m_passWithUser = m_protocol.capabilities().pipelining;
    m_plainLogin = !m_protocol.isTls();
    const bool sent =
        m_apop ? send({Kind::Apop, m_settings.user + ' ' + Pop3Protocol::apopDigest(timestamp, m_settings.password)})
               : send({Kind::User, m_settings.user}) && (!m_passWithUser || send({Kind::Pass, m_settings.password}));
    if (!sent) {
        return Action::Failed;
    }
    m_loginSent = true;
    // While CAPA's reply is still to come, its handler moves on to the login's replies.
    if (capaAnswered) {
        m_step = loginStep();
    }
    return Action::None;
}

Pop3Login::Action Pop3Login::startSasl(sasl::Mechanism mechanism, bool capaAnswered)
{
    m_sasl = mechanism;
    const ServerAddress& address = m_settings.address;
    const QByteArray response =
        sasl::initialResponse(mechanism, m_settings.user, m_settings.password, address.host().toUtf8(), address.port());
    m_saslSent = response;
    const QByteArray name = sasl::name(mechanism);
    Pop3Command auth{Kind::Auth, name};
    if (QByteArrayLiteral("AUTH ").size() + name.size() + 1 + response.size() + 2 <= MAX_COMMAND_LINE) {
        auth.argument += ' ' + response;
    } else {
        m_saslResponse = response;
    }
    if (!send(auth)) {
        return Action::Failed;
    }
    m_loginSent = true;
    if (capaAnswered) {
        m_step = Step::Authenticate;
    }
    return Action::None;
}

Pop3Login::Action Pop3Login::continueSasl(const Pop3Reply& reply)
{
    if (reply.continuation) {
        if (!m_saslResponse.isEmpty()) {
            return send({Kind::AuthResponse, std::exchange(m_saslResponse, {})}) ? Action::None : Action::Failed;
        }
        // RFC 7628 section 3.2.2: a challenge after the credentials carries the server's error; the client
        // answers it and the server then says -ERR. A second one is no error report: cancel.
        if (m_saslError) {
            return send({Kind::AuthResponse, QByteArrayLiteral("*")}) ? Action::None : Action::Failed;
        }
        if (*m_sasl != sasl::Mechanism::Plain) {
            m_saslError = sasl::decodeOAuthError(reply.text);
        } else {
            m_saslError = sasl::OAuthError{Fault::None, {}};
        }
        return send({Kind::AuthResponse, sasl::errorAcknowledgement(*m_sasl)}) ? Action::None : Action::Failed;
    }
    if (reply.ok) {
        return loggedIn();
    }
    if (isLocked(reply)) {
        return fail(ErrorCode::Locked, Fault::None, reply.text);
    }
    if (m_saslError && m_saslError->fault != Fault::None) {
        const Fault fault = m_saslError->fault;
        const ErrorCode code = fault == Fault::TokenRequestRefused ? ErrorCode::Login : ErrorCode::SignIn;
        return fail(code, fault, reply.text, QString::fromLatin1(m_saslError->status));
    }
    return fail(ErrorCode::Login, Fault::None, reply.text);
}

void Pop3Login::abandon()
{
    if (m_cache && m_step != Step::Done) {
        m_cache->forgetServer(cacheKey());
    }
}

Pop3Login::Action Pop3Login::fail(ErrorCode code, Fault fault, const QByteArray& serverText, const QString& detail)
{
    if (m_step == Step::Failed) {
        return Action::Failed;
    }
    // A server may echo what it was sent; the password stays out of what the user and any log see, also in
    // the base64 form AUTH sent it in.
    QByteArray words = withoutSent(serverText, m_saslSent);
    if (!m_settings.password.isEmpty()) {
        words.replace(m_settings.password, "***");
    }
    m_error = sessionError(code, fault, words, detail);
    abandon();
    m_step = Step::Failed;
    m_settings.password.clear();
    m_saslResponse.clear();
    m_saslSent.clear();
    return Action::Failed;
}

} // namespace posterak::pop3
