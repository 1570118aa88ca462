/*
 * Collects one pending login-method change per account and applies them in stages, each stage
 * starting only after the previous keyring answer. First it reads keyring passwords needed by
 * changes back to Password, then stores new secrets. Next it writes the methods to the ini and the
 * passwords through the caller's save function, and finally removes secrets the old method kept
 * and the new one does not use. A failure while storing or writing rolls back through undo(), and
 * every outcome ends in finish(), which calls done at most once.
 */
#include "base/auth/LoginChange.h"

#include "base/auth/CredentialsProvider.h"
#include "base/pop3/SessionError.h"
#include "base/settings/IniSettings.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

using Secret = Keyring::Secret;

// These are the keyring entries each method uses, and undo and removeOldCopies take differences of
// these lists. For example, moving from Google to KeyringPassword leaves RefreshToken and
// AccessToken to remove.
QList<Secret> secretsOf(LoginMethod method)
{
    switch (method) {
    case LoginMethod::Password:
        return {};
    case LoginMethod::KeyringPassword:
        return {Secret::Password};
    case LoginMethod::Google:
    case LoginMethod::Microsoft:
        return {Secret::RefreshToken, Secret::AccessToken};
    }
    return {};
}

} // namespace

LoginChanges::LoginChanges(AccountCredentials& credentials, IniSettings& ini, QObject* parent)
    : QObject(parent), m_credentials(credentials), m_ini(ini)
{
}

void LoginChanges::set(const Change& change)
{
    // A later set() for the same server and user replaces the earlier change.
    m_changes.removeIf(
        [&change](const Change& waiting) { return waiting.server == change.server && waiting.user == change.user; });
    m_changes.append(change);
}

bool LoginChanges::isEmpty() const
{
    return m_changes.isEmpty();
}

bool LoginChanges::sameAccount(const Change& change, const Account& account)
{
    return account.server == change.server && account.user == change.user;
}

void LoginChanges::apply(SaveAccounts save, Done done)
{
    m_save = std::move(save);
    m_done = std::move(done);
    m_steps.clear();
    LoginMethods methods(m_ini.settings());
    for (const Change& change : std::as_const(m_changes)) {
        const LoginMethod before = methods.of(change.server, change.user);
        // The same method with nothing new to keep: nothing moves.
        const bool newSecret = change.method == LoginMethod::Password || !change.password.isEmpty() || change.grant;
        if (change.method != before || newSecret) {
            m_steps.append({change, before, false});
        }
    }
    m_changes.clear();
    // The first stage is queued, so done is never called from inside apply().
    QMetaObject::invokeMethod(
        this, [this] { fetchPasswords(0); }, Qt::QueuedConnection);
}

// A password that comes back without one typed is the keyring's: it is read before anything changes.
void LoginChanges::fetchPasswords(qsizetype index)
{
    // This skips to the next step moving from KeyringPassword to Password with no typed password,
    // since only those need the keyring's copy for the password line.
    for (; index < m_steps.size(); ++index) {
        const Change& change = m_steps.at(index).change;
        if (change.method == LoginMethod::Password && change.password.isEmpty() &&
            m_steps.at(index).before == LoginMethod::KeyringPassword) {
            break;
        }
    }
    if (index == m_steps.size()) {
        storeSecrets(0);
        return;
    }
    const Change& change = m_steps.at(index).change;
    QPointer<LoginChanges> self(this);
    m_credentials.readPassword(change.server, change.user, [self, index](const Keyring::Answer& answer) {
        if (!self) {
            return;
        }
        // A failed read ends the apply before anything has changed, so it goes to finish rather
        // than undo.
        if (answer.status != Keyring::Answer::Status::Ok) {
            self->finish(
                Error{ErrorCode::Keyring,
                      QCoreApplication::translate("LoginChange", "Heslo účtu %1 se nepodařilo vzít z klíčenky (%2); "
                                                                 "zadejte ho.")
                          .arg(self->m_steps.at(index).change.user, AccountCredentials::keyringText(answer))},
                {});
            return;
        }
        // The read password becomes the step's own, so writeMethodsAndFile puts it on the
        // account's password line.
        self->m_steps[index].change.password = answer.secret;
        self->fetchPasswords(index + 1);
    });
}

void LoginChanges::storeSecrets(qsizetype index)
{
    // The steps with something to store are a KeyringPassword with a typed password, or any step
    // carrying a sign-in grant.
    for (; index < m_steps.size(); ++index) {
        const Change& change = m_steps.at(index).change;
        if ((change.method == LoginMethod::KeyringPassword && !change.password.isEmpty()) || change.grant) {
            break;
        }
    }
    if (index == m_steps.size()) {
        writeMethodsAndFile();
        return;
    }
    const Change& change = m_steps.at(index).change;
    QPointer<LoginChanges> self(this);
    const auto stored = [self, index](const Keyring::Answer& answer) {
        if (!self) {
            return;
        }
        // A refusal undoes what this apply stored so far; the stored flags tell undo which steps
        // those are.
        if (answer.status != Keyring::Answer::Status::Ok) {
            self->undo(Error{ErrorCode::Keyring,
                             QCoreApplication::translate("LoginChange", "Klíčenka údaje účtu %1 nepřijala: %2")
                                 .arg(self->m_steps.at(index).change.user, AccountCredentials::keyringText(answer))});
            return;
        }
        self->m_steps[index].stored = true;
        self->storeSecrets(index + 1);
    };
    if (change.grant) {
        m_credentials.storeSignIn(change.server, change.user, *change.grant, stored);
    } else {
        m_credentials.storePassword(change.server, change.user, change.password, stored);
    }
}

