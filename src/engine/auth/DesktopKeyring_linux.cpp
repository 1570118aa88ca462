#include "base/common/ProjectInfo.h"
#include "engine/auth/DesktopKeyring.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

Keyring::Answer answerOf(const QKeychain::Job& job)
{
    Keyring::Answer answer;
    answer.detail = job.errorString();
    switch (job.error()) {
    case QKeychain::NoError:
        answer.status = Keyring::Answer::Status::Ok;
        answer.detail.clear();
        break;
    case QKeychain::EntryNotFound:
        answer.status = Keyring::Answer::Status::NotFound;
        break;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        answer.status = Keyring::Answer::Status::Locked;
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        answer.status = Keyring::Answer::Status::NoKeyring;
        break;
    case QKeychain::CouldNotDeleteEntry:
        answer.status = Keyring::Answer::Status::Failed;
        break;
    case QKeychain::OtherError:
        // Through libsecret a desktop without a Secret Service (no session bus, or no daemon owning
        // org.freedesktop.secrets) is only told in words.
        answer.status = answer.detail.contains(u"org.freedesktop.secrets"_s) ||
                                answer.detail.contains(u"Could not connect"_s, Qt::CaseInsensitive)
                            ? Keyring::Answer::Status::NoKeyring
                            : Keyring::Answer::Status::Failed;
        break;
    }
    return answer;
}

// GDBus finds the session bus through the environment or the user's runtime folder; failing both it would
// start a bus of its own for the display (dbus-launch), whose keyring then asks for a password on a screen
// nobody may be looking at. Without a bus there is no keyring to speak of.
bool hasSessionBus()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
           (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") &&
            QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + u"/bus"_s));
}

// Answers later, never inside the call, as a job would.
void answerNoKeyring(QObject* context, const Keyring::Done& done)
{
    QMetaObject::invokeMethod(
        context,
        [done] {
            done({Keyring::Answer::Status::NoKeyring,
                  {},
                  QCoreApplication::translate("Keyring", "sezení nemá žádnou sběrnici D-Bus")});
        },
        Qt::QueuedConnection);
}

template <typename JobType> JobType* newJob(QObject* parent, const QString& key)
{
    auto* job = new JobType(QString(DESKTOP_ID), parent);
    job->setAutoDelete(true);
    // Never the clear-text file QtKeychain can fall back to.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// A keyring the user did not unlock when asked gives no item and no error: the Secret Service says whether its
// default collection is locked.
void whenLocked(QObject* context, std::function<void(bool)> then)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.secrets"_s, u"/org/freedesktop/secrets/aliases/default"_s,
                                       u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    call << u"org.freedesktop.Secret.Collection"_s << u"Locked"_s;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [then = std::move(then)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<QDBusVariant> reply = *finished;
                         then(!reply.isError() && reply.value().variant().toBool());
                     });
}

} // namespace

void DesktopKeyring::read(const QString& key, Done done)
{
    if (!hasSessionBus()) {
        answerNoKeyring(this, done);
        return;
    }
    auto* job = newJob<QKeychain::ReadPasswordJob>(this, key);
    connect(job, &QKeychain::Job::finished, this, [this, done = std::move(done)](QKeychain::Job* finished) {
        Answer answer = answerOf(*finished);
        if (answer.status == Answer::Status::Ok) {
            answer.secret = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
        }
        if (answer.status != Answer::Status::NotFound) {
            done(answer);
            return;
        }
        whenLocked(this, [done, answer](bool locked) mutable {
            if (locked) {
                answer.status = Answer::Status::Locked;
            }
            done(answer);
        });
    });
    job->start();
}

void DesktopKeyring::write(const QString& key, const QString& secret, Done done)
{
    if (!hasSessionBus()) {
        answerNoKeyring(this, done);
        return;
    }
    auto* job = newJob<QKeychain::WritePasswordJob>(this, key);
    job->setTextData(secret);
    connect(job, &QKeychain::Job::finished, this,
            [done = std::move(done)](QKeychain::Job* finished) { done(answerOf(*finished)); });
    job->start();
}

void DesktopKeyring::remove(const QString& key, Done done)
{
    if (!hasSessionBus()) {
        answerNoKeyring(this, done);
        return;
    }
    auto* job = newJob<QKeychain::DeletePasswordJob>(this, key);
    connect(job, &QKeychain::Job::finished, this, [done = std::move(done)](QKeychain::Job* finished) {
        Answer answer = answerOf(*finished);
        // Gone already is as good as removed.
        if (answer.status == Answer::Status::NotFound) {
            answer.status = Answer::Status::Ok;
        }
        done(answer);
    });
    job->start();
}

} // namespace posterak
