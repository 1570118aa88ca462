/*
 * Supplies an account's POP3 credentials by its login method: the password line as it stands, the
 * keyring's password, or an OAuth2 access token. A token comes from the in-memory cache, else from
 * the keyring's copy of an earlier process, else from a refresh through TokenClient with the
 * keyring's refresh token. Every keyring call goes through call(), which races the store against a
 * single-shot timer so that exactly one answer reaches the caller. Token requests for one account
 * wait in m_waiting under accountKey and are all answered together by answerWaiting once the fetch
 * ends. The store and remove methods chain keyring writes through the same call().
 */
#include "base/auth/CredentialsProvider.h"

#include "base/auth/OAuthProvider.h"
#include "base/pop3/ServerAddress.h"
#include "base/pop3/SessionError.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// NotFound means no secret was ever stored or it was removed, so it becomes a SignIn error with
// NotSignedIn. Every other status becomes a Keyring error carrying keyringText's words.
Error keyringError(const Keyring::Answer& answer)
{
    if (answer.status == Keyring::Answer::Status::NotFound) {
        return pop3::sessionError(ErrorCode::SignIn, Fault::NotSignedIn);
    }
    return pop3::sessionError(ErrorCode::Keyring, Fault::Keyring, {}, AccountCredentials::keyringText(answer));
}

// An access token kept in the keyring: when it stops working, then the token.
QString accessTokenEntry(const TokenGrant& grant)
{
    // The UTC expiry comes first so that accessTokenOf can split at the first newline, and
    // everything after it is the token.
    return grant.expiresAt.toUTC().toString(Qt::ISODate) + u'\n' + grant.accessToken;
}

// This is the inverse of accessTokenEntry, with the refresh token left empty. A text with no
// newline or with an unreadable date gives nullopt, which token() treats like a missing entry.
std::optional<TokenGrant> accessTokenOf(const QString& entry)
{
    const qsizetype line = entry.indexOf(u'\n');
    if (line < 0) {
        return std::nullopt;
    }
    const QDateTime expiresAt = QDateTime::fromString(entry.left(line), Qt::ISODate);
    if (!expiresAt.isValid()) {
        return std::nullopt;
    }
    return TokenGrant{entry.mid(line + 1), {}, expiresAt};
}

bool lastsLongEnough(const QDateTime& expiresAt)
{
    // This is true only with more than REFRESH_MARGIN_S (300 s) left. A token with 300 s or less,
    // or one already expired (negative secsTo), counts as spent and is refreshed.
    return QDateTime::currentDateTimeUtc().secsTo(expiresAt) > AccountCredentials::REFRESH_MARGIN_S;
}

} // namespace

pop3::Credentials CredentialsProvider::ofAccount(const Account& account)
{
    return {account.server, account.user, account.password};
}

// With no provider the answer comes synchronously, before ask returns.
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

void AccountCredentials::setKeyringTimeout(int ms)
{
    // This affects only calls started afterwards, because each call() reads the value when it
    // starts its timer.
    m_keyringTimeout = ms;
}

int AccountCredentials::keyringTimeout() const
{
    return m_keyringTimeout;
}

QString AccountCredentials::keyringText(const Keyring::Answer& answer)
{
    // Ok gives the empty string. TimedOut expects the seconds in detail, which is how call() fills
    // it. Failed shows the store's own detail when it has one, else a generic text.
    switch (answer.status) {
    case Keyring::Answer::Status::Ok:
        return {};
    case Keyring::Answer::Status::NotFound:
        return QCoreApplication::translate("CredentialsProvider", "klíčenka ho nemá");
    case Keyring::Answer::Status::Locked:
        return QCoreApplication::translate("CredentialsProvider", "klíčenka zůstala zamčená");
    case Keyring::Answer::Status::NoKeyring:
        return QCoreApplication::translate("CredentialsProvider", "klíčenka není k dispozici");
    case Keyring::Answer::Status::TimedOut:
        return QCoreApplication::translate("CredentialsProvider",
                                           "klíčenka neodpověděla do %1 s; čeká možná na odemčení, které nikdo "
                                           "nepotvrdil")
            .arg(answer.detail);
    case Keyring::Answer::Status::Failed:
        break;
    }
    return answer.detail.isEmpty() ? QCoreApplication::translate("CredentialsProvider", "klíčenka selhala")
                                   : answer.detail;
}

