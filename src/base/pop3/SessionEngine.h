#pragma once

#include "base/pop3/MailClient.h"
#include "base/pop3/Pop3Types.h"

#include <QObject>
#include <functional>
#include <memory>

namespace posterak::pop3 {

class CapabilityCache;
class ServerAddress;

// What the engine (src/engine/pop3) does for POP3: sessions over TCP and TLS, and a look at a server's certificate.
// Everything else of the protocol (its states, the operations, the errors' words) is this library's own.
class SessionEngine
{
public:
    using ProbeDone = std::function<void(const Result<PeerCertificate>&)>;

    virtual ~SessionEngine() = default;

    // A session with these options, CapabilityCache::processWide() its cache.
    virtual std::unique_ptr<MailClient> createSession(const SessionOptions& options) = 0;
    // Connects to the server as a session would, takes the certificate of the handshake and says QUIT (see
    // CertificateProbe); `done` comes once, never from inside the call. Destroying what it returns ends the look
    // without `done`.
    virtual std::unique_ptr<QObject> probe(const SessionOptions& options, std::shared_ptr<CapabilityCache> cache,
                                           const ServerAddress& address, ProbeDone done) = 0;
};

// The engine's POP3 part: the one registered, else the module's (engine::loadModule()), else the module's error.
posterak::Result<SessionEngine*> sessionEngine();
// For a program that links the engine in; `engine` must outlive every use.
void registerSessionEngine(SessionEngine* engine);

// A session with these options; when the engine cannot be loaded, a client that answers every call with why.
std::unique_ptr<MailClient> createSession(const SessionOptions& options);

} // namespace posterak::pop3
