#include "engine/Engine.h"

#include "base/auth/AuthEngine.h"
#include "base/memory/MemoryEngine.h"
#include "base/pop3/SessionEngine.h"
#include "engine/auth/BrowserSignIn.h"
#include "engine/auth/DesktopKeyring.h"
#include "engine/memory/MemoryThread.h"
#include "engine/pop3/MailboxSession.h"
#include "engine/pop3/Pop3Connection.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace posterak::engine {

namespace {

// A look at a server's certificate: the connection goes as far as TLS and is ended with this object.
class CertificateLook : public QObject
{
public:
    CertificateLook(const pop3::SessionOptions& options, std::shared_ptr<pop3::CapabilityCache> cache,
                    const pop3::ServerAddress& address, pop3::SessionEngine::ProbeDone done)
        : m_connection(new pop3::Pop3Connection(options)), m_done(std::move(done))
    {
        m_connection->setCapabilityCache(std::move(cache));
        connect(m_connection, &pop3::Pop3Connection::loggedIn, this, [this] { end(m_connection->peerCertificate()); });
        connect(m_connection, &pop3::Pop3Connection::failed, this, [this](const pop3::Error& error) { end(error); });
        m_connection->probe(address);
    }

    ~CertificateLook() override
    {
        // The connection may be on the stack below us; it says goodbye and deletes itself.
        if (m_connection) {
            m_connection->disconnect(this);
            m_connection->finish();
        }
    }

private:
    // The receiver may end the look from `done`: nothing of it is touched after.
    void end(const pop3::Result<pop3::PeerCertificate>& result)
    {
        const pop3::SessionEngine::ProbeDone done = std::exchange(m_done, nullptr);
        if (done) {
            done(result);
        }
    }

    QPointer<pop3::Pop3Connection> m_connection;
    pop3::SessionEngine::ProbeDone m_done;
};

class EngineSessions : public pop3::SessionEngine
{
public:
    std::unique_ptr<pop3::MailClient> createSession(const pop3::SessionOptions& options) override
    {
        auto session = std::make_unique<pop3::MailboxSession>();
        session->setOptions(options);
        return session;
    }

    std::unique_ptr<QObject> probe(const pop3::SessionOptions& options, std::shared_ptr<pop3::CapabilityCache> cache,
                                   const pop3::ServerAddress& address, ProbeDone done) override
    {
        return std::make_unique<CertificateLook>(options, std::move(cache), address, std::move(done));
    }
};

class EngineSecrets : public AuthEngine
{
public:
    Keyring* createDesktopKeyring(QObject* parent) override { return new DesktopKeyring(parent); }

    std::unique_ptr<SignInFlow> createSignIn(SignInFlow::Hooks hooks) override
    {
        return std::make_unique<BrowserSignIn>(std::move(hooks));
    }

    void postForm(QObject* owner, const QUrl& url, const QByteArray& body, int timeoutMs, qint64 maxReply,
                  FormDone done) override
    {
        // Made by the owner's first request: a program whose accounts never sign in pays for no network access
        // manager.
        auto* network = owner->findChild<QNetworkAccessManager*>(QString(), Qt::FindDirectChildrenOnly);
        if (network == nullptr) {
            network = new QNetworkAccessManager(owner);
        }
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
        request.setRawHeader("Accept", "application/json");
        request.setTransferTimeout(timeoutMs);
        // A token endpoint never redirects; following one could carry the secrets elsewhere.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = network->post(request, body);
        // The reply keeps what arrives until it is read: an answer past the bound is cut off while it comes.
        auto tooLong = std::make_shared<bool>(false);
        QObject::connect(reply, &QNetworkReply::downloadProgress, owner,
                         [reply, tooLong, maxReply](qint64 received, qint64 total) {
                             if (!*tooLong && (received > maxReply || total > maxReply)) {
                                 *tooLong = true;
                                 reply->abort();
                             }
                         });
        QObject::connect(reply, &QNetworkReply::finished, owner, [reply, tooLong, maxReply, done = std::move(done)] {
            reply->deleteLater();
            FormReply answer;
            answer.tooLong = *tooLong;
            answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            answer.body = reply->read(maxReply);
            answer.error = reply->errorString();
            done(answer);
        });
    }
};

class EngineMemory : public MemoryEngine
{
public:
    std::unique_ptr<MemoryBackend> open(const QString& path) override { return std::make_unique<MemoryThread>(path); }
};

} // namespace

void registerParts()
{
    static EngineSessions sessions;
    static EngineSecrets secrets;
    static EngineMemory memory;
    pop3::registerSessionEngine(&sessions);
    registerAuthEngine(&secrets);
    registerMemoryEngine(&memory);
}

} // namespace posterak::engine
