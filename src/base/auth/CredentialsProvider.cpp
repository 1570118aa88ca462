#include "base/auth/CredentialsProvider.h"

#include "base/auth/OAuthProvider.h"
#include "base/pop3/SessionError.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

Error keyringError(const Keyring::Answer& answer)
{
    using Status = Keyring::Answer::Status;
    switch (answer.status) {
    case Status::NotFound:
        return pop3::sessionError(ErrorCode::SignIn, Fault::NotSignedIn);
    case Status::Locked:
        return pop3::sessionError(ErrorCode::Login, Fault::Keyring, {},
                                  QCoreApplication::translate("CredentialsProvider", "klíčenka zůstala zamčená"));
    case Status::NoKeyring:
        return pop3::sessionError(ErrorCode::Login, Fault::Keyring, {},
                                  QCoreApplication::translate("CredentialsProvider", "klíčenka není k dispozici"));
    case Status::Ok:
    case Status::Failed:
        break;
    }
    return pop3::sessionError(ErrorCode::Login, Fault::Keyring, {}, answer.detail);
}

} // namespace

pop3::Credentials CredentialsProvider::ofAccount(const Account& account)
{
    return {account.server, account.user, account.password};
}

void CredentialsProvider::ask(CredentialsProvider* provider, const Account& account, Done done)
{
    if (provider) {
        provider->credentials(account, std::move(done));
    } else {
        done(ofAccount(account));
    }
}

AccountCredentials::AccountCredentials(QSettings& settings, Keyring& keyring, QObject* parent)
    : QObject(parent), m_settings(settings), m_keyring(keyring),
      m_providers([&settings](LoginMethod method) { return OAuthProvider::forMethod(method, settings); })
{
}

void AccountCredentials::setProviders(Providers providers)
{
    m_providers = std::move(providers);
}

QString AccountCredentials::accountKey(const QString& server, const QString& user)
{
    return user + u'\n' + server;
}

void AccountCredentials::credentials(const Account& account, Done done)
{
    const LoginMethod method = LoginMethods(m_settings).of(account.server, account.user);
    switch (method) {
    case LoginMethod::Password:
        done(ofAccount(account));
        return;
    case LoginMethod::KeyringPassword:
        passwordFromKeyring(account, std::move(done));
        return;
    case LoginMethod::Google:
    case LoginMethod::Microsoft:
        token(account, method, std::move(done));
        return;
    }
}

void AccountCredentials::passwordFromKeyring(const Account& account, Done done)
{
    QPointer<AccountCredentials> self(this);
    m_keyring.read(Keyring::key(Keyring::Secret::Password, account.server, account.user),
                   [self, account, done = std::move(done)](const Keyring::Answer& answer) {
                       if (!self) {
                           return;
                       }
                       pop3::Credentials credentials = ofAccount(account);
                       if (answer.status == Keyring::Answer::Status::Ok) {
                           credentials.password = answer.secret;
                       } else if (answer.status != Keyring::Answer::Status::NoKeyring) {
                           done(keyringError(answer));
                           return;
                       }
                       // No keyring on this desktop: the password of ucty.dat, as before.
                       done(credentials);
                   });
}

void AccountCredentials::token(const Account& account, LoginMethod method, Done done)
{
    const QString key = accountKey(account.server, account.user);
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd() && QDateTime::currentDateTimeUtc().secsTo(cached->expiresAt) > REFRESH_MARGIN_S) {
        done(pop3::Credentials{account.server, account.user, cached->accessToken, pop3::AuthMethod::OAuth2});
        return;
    }
    const bool fetching = m_waiting.contains(key);
    m_waiting[key].append(std::move(done));
    if (fetching) {
        return;
    }
    const Result<OAuthProvider> provider = m_providers(method);
    if (!provider.ok()) {
        answerWaiting(key, provider.error());
        return;
    }
    QPointer<AccountCredentials> self(this);
    m_keyring.read(
        Keyring::key(Keyring::Secret::RefreshToken, account.server, account.user),
        [self, key, account, provider = provider.value()](const Keyring::Answer& answer) {
            if (!self) {
                return;
            }
            if (answer.status != Keyring::Answer::Status::Ok) {
                self->answerWaiting(key, keyringError(answer));
                return;
            }
            self->m_tokens.refresh(
                provider, answer.secret, [self, key, account, old = answer.secret](const Result<TokenGrant>& grant) {
                    if (!self) {
                        return;
                    }
                    if (!grant.ok()) {
                        self->m_cache.remove(key);
                        self->answerWaiting(key, grant.error());
                        return;
                    }
                    self->m_cache.insert(key, {grant.value().accessToken, grant.value().expiresAt});
                    if (grant.value().refreshToken != old) {
                        // RFC 6749 section 6: a rotated refresh token replaces the old one.
                        self->m_keyring.write(Keyring::key(Keyring::Secret::RefreshToken, account.server, account.user),
                                              grant.value().refreshToken, [](const Keyring::Answer&) {});
                    }
                    self->answerWaiting(key, pop3::Credentials{account.server, account.user, grant.value().accessToken,
                                                               pop3::AuthMethod::OAuth2});
                });
        });
}

void AccountCredentials::answerWaiting(const QString& key, const Result<pop3::Credentials>& result)
{
    const QList<Done> waiting = m_waiting.take(key);
    for (const Done& done : waiting) {
        done(result);
    }
}

void AccountCredentials::storeSignIn(const QString& server, const QString& user, LoginMethod method,
                                     const TokenGrant& grant, Stored done)
{
    m_cache.insert(accountKey(server, user), {grant.accessToken, grant.expiresAt});
    QPointer<AccountCredentials> self(this);
    m_keyring.write(Keyring::key(Keyring::Secret::RefreshToken, server, user), grant.refreshToken,
                    [self, server, user, method, done = std::move(done)](const Keyring::Answer& answer) {
                        if (self && answer.status == Keyring::Answer::Status::Ok) {
                            LoginMethods(self->m_settings).set(server, user, method);
                        }
                        done(answer);
                    });
}

void AccountCredentials::storePassword(const QString& server, const QString& user, const QString& password, Stored done)
{
    QPointer<AccountCredentials> self(this);
    m_keyring.write(Keyring::key(Keyring::Secret::Password, server, user), password,
                    [self, server, user, done = std::move(done)](const Keyring::Answer& answer) {
                        if (self && answer.status == Keyring::Answer::Status::Ok) {
                            LoginMethods(self->m_settings).set(server, user, LoginMethod::KeyringPassword);
                        }
                        done(answer);
                    });
}

void AccountCredentials::forget(const QString& server, const QString& user, Stored done)
{
    m_cache.remove(accountKey(server, user));
    LoginMethods(m_settings).set(server, user, LoginMethod::Password);
    QPointer<AccountCredentials> self(this);
    m_keyring.remove(Keyring::key(Keyring::Secret::Password, server, user),
                     [self, server, user, done = std::move(done)](const Keyring::Answer& first) {
                         if (!self) {
                             return;
                         }
                         self->m_keyring.remove(Keyring::key(Keyring::Secret::RefreshToken, server, user),
                                                [first, done](const Keyring::Answer& second) {
                                                    done(first.status == Keyring::Answer::Status::Ok ? second : first);
                                                });
                     });
}

} // namespace posterak
