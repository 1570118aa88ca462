/*
 * Runs a browser sign-in with the authorization-code flow. start() opens a listener on a free
 * loopback port, builds the authorization URL with a PKCE challenge and a random state, and hands
 * the URL to the browser callback and the authorizationUrl hook. The browser's redirect comes in
 * through onConnection() and onRequest(), which check the request line and the state, answer with
 * a short HTML page through sendPage(), and pass the code and verifier to TokenClient for
 * exchange. finish() reports through the finished hook at most once per start, whether the end is
 * a grant, a refusal, a listener failure or the timeout, because m_running guards it and cancel()
 * clears it.
 */
#include "engine/auth/BrowserSignIn.h"

#include "base/pop3/SessionError.h"
#include "base/text/DisplayText.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// Bound on a request line: a client sending more than this without a line end is cut off, and
// readLine() takes no more than this.
constexpr qsizetype MAX_REQUEST = 16 * 1024;
// How long sendPage() waits for the browser to close before it runs its continuation anyway.
constexpr int PAGE_WAIT_MS = 2000;

// RFC 7636 section 4.1: 43 to 128 characters of the unreserved set; 64 of 66 symbols carry 6 bits each.
QString randomUnreserved(int length)
{
    static const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i) {
        // bounded(66) gives an index from 0 to 65 from the system generator, so each character is
        // drawn from the whole alphabet.
        text += QChar::fromLatin1(alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size()))));
    }
    return text;
}

// Builds a complete HTTP/1.1 response. The text is HTML-escaped, and Content-Length is the byte
// size of the UTF-8 page, so the browser knows where the page ends.
QByteArray page(const QString& text)
{
    const QByteArray html = "<!DOCTYPE html><html lang=\"cs\"><head><meta charset=\"utf-8\"><title>Posterak</title>"
                            "</head><body><p>" +
                            text.toHtmlEscaped().toUtf8() + "</p></body></html>";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(html.size()) + "\r\n\r\n" + html;
}

} // namespace

BrowserSignIn::BrowserSignIn(Hooks hooks) : m_hooks(std::move(hooks))
{
    m_timeout.setSingleShot(true);
    // The detail is whole minutes rounded down, with at least 1: an interval of 300000 ms shows 5,
    // and one of 30000 ms shows 1.
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        finish(pop3::sessionError(ErrorCode::SignInFailed, Fault::SignInTimedOut, {},
                                  QString::number(std::max(1, m_timeout.interval() / 60000))));
    });
}

BrowserSignIn::~BrowserSignIn() = default;

void BrowserSignIn::start(const OAuthProvider& provider, const QString& loginHint,
                          const std::function<bool(const QUrl&)>& browser, int timeoutMs)
{
    // A second start() drops the first one's listener, timer and verifier before m_running is set
    // again.
    cancel();
    m_timeout.setInterval(timeoutMs);
    m_provider = provider;
    m_running = true;
    m_listener = new QTcpServer(this);
    // RFC 8252 section 8.3: the loopback address itself, not "localhost", which a resolver could send elsewhere.
    if (!m_listener->listen(QHostAddress::LocalHost, 0)) {
        const QString why = m_listener->errorString();
        // Queued, so the finished hook runs after start() has returned and never inside it;
        // m_running is already true, so finish() goes through.
        QMetaObject::invokeMethod(
            this, [this, why] { finish(pop3::sessionError(ErrorCode::SignInFailed, Fault::SignInListener, {}, why)); },
            Qt::QueuedConnection);
        return;
    }
    connect(m_listener, &QTcpServer::newConnection, this, &BrowserSignIn::onConnection);
    // Port 0 lets the system choose a free port, and the redirect names the port actually bound.
    m_redirect = u"http://127.0.0.1:%1/"_s.arg(m_listener->serverPort());
    m_verifier = randomUnreserved(64);
    m_state = randomUnreserved(32);
    // S256: the challenge is the unpadded base64url form of the SHA-256 of the 64-character
    // verifier.
    const QByteArray challenge = QCryptographicHash::hash(m_verifier.toLatin1(), QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);

    QUrlQuery query;
    query.addQueryItem(u"response_type"_s, u"code"_s);
    // Values that may hold reserved characters are percent-encoded before they are added; the
    // state and the challenge come from unreserved and base64url characters and are added as they
    // are.
    query.addQueryItem(u"client_id"_s, QString::fromLatin1(QUrl::toPercentEncoding(provider.clientId)));
    query.addQueryItem(u"redirect_uri"_s, QString::fromLatin1(QUrl::toPercentEncoding(m_redirect)));
    query.addQueryItem(u"scope"_s, QString::fromLatin1(QUrl::toPercentEncoding(provider.scope)));
    query.addQueryItem(u"state"_s, m_state);
    query.addQueryItem(u"code_challenge"_s, QString::fromLatin1(challenge));
    query.addQueryItem(u"code_challenge_method"_s, u"S256"_s);
    if (!loginHint.isEmpty()) {
        query.addQueryItem(u"login_hint"_s, QString::fromLatin1(QUrl::toPercentEncoding(loginHint)));
    }
    QUrl url = provider.authorizationUrl;
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    // The timer starts before the browser is asked, so a slow browser launch counts toward the
    // limit.
    m_timeout.start();
    // started is false when there is no callback or the callback reports failure; the hook gets
    // the URL either way so that it can be shown.
    const bool started = browser && browser(url);
    m_hooks.authorizationUrl(url, started);
}

