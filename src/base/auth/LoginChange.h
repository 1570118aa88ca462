#pragma once

#include "base/accounts/Account.h"
#include "base/auth/LoginMethod.h"
#include "base/auth/TokenClient.h"
#include "base/common/Result.h"

#include <QList>
#include <QObject>
#include <functional>
#include <optional>

namespace posterak {

class AccountCredentials;
class IniSettings;

// Changes of how accounts log in, made so that a secret that moves leaves no copy behind: a password that goes
// to the keyring leaves ucty.dat, one that comes back leaves the keyring, and a sign-in replaces the account's
// password. An account is its server and user, as in posterak.ini's [LoginMethods] and the keyring's keys.
// The changes wait here until apply(), so that an editor closed without saving changes nothing. apply() goes
// in the order that loses nothing when a step fails:
//   1. a password that comes back from the keyring without a new one typed is read from it;
//   2. the new secrets go to the keyring;
//   3. the methods go to posterak.ini;
//   4. the account file is written, each account's password line as its method wants it;
//   5. what the keyring still holds of the old method is removed.
// A failure in steps 1 to 4 undoes the steps before it (the secrets stored, the methods set) and is the answer;
// one in step 5 leaves the change made and is said in the notice. Keyring calls are AccountCredentials's,
// bounded by its time-out; going back to the password of ucty.dat with the password given needs no keyring.
class LoginChanges : public QObject
{
    Q_OBJECT
public:
    struct Change
    {
        QString server;
        QString user;
        LoginMethod method = LoginMethod::Password;
        // KeyringPassword: the password that moves to the keyring (empty: the keyring keeps the one it has).
        // Password: the password for ucty.dat (empty: the keyring's comes back).
        QString password;
        std::optional<TokenGrant> grant; // Google, Microsoft: the sign-in to keep (none: the one kept stays)
    };
    // The accounts as they are to be written: the caller's file, with each changed account's password line.
    using PlaceSecrets = std::function<QList<Account>(QList<Account>)>;
    // Writes the account file with PlaceSecrets applied; a failure leaves the file as it was.
    using SaveAccounts = std::function<Result<void>(const PlaceSecrets&)>;
    // The notice: what the user should still hear when the change was made (a copy the keyring kept).
    using Done = std::function<void(const Result<void>& result, const QString& notice)>;

    // Both must outlive the changes.
    LoginChanges(AccountCredentials& credentials, IniSettings& ini, QObject* parent = nullptr);

    // Replaces a waiting change of the same account.
    void set(const Change& change);
    bool isEmpty() const;
    // Makes the waiting changes and the account file's save, as one; answers exactly once, never before it
    // returns. The waiting changes are gone once it has answered.
    void apply(SaveAccounts save, Done done);

private:
    struct Step
    {
        Change change;
        LoginMethod before = LoginMethod::Password;
        bool stored = false; // a secret of this change is in the keyring now
    };
    void fetchPasswords(qsizetype index);
    void storeSecrets(qsizetype index);
    void writeMethodsAndFile();
    void removeOldCopies(qsizetype index, QStringList notices);
    void undo(const Error& error);
    void finish(const Result<void>& result, const QString& notice);
    static bool sameAccount(const Change& change, const Account& account);

    AccountCredentials& m_credentials;
    IniSettings& m_ini;
    QList<Change> m_changes;
    QList<Step> m_steps;
    SaveAccounts m_save;
    Done m_done;
};

} // namespace posterak
