#pragma once

#include <QList>
#include <QString>
#include <optional>

class QSettings;

namespace posterak {

// How an account logs in, beyond what its ucty.dat record says. The record keeps its six lines; an account
// whose secret lives in the desktop's keyring has an empty password line there, and its method is kept in
// posterak.ini under [LoginMethods], keyed by server and user like the summary's rows.
enum class LoginMethod {
    Password,        // the password of ucty.dat, as ever
    KeyringPassword, // a password kept in the keyring
    Google,          // OAuth2, the refresh token kept in the keyring
    Microsoft,       // the same with Microsoft's identity platform
};

bool isOAuth(LoginMethod method);
// The word posterak.ini and the command line use: "heslo", "klicenka", "google", "microsoft".
QString methodKey(LoginMethod method);
std::optional<LoginMethod> methodFromKey(const QString& key);
// What the account editor shows: "Heslo", "Heslo v klíčence", "Google", "Microsoft".
QString methodLabel(LoginMethod method);
QList<LoginMethod> allMethods();

// A hint for a plain password on a provider that refuses its account password once two-step verification is
// on (Gmail, Seznam.cz); empty elsewhere.
QString applicationPasswordHint(const QString& server, LoginMethod method);

// The server field for an account switched to a method: the provider's POP3 server (pop3s://pop.gmail.com:995,
// pop3s://outlook.office365.com:995) while the field holds nothing of the user's (empty, or the editor's "pop3.").
QString suggestedServer(LoginMethod method, const QString& current);

// The [LoginMethods] list of posterak.ini. Accounts not listed log in with the password of ucty.dat.
class LoginMethods
{
public:
    explicit LoginMethods(QSettings& settings);

    LoginMethod of(const QString& server, const QString& user) const;
    // Password removes the account's entry; the change is written at the next sync of the settings.
    void set(const QString& server, const QString& user, LoginMethod method);

private:
    struct Entry
    {
        QString server;
        QString user;
        LoginMethod method;
    };
    QList<Entry> read() const;
    void write(const QList<Entry>& entries);

    QSettings& m_settings;
};

} // namespace posterak