void LoginChanges::writeMethodsAndFile()
{
    // The methods are written and synced before the account file. A failed sync or save rolls back
    // the methods and the secrets already stored.
    LoginMethods methods(m_ini.settings());
    for (const Step& step : std::as_const(m_steps)) {
        methods.set(step.change.server, step.change.user, step.change.method);
    }
    if (const Result<void> synced = m_ini.sync(); !synced.ok()) {
        undo(synced.error());
        return;
    }
    const QList<Step> steps = m_steps;
    const PlaceSecrets place = [steps](QList<Account> accounts) {
        for (Account& account : accounts) {
            for (const Step& step : steps) {
                if (!sameAccount(step.change, account)) {
                    continue;
                }
                // The password line holds the password only for a method that reads it from there; without a
                // new one it keeps what it has.
                if (step.change.method != LoginMethod::Password) {
                    account.password.clear();
                } else if (!step.change.password.isEmpty()) {
                    account.password = step.change.password;
                }
            }
        }
        return accounts;
    };
    // m_save receives the function and applies it to the account list it writes.
    if (const Result<void> saved = m_save(place); !saved.ok()) {
        undo(saved.error());
        return;
    }
    removeOldCopies(0, {});
}

// What the old method kept in the keyring and the new one does not use.
void LoginChanges::removeOldCopies(qsizetype index, QStringList notices)
{
    for (; index < m_steps.size(); ++index) {
        const Step& step = m_steps.at(index);
        // Only steps whose method changed and whose old method used the keyring have copies to
        // remove.
        if (step.before != step.change.method && !secretsOf(step.before).isEmpty()) {
            break;
        }
    }
    if (index == m_steps.size()) {
        finish(Result<void>::success(), notices.join(u'\n'));
        return;
    }
    const Step& step = m_steps.at(index);
    QList<Secret> old = secretsOf(step.before);
    // Secrets both methods use stay. For example, Google to Microsoft removes nothing, and the
    // empty list answers Ok at once.
    old.removeIf([&step](Secret secret) { return secretsOf(step.change.method).contains(secret); });
    QPointer<LoginChanges> self(this);
    m_credentials.removeSecrets(
        step.change.server, step.change.user, old, [self, index, notices](const Keyring::Answer& answer) mutable {
            if (!self) {
                return;
            }
            // A desktop without a keyring has no copy to leave behind.
            if (answer.status != Keyring::Answer::Status::Ok && answer.status != Keyring::Answer::Status::NoKeyring) {
                notices.append(QCoreApplication::translate("LoginChange",
                                                           "Změna je uložena, ale klíčenka si údaje účtu %1 "
                                                           "ponechala (%2); odstraňte je v ní ručně.")
                                   .arg(self->m_steps.at(index).change.user, AccountCredentials::keyringText(answer)));
            }
            // A failed removal only adds a notice; the change stays and every later step is still
            // tried.
            self->removeOldCopies(index + 1, notices);
        });
}

// Back to how it was before apply(): the methods as they were, the secrets this apply stored removed.
void LoginChanges::undo(const Error& error)
{
    // Every step's method goes back, stored or not. The sync result is ignored because an error is
    // already being reported.
    LoginMethods methods(m_ini.settings());
    for (const Step& step : std::as_const(m_steps)) {
        methods.set(step.change.server, step.change.user, step.before);
    }
    (void)m_ini.sync();
    const QList<Step> steps = m_steps;
    // This counts the removals still to be answered, and the last one to answer calls finish.
    auto remaining = std::make_shared<qsizetype>(0);
    for (const Step& step : steps) {
        // A secret that replaced one of the same method's cannot be taken back; it is the account's now.
        if (step.stored && step.before != step.change.method) {
            ++*remaining;
        }
    }
    if (*remaining == 0) {
        finish(error, {});
        return;
    }
    QPointer<LoginChanges> self(this);
    for (const Step& step : steps) {
        if (step.stored && step.before != step.change.method) {
            QList<Secret> added = secretsOf(step.change.method);
            // Only what the new method uses beyond the old one is removed, and the answers are not
            // examined.
            added.removeIf([&step](Secret secret) { return secretsOf(step.before).contains(secret); });
            m_credentials.removeSecrets(step.change.server, step.change.user, added,
                                        [self, remaining, error](const Keyring::Answer&) {
                                            if (self && --*remaining == 0) {
                                                self->finish(error, {});
                                            }
                                        });
        }
    }
}

void LoginChanges::finish(const Result<void>& result, const QString& notice)
{
    // The state is cleared before done runs, so done may call set() and apply() again.
    m_steps.clear();
    m_save = nullptr;
    if (const Done done = std::exchange(m_done, nullptr)) {
        done(result, notice);
    }
}

} // namespace posterak