QString AccountCredentials::accountKey(const QString& server, const QString& user)
{
    // This is the key of m_cache and m_waiting, distinct from Keyring::key, which names keyring
    // entries. For example, user "u" and server "s:995" give "u\ns:995".
    return user + u'\n' + server;
}

// The keyring's answer, or TimedOut once the time-out has passed; whichever comes first is the only one.
void AccountCredentials::call(const std::function<void(Keyring::Done)>& start, Keyring::Done done)
{
    // The timer's handler and the keyring's callback share this slot. Whichever empties it first
    // with std::exchange leaves null behind, so the other finds nothing to call.
    auto pending = std::make_shared<Keyring::Done>(std::move(done));
    // As a child of this provider, the timer is destroyed with it even when neither side deletes
    // it.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    // The time-out is rounded up to whole seconds for the TimedOut text: 120000 ms gives 120 and
    // 1500 ms gives 2.
    const int seconds = (m_keyringTimeout + 999) / 1000;
    connect(timer, &QTimer::timeout, this, [pending, timer, seconds] {
        timer->deleteLater();
        if (const Keyring::Done answer = std::exchange(*pending, nullptr)) {
            answer({Keyring::Answer::Status::TimedOut, {}, QString::number(seconds)});
        }
    });
    timer->start(m_keyringTimeout);
    // The keyring may answer after the timer has fired and deleted itself, or after this provider
    // is gone. The QPointers let the callback tell both cases apart.
    QPointer<QTimer> guard(timer);
    QPointer<AccountCredentials> self(this);
    start([pending, guard, self](const Keyring::Answer& answer) {
        // Once the provider is destroyed, its timer is gone too and this late answer is dropped,
        // so nothing is passed on.
        if (!self) {
            return;
        }
        // The timer is stopped and scheduled for deletion, as its own handler would have done.
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
        if (const Keyring::Done waiting = std::exchange(*pending, nullptr)) {
            waiting(answer);
        }
    });
}

