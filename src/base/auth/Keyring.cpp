/*
 * The base Keyring forwards read, write and remove to the engine's desktop store. It creates that
 * store on first use as its own child and keeps it in m_desktop. When the engine cannot be loaded,
 * each call answers Failed with the engine's reason, queued so that no answer comes from inside
 * the call.
 */
#include "base/auth/Keyring.h"

#include "base/auth/AuthEngine.h"

using namespace Qt::StringLiterals;

namespace posterak {

Keyring::Keyring(QObject* parent) : QObject(parent)
{
}

QString Keyring::key(Secret secret, const QString& server, const QString& user)
{
    QString kind;
    switch (secret) {
    case Secret::Password:
        kind = u"heslo"_s;
        break;
    case Secret::RefreshToken:
        kind = u"obnovovaci-token"_s;
        break;
    case Secret::AccessToken:
        kind = u"pristupovy-token"_s;
        break;
    }
    // For example, Password with user "u" and server "s" gives the kind word, a space, then "u@s".
    return u"%1 %2@%3"_s.arg(kind, user, server);
}

Keyring* Keyring::desktop(const Done& done)
{
    // Being a QPointer, a destroyed store reads as null, and the next call asks the engine for a
    // new one.
    if (m_desktop) {
        return m_desktop;
    }
    const Result<AuthEngine*> engine = authEngine();
    if (!engine.ok()) {
        const QString why = engine.error().text;
        // The reason is copied now, because the Result does not outlive this function.
        QMetaObject::invokeMethod(
            this,
            [done, why] {
                done({Answer::Status::Failed, {}, why});
            },
            Qt::QueuedConnection);
        return nullptr;
    }
    m_desktop = engine.value()->createDesktopKeyring(this);
    return m_desktop;
}

void Keyring::read(const QString& key, Done done)
{
    if (Keyring* store = desktop(done)) {
        store->read(key, std::move(done));
    }
}

void Keyring::write(const QString& key, const QString& secret, Done done)
{
    if (Keyring* store = desktop(done)) {
        store->write(key, secret, std::move(done));
    }
}

void Keyring::remove(const QString& key, Done done)
{
    if (Keyring* store = desktop(done)) {
        store->remove(key, std::move(done));
    }
}

} // namespace posterak
