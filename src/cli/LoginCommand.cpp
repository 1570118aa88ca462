#include "cli/LoginCommand.h"

#include "base/accounts/AccountFile.h"
#include "base/auth/CredentialsProvider.h"
#include "base/auth/Keyring.h"
#include "base/auth/OAuthSignIn.h"
#include "base/common/ErrorText.h"
#include "base/settings/DataDir.h"
#include "base/settings/IniSettings.h"
#include "base/text/DisplayText.h"
#include "cli/ExitStatus.h"
#include "cli/TerminalPrompt.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QProcess>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

int fail(int code, const QString& message)
{
    QTextStream(stderr) << "posterak-cli: " << displaytext::cleanDisplayText(message, 2000) << '\n';
    return code;
}

QString keyringText(const Keyring::Answer& answer)
{
    switch (answer.status) {
    case Keyring::Answer::Status::Ok:
        return {};
    case Keyring::Answer::Status::NoKeyring:
        return u"no keyring (Secret Service) on this desktop"_s;
    case Keyring::Answer::Status::Locked:
        return u"the keyring stayed locked"_s;
    case Keyring::Answer::Status::NotFound:
    case Keyring::Answer::Status::Failed:
        break;
    }
    return u"the keyring failed: "_s + answer.detail;
}

// Waits on the event loop for a keyring call of the provider.
Keyring::Answer waitFor(const std::function<void(AccountCredentials::Stored)>& call)
{
    std::optional<Keyring::Answer> answer;
    QEventLoop loop;
    call([&](const Keyring::Answer& a) {
        answer = a;
        loop.quit();
    });
    if (!answer) {
        loop.exec();
    }
    return *answer;
}

} // namespace

bool LoginCommand::handles(const QString& command)
{
    return command == "login"_L1;
}

int LoginCommand::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption account(u"account"_s, u"The account of this name."_s, u"name"_s);
    const QCommandLineOption method(u"method"_s, u"google, microsoft, klicenka or heslo."_s, u"method"_s);
    const QCommandLineOption noBrowser(u"no-browser"_s, u"Only print the address to open."_s);
    parser.addOptions({account, method, noBrowser});
    if (!parser.parse(QStringList{u"posterak-cli"_s} + arguments)) {
        return fail(EXIT_BAD, parser.errorText());
    }
    if (parser.positionalArguments().size() != 1 || !parser.isSet(account)) {
        return fail(EXIT_BAD, u"login needs --account NAME and takes no other arguments"_s);
    }
    const AccountReadResult read = AccountFile::read(DataDir::filePath(u"ucty.dat"_s));
    if (!read.status.ok()) {
        return fail(EXIT_BAD, errorMessage(read.status.error()));
    }
    QList<Account> found;
    for (const Account& candidate : read.accounts) {
        if (candidate.name == parser.value(account)) {
            found.append(candidate);
        }
    }
    if (found.size() != 1) {
        return fail(EXIT_BAD, found.isEmpty() ? u"no account named %1 in ucty.dat"_s.arg(parser.value(account))
                                              : u"several accounts are named %1"_s.arg(parser.value(account)));
    }
    const Account& target = found.first();

    IniSettings ini(DataDir::path());
    Keyring keyring;
    AccountCredentials credentials(ini.settings(), keyring);
    const std::optional<LoginMethod> chosen = parser.isSet(method)
                                                  ? methodFromKey(parser.value(method))
                                                  : LoginMethods(ini.settings()).of(target.server, target.user);
    if (!chosen || (!parser.isSet(method) && *chosen == LoginMethod::Password)) {
        return fail(EXIT_BAD, u"give --method google, microsoft, klicenka or heslo"_s);
    }
    Keyring::Answer stored;
    if (*chosen == LoginMethod::Password) {
        stored = waitFor([&](auto done) { credentials.forget(target.server, target.user, done); });
    } else if (*chosen == LoginMethod::KeyringPassword) {
        const std::optional<QString> password = TerminalPrompt::readPassword(u"Password: "_s);
        if (!password || password->isEmpty()) {
            return fail(EXIT_BAD, u"no password given"_s);
        }
        stored = waitFor([&](auto done) { credentials.storePassword(target.server, target.user, *password, done); });
    } else {
        const posterak::Result<OAuthProvider> provider = OAuthProvider::forMethod(*chosen, ini.settings());
        if (!provider.ok()) {
            return fail(EXIT_FAILED, errorMessage(provider.error()));
        }
        OAuthSignIn signIn;
        if (!parser.isSet(noBrowser)) {
            signIn.setBrowser([](const QUrl& url) {
                return QProcess::startDetached(u"xdg-open"_s, {url.toString(QUrl::FullyEncoded)});
            });
        }
        QObject::connect(&signIn, &OAuthSignIn::authorizationUrl, [](const QUrl& url, bool started) {
            QTextStream(stderr) << (started ? "Sign in in the browser; if it did not open, open this address:\n"
                                            : "Open this address in a browser and sign in:\n")
                                << url.toString(QUrl::FullyEncoded) << '\n';
        });
        std::optional<posterak::Result<TokenGrant>> grant;
        QEventLoop loop;
        QObject::connect(&signIn, &OAuthSignIn::finished, &loop, [&](const posterak::Result<TokenGrant>& result) {
            grant = result;
            loop.quit();
        });
        signIn.start(provider.value(), target.user);
        if (!grant) {
            loop.exec();
        }
        if (!grant->ok()) {
            return fail(EXIT_FAILED, errorMessage(grant->error()));
        }
        stored = waitFor(
            [&](auto done) { credentials.storeSignIn(target.server, target.user, *chosen, grant->value(), done); });
    }
    if (stored.status != Keyring::Answer::Status::Ok) {
        return fail(EXIT_FAILED, keyringText(stored));
    }
    if (const Result<void> synced = ini.sync(); !synced.ok()) {
        return fail(EXIT_BAD, errorMessage(synced.error()));
    }
    QTextStream(stdout) << "Login method of " << displaytext::cleanDisplayText(target.name, 200) << ": "
                        << methodLabel(*chosen) << '\n';
    return EXIT_OK;
}

QString LoginCommand::help()
{
    return u"  login --account NAME [--method google|microsoft|klicenka|heslo] [--no-browser]\n"
           u"      How the account logs in. google and microsoft sign in with OAuth2 in the browser (the\n"
           u"      address is printed; with --no-browser only printed) and keep the refresh token in the\n"
           u"      desktop's keyring; klicenka reads a password from standard input into the keyring; heslo\n"
           u"      goes back to the password of ucty.dat. Without --method, signs in again with the method\n"
           u"      the account has. Exit 1 when the sign-in or the keyring fails.\n"_s;
}

} // namespace posterak
