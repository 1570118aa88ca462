/*
 * Runs one sign-in through a flow object that the auth engine creates on the first start and later
 * starts reuse. The flow's callbacks re-emit authorizationUrl and finished. A generation counter
 * silences a queued failure from a start that was since cancelled or replaced.
 */
#include "base/auth/OAuthSignIn.h"

#include "base/auth/AuthEngine.h"
#include "base/pop3/SessionError.h"

namespace posterak {

OAuthSignIn::OAuthSignIn(QObject* parent) : QObject(parent)
{
}

OAuthSignIn::~OAuthSignIn() = default;

void OAuthSignIn::setBrowser(Browser browser)
{
    m_browser = std::move(browser);
}

void OAuthSignIn::setTimeout(int ms)
{
    m_timeoutMs = ms;
}

void OAuthSignIn::start(const OAuthProvider& provider, const QString& loginHint)
{
    // Bumps the generation, so an earlier start's queued failure is dropped, and stops a running
    // flow.
    cancel();
    if (!m_flow) {
        const Result<AuthEngine*> engine = authEngine();
        if (!engine.ok()) {
            const Error error = pop3::sessionError(ErrorCode::SignInFailed, Fault::None, {}, engine.error().text);
            const quint64 current = m_generation;
            // Queued, so finished() never comes before start() returns. The check drops the
            // failure when cancel() or another start() came in between.
            QMetaObject::invokeMethod(
                this,
                [this, error, current] {
                    if (m_generation == current) {
                        Q_EMIT finished(error);
                    }
                },
                Qt::QueuedConnection);
            return;
        }
        // Created only once it succeeds, so a failed engine load is tried again on the next
        // start().
        m_flow = engine.value()->createSignIn(
            {[this](const QUrl& url, bool started) { Q_EMIT authorizationUrl(url, started); },
             [this](const Result<TokenGrant>& result) { Q_EMIT finished(result); }});
    }
    m_flow->start(provider, loginHint, m_browser, m_timeoutMs);
}

void OAuthSignIn::cancel()
{
    ++m_generation;
    if (m_flow) {
        m_flow->cancel();
    }
}

} // namespace posterak