void AccountCredentials::credentials(const Account& account, Done done)
{
    // The method is read from the settings afresh at every request rather than remembered.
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
    const QString key = Keyring::key(Keyring::Secret::Password, account.server, account.user);
    call([this, key](Keyring::Done answer) { m_keyring.read(key, std::move(answer)); },
         [account, done = std::move(done)](const Keyring::Answer& answer) {
             pop3::Credentials credentials = ofAccount(account);
             // Ok puts the keyring's secret in place of the password line, and NoKeyring keeps the
             // line. NotFound, Locked, TimedOut and Failed end the request through keyringError.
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
    // A failed provider lookup is the answer, before any cache, keyring or network is touched.
    const Result<OAuthProvider> provider = m_providers(method);
    if (!provider.ok()) {
        done(provider.error());
        return;
    }
    // A bearer token opens the mailbox for whoever holds it: it goes to no server but its provider's own.
    const pop3::Result<pop3::ServerAddress> address = pop3::ServerAddress::parse(account.server);
    // An unparsable server counts as foreign too. The error's detail is the provider's name, a
    // newline, then its POP3 hosts joined by commas.
    if (!address.ok() || !provider.value().servesHost(address.value().host())) {
        done(pop3::sessionError(ErrorCode::InvalidInput, Fault::TokenForeignServer, {},
                                u"%1\n%2"_s.arg(provider.value().name, provider.value().pop3Hosts.join(u", "_s))));
        return;
    }
    const QString key = accountKey(account.server, account.user);
    const auto cached = m_cache.constFind(key);
    // The cached token serves only while it lasts long enough and no rotated refresh token is
    // waiting for the keyring. Otherwise the request goes on to a refresh.
    if (cached != m_cache.constEnd() && lastsLongEnough(cached->expiresAt) && cached->unstoredRefreshToken.isEmpty()) {
        done(pop3::Credentials{account.server, account.user, cached->accessToken, pop3::AuthMethod::OAuth2});
        return;
    }
    // The first request for a key starts the fetch, and later ones only join its list. For
    // example, two checks of one account at the same moment make one keyring read and one refresh,
    // and both get the same answer.
    const bool fetching = m_waiting.contains(key);
    m_waiting[key].append(std::move(done));
    if (fetching) {
        return;
    }
    // The in-memory rotated refresh token is used, not the keyring's, which may still hold the one
    // it replaced.
    if (cached != m_cache.constEnd() && !cached->unstoredRefreshToken.isEmpty()) {
        refresh(account, provider.value(), cached->unstoredRefreshToken);
        return;
    }
    // A process that lives for one command (posterak-cli) finds the access token of the last one here.
    const QString accessKey = Keyring::key(Keyring::Secret::AccessToken, account.server, account.user);
    const QString refreshKey = Keyring::key(Keyring::Secret::RefreshToken, account.server, account.user);
    // The access token of an earlier process is read first. Any answer but Ok, or a kept token
    // near its end, leads to reading the refresh token.
    call([this, accessKey](Keyring::Done answer) { m_keyring.read(accessKey, std::move(answer)); },
         [this, key, account, refreshKey, provider = provider.value()](const Keyring::Answer& access) {
             const std::optional<TokenGrant> kept =
                 access.status == Keyring::Answer::Status::Ok ? accessTokenOf(access.secret) : std::nullopt;
             if (kept && lastsLongEnough(kept->expiresAt)) {
                 // It is cached with no unstored refresh token, so later requests in this process
                 // are answered from memory without the keyring.
                 m_cache.insert(key, {kept->accessToken, kept->expiresAt, {}});
                 answerWaiting(
                     key, pop3::Credentials{account.server, account.user, kept->accessToken, pop3::AuthMethod::OAuth2});
                 return;
             }
             call([this, refreshKey](Keyring::Done answer) { m_keyring.read(refreshKey, std::move(answer)); },
                  [this, key, account, provider](const Keyring::Answer& answer) {
                      // Here NoKeyring fails too, since a token account has no password line to
                      // fall back on. NotFound becomes NotSignedIn through keyringError.
                      if (answer.status != Keyring::Answer::Status::Ok) {
                          answerWaiting(key, keyringError(answer));
                          return;
                      }
                      refresh(account, provider, answer.secret);
                  });
         });
}

void AccountCredentials::refresh(const Account& account, const OAuthProvider& provider, const QString& refreshToken)
{
    QPointer<AccountCredentials> self(this);
    // The TokenClient answers later, and the QPointer drops its answer if this provider is gone.
    // tokenRefreshed then answers every request waiting under the account's key.
    m_tokens.refresh(provider, refreshToken, [self, account, refreshToken](const Result<TokenGrant>& grant) {
        if (self) {
            self->tokenRefreshed(account, refreshToken, grant);
        }
    });
}

void AccountCredentials::tokenRefreshed(const Account& account, const QString& oldRefresh,
                                        const Result<TokenGrant>& grant)
{
    const QString key = accountKey(account.server, account.user);
    // A failed refresh drops the cached entry, including any unstored refresh token, so the next
    // request starts again from the keyring.
    if (!grant.ok()) {
        m_cache.remove(key);
        answerWaiting(key, grant.error());
        return;
    }
    const TokenGrant& tokens = grant.value();
    m_cache.insert(key, {tokens.accessToken, tokens.expiresAt, {}});
    const pop3::Credentials credentials{account.server, account.user, tokens.accessToken, pop3::AuthMethod::OAuth2};
    // Only a cache: a keyring that refuses it costs the next process a refresh.
    call(
        [this, account, entry = accessTokenEntry(tokens)](Keyring::Done answer) {
            m_keyring.write(Keyring::key(Keyring::Secret::AccessToken, account.server, account.user), entry,
                            std::move(answer));
        },
        [](const Keyring::Answer&) {});
    // An unrotated refresh token needs no write. The waiting requests are answered now, without
    // waiting for the access-token write, whose answer is ignored.
    if (tokens.refreshToken == oldRefresh) {
        answerWaiting(key, credentials);
        return;
    }
    // RFC 6749 section 6: a rotated refresh token replaces the old one, which may no longer work. Until the
    // keyring holds it, it lives here, and the user hears that it would be lost at the end of the program.
    call(
        [this, account, refreshToken = tokens.refreshToken](Keyring::Done answer) {
            m_keyring.write(Keyring::key(Keyring::Secret::RefreshToken, account.server, account.user), refreshToken,
                            std::move(answer));
        },
        [this, key, credentials, refreshToken = tokens.refreshToken](const Keyring::Answer& answer) {
            pop3::Credentials answered = credentials;
            // On a refused write the new refresh token stays in m_cache and the credentials carry
            // a notice. The requests still get the fresh access token either way.
            if (answer.status != Keyring::Answer::Status::Ok) {
                m_cache[key].unstoredRefreshToken = refreshToken;
                answered.notice = QCoreApplication::translate("CredentialsProvider",
                                                              "Klíčenka nepřijala obnovený přihlašovací token (%1); "
                                                              "po ukončení programu se bude nutné přihlásit znovu.")
                                      .arg(keyringText(answer));
            }
            answerWaiting(key, answered);
        });
}

void AccountCredentials::answerWaiting(const QString& key, const Result<pop3::Credentials>& result)
{
    // take() empties the list before any callback runs. A callback that asks again for the same
    // account therefore starts a new fetch instead of joining a list already being answered.
    const QList<Done> waiting = m_waiting.take(key);
    for (const Done& done : waiting) {
        done(result);
    }
}

void AccountCredentials::storeSignIn(const QString& server, const QString& user, const TokenGrant& grant, Stored done)
{
    // The access token goes into memory at once, before any keyring answer.
    m_cache.insert(accountKey(server, user), {grant.accessToken, grant.expiresAt, {}});
    call(
        [this, server, user, refreshToken = grant.refreshToken](Keyring::Done answer) {
            m_keyring.write(Keyring::key(Keyring::Secret::RefreshToken, server, user), refreshToken, std::move(answer));
        },
        [this, server, user, entry = accessTokenEntry(grant), done = std::move(done)](const Keyring::Answer& answer) {
            // If the refresh token is refused, its answer is the result and no access token is
            // written. Once it is stored, the access-token write follows, but done still gets the
            // refresh token's answer.
            if (answer.status != Keyring::Answer::Status::Ok) {
                done(answer);
                return;
            }
            call(
                [this, server, user, entry](Keyring::Done stored) {
                    m_keyring.write(Keyring::key(Keyring::Secret::AccessToken, server, user), entry, std::move(stored));
                },
                [answer, done](const Keyring::Answer&) { done(answer); });
        });
}

void AccountCredentials::storePassword(const QString& server, const QString& user, const QString& password, Stored done)
{
    // The keyring's answer, or TimedOut, goes straight to done.
    call([this, key = Keyring::key(Keyring::Secret::Password, server, user),
          password](Keyring::Done answer) { m_keyring.write(key, password, std::move(answer)); },
         std::move(done));
}

void AccountCredentials::readPassword(const QString& server, const QString& user, Stored done)
{
    call([this, key = Keyring::key(Keyring::Secret::Password, server, user)](
             Keyring::Done answer) { m_keyring.read(key, std::move(answer)); },
         std::move(done));
}

void AccountCredentials::removeSecrets(const QString& server, const QString& user, QList<Keyring::Secret> secrets,
                                       Stored done)
{
    // The memory cache is dropped at once whenever AccessToken is listed, whatever the keyring
    // later answers.
    if (secrets.contains(Keyring::Secret::AccessToken)) {
        m_cache.remove(accountKey(server, user));
    }
    // An empty list answers Ok synchronously, before this returns.
    if (secrets.isEmpty()) {
        done({Keyring::Answer::Status::Ok, {}, {}});
        return;
    }
    // The first secret is removed, then the call recurses on the rest only after an Ok. For
    // example, {RefreshToken, AccessToken} makes two removals, and a Locked on the first stops
    // before the second.
    const QString key = Keyring::key(secrets.takeFirst(), server, user);
    call([this, key](Keyring::Done removed) { m_keyring.remove(key, std::move(removed)); },
         [this, server, user, secrets, done = std::move(done)](const Keyring::Answer& answer) {
             if (answer.status != Keyring::Answer::Status::Ok) {
                 done(answer);
                 return;
             }
             removeSecrets(server, user, secrets, done);
         });
}

} // namespace posterak