void BrowserSignIn::cancel()
{
    m_running = false;
    m_timeout.stop();
    if (m_listener) {
        m_listener->close();
        m_listener->deleteLater();
        m_listener = nullptr;
    }
    m_verifier.clear();
}

void BrowserSignIn::onConnection()
{
    // Takes every waiting connection; m_listener is checked because cancel() may already have
    // cleared it.
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket* socket = m_listener->nextPendingConnection();
        // The socket outlives the listener, which closes at once, until the page has gone out.
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequest(socket); });
    }
}

void BrowserSignIn::onRequest(QTcpSocket* socket)
{
    // Only the request line matters: "GET /?code=…&state=… HTTP/1.1".
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MAX_REQUEST) {
            socket->abort();
        }
        return;
    }
    // For "GET /?code=a&state=b HTTP/1.1" the words are the method, the target and the version; a
    // missing word becomes empty, and an empty target has no "/" path, so it gets the 404.
    const QList<QByteArray> words = socket->readLine(MAX_REQUEST).trimmed().split(' ');
    const QUrl target(QString::fromLatin1(words.value(1)));
    const QUrlQuery query(target);
    // One request per socket: later data on this connection is ignored.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    // Browsers also ask for /favicon.ico and the like; only the redirect's path with our state counts.
    if (!m_running || words.value(0) != "GET" || target.path() != "/"_L1 ||
        query.queryItemValue(u"state"_s, QUrl::FullyDecoded) != m_state) {
        socket->write("HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const QString error = query.queryItemValue(u"error"_s, QUrl::FullyDecoded);
    const QString code = query.queryItemValue(u"code"_s, QUrl::FullyDecoded);
    // One answer, one exchange: the listener has done its part.
    m_listener->close();
    if (!error.isEmpty() || code.isEmpty()) {
        // "access_denied" becomes a refusal, and any other error or a missing code is a general
        // error. The detail is the error cut to 40 characters for display, or "-" when only the
        // code is missing.
        const Fault fault = error == "access_denied"_L1 ? Fault::SignInRefused : Fault::SignInError;
        const Error failed = pop3::sessionError(ErrorCode::SignInFailed, fault, {},
                                                error.isEmpty() ? u"-"_s : displaytext::cleanDisplayText(error, 40));
        // The browser gets its page before anyone hears of the end (a terminal program exits then).
        sendPage(socket, QCoreApplication::translate("OAuthSignIn", "Přihlášení se nepodařilo. Okno můžete zavřít."),
                 [this, failed] { finish(failed); });
        return;
    }
    // The success page has nothing to run afterwards; the end comes from the exchange's answer.
    sendPage(
        socket,
        QCoreApplication::translate("OAuthSignIn", "Přihlášení proběhlo. Okno můžete zavřít a vrátit se do Posteraku."),
        [] {});
    const QString verifier = m_verifier;
    QPointer<BrowserSignIn> self(this);
    // The flow may be destroyed or cancelled before the exchange answers. The QPointer then drops
    // the result, or m_running makes finish() ignore it.
    m_tokens.exchangeCode(m_provider, code, verifier, m_redirect, [self](const Result<TokenGrant>& result) {
        if (self) {
            self->finish(result);
        }
    });
}

void BrowserSignIn::sendPage(QTcpSocket* socket, const QString& text, const std::function<void()>& then)
{
    QPointer<BrowserSignIn> self(this);
    // Shared, so whichever comes first, the disconnect or the timer, runs `then`, and the second
    // finds it empty.
    auto once = std::make_shared<std::function<void()>>(then);
    const auto sent = [self, once] {
        if (self && *once) {
            std::exchange(*once, nullptr)();
        }
    };
    connect(socket, &QTcpSocket::disconnected, this, sent);
    // A browser that keeps the connection open does not hold the sign-in back.
    QTimer::singleShot(PAGE_WAIT_MS, this, sent);
    socket->write(page(text));
    // disconnectFromHost() lets the pending write go out before the connection closes.
    socket->disconnectFromHost();
}

void BrowserSignIn::finish(const Result<TokenGrant>& result)
{
    // A later ending is ignored, such as the timer after the exchange or an answer after cancel().
    if (!m_running) {
        return;
    }
    // State is reset before the hook runs, and nothing of this object is used after the hook.
    cancel();
    m_hooks.finished(result);
}

} // namespace posterak
