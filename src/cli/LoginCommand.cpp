/*
 * Runs the login command. It finds the one account of ucty.dat with the given name and settles the
 * login method, from --method or from the method the account already has. It then gathers a
 * password from the terminal or an OAuth2 grant from a browser sign-in, and hands that change to
 * LoginChanges. The change is applied inside a local event loop, whose write callback reads
 * ucty.dat again before writing the account list back. Bad input or an unusable file exits 2, and
 * a failed provider, sign-in or keyring exits 1, each said as one line on standard error.
 */
#include "cli/LoginCommand.h"

#include "base/accounts/AccountFile.h"
#include "base/auth/CredentialsProvider.h"
#include "base/auth/Keyring.h"
#include "base/auth/LoginChange.h"
#include "base/auth/OAuthSignIn.h"
#include "base/common/ErrorText.h"
#include "base/pop3/ServerAddress.h"
#include "base/settings/DataDir.h"
#include "base/settings/IniSettings.h"
#include "base/text/DisplayText.h"
#include "cli/ExitStatus.h"
#include "cli/TerminalPrompt.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// How long, in milliseconds, the keyring may keep the command waiting before the note about it is
// printed.
constexpr int WAITING_NOTE_MS = 2000;

// Prints one prefixed line on standard error and gives the exit code back, so that callers can
// write return fail(...). The message goes through cleanDisplayText first, with a limit of 2000.
int fail(int code, const QString& message)
{
    QTextStream(stderr) << "posterak-cli: " << displaytext::cleanDisplayText(message, 2000) << '\n';
    return code;
}

// Runs the changes on the event loop; a keyring that keeps the command waiting is said after a moment, so that a
// prompt for its password on the desktop is not waited for in silence.
std::pair<Result<void>, QString> applyChanges(LoginChanges& changes, const QString& accountsPath, int keyringTimeoutMs)
{
    // Filled by the finished callback, and empty until apply reports.
    std::optional<std::pair<Result<void>, QString>> outcome;
    QEventLoop loop;
    QTimer waiting;
    waiting.setSingleShot(true);
    QObject::connect(&waiting, &QTimer::timeout, [keyringTimeoutMs] {
        // Integer division: a keyring timeout of 25000 ms is shown as 25 s.
        QTextStream(stderr) << "posterak-cli: waiting for the desktop's keyring (it may ask to be unlocked; at most "
                            << keyringTimeoutMs / 1000 << " s)\n";
    });
    // Single-shot, so the note is printed at most once. It is printed only if the event loop is
    // still running when the timer fires.
    waiting.start(WAITING_NOTE_MS);
    // apply gets two callbacks. The first writes the account list that the change's placement
    // makes; the second keeps the result and the notice and stops the loop.
    changes.apply(
        [&accountsPath](const LoginChanges::PlaceSecrets& place) -> Result<void> {
            // Read again: the file as it is now, not as it was when the command started.
            const AccountReadResult read = AccountFile::read(accountsPath);
            if (!read.status.ok()) {
                return read.status.error();
            }
            // place is applied to the accounts just read, and the list it returns is what gets
            // written.
            return AccountFile::write(accountsPath, place(read.accounts));
        },
        [&](const Result<void>& result, const QString& notice) {
            outcome.emplace(result, notice);
            loop.quit();
        });
    // The finished callback may already have run inside apply. A quit() that came before exec()
    // does not end it, so the loop runs only while outcome is still empty.
    if (!outcome) {
        loop.exec();
    }
    return std::move(*outcome);
}

} // namespace

bool LoginCommand::handles(const QString& command)
{
    return command == "login"_L1;
}

int LoginCommand::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Options are still read after the positional command name, so "login --account x" parses with
    // the name first.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption account(u"account"_s, u"The account of this name."_s, u"name"_s);
    const QCommandLineOption method(u"method"_s, u"google, microsoft, klicenka or heslo."_s, u"method"_s);
    const QCommandLineOption noBrowser(u"no-browser"_s, u"Only print the address to open."_s);
    parser.addOptions({account, method, noBrowser});
    // QCommandLineParser treats the first element as the program name and skips it. "login", which
    // begins arguments, then stays the one positional argument checked below.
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
    // Names are compared exactly. Both no match and several matches stop here, because a login
    // changes exactly one account.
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
    // Without --method, the method the account already has is used again; for example, a Google
    // account signs in with Google again.
    const std::optional<LoginMethod> chosen = parser.isSet(method)
                                                  ? methodFromKey(parser.value(method))
                                                  : LoginMethods(ini.settings()).of(target.server, target.user);
    // A key that methodFromKey does not map is refused here. heslo is also refused when it only
    // comes from the stored method, because going back to the password needs --method given.
    if (!chosen || (!parser.isSet(method) && *chosen == LoginMethod::Password)) {
        return fail(EXIT_BAD, u"give --method google, microsoft, klicenka or heslo"_s);
    }
    // Only one of password and grant is filled below, depending on whether the method is OAuth.
    LoginChanges::Change change{target.server, target.user, *chosen, {}, std::nullopt};
    if (!isOAuth(*chosen)) {
        // heslo: an empty line takes the keyring's password back; klicenka: it moves the one of ucty.dat.
        const QString prompt = *chosen == LoginMethod::KeyringPassword
                                   ? u"Password (Enter alone moves the one ucty.dat has): "_s
                                   : u"Password (Enter alone takes the keyring's back): "_s;
        // A prompt that yields nothing is treated like an empty line.
        change.password = TerminalPrompt::readPassword(prompt).value_or(QString());
        // For klicenka, an empty line falls back to the password ucty.dat holds for the account.
        // For heslo it stays empty, which takes the keyring's password back.
        if (change.password.isEmpty() && *chosen == LoginMethod::KeyringPassword) {
            change.password = target.password;
        }
        // The typed line and ucty.dat were both empty, so there is nothing to move into the
        // keyring.
        if (change.password.isEmpty() && *chosen == LoginMethod::KeyringPassword) {
            return fail(EXIT_BAD, u"no password given, and ucty.dat has none for the account"_s);
        }
    } else {
        // The provider comes from the method and the settings. If it cannot be made, that counts
        // as a failed sign-in, exit 1.
        const posterak::Result<OAuthProvider> provider = OAuthProvider::forMethod(*chosen, ini.settings());
        if (!provider.ok()) {
            return fail(EXIT_FAILED, errorMessage(provider.error()));
        }
        const pop3::Result<pop3::ServerAddress> address = pop3::ServerAddress::parse(target.server);
        // The account's server host must be one the provider serves, so that the token is never
        // handed to another server. A server text that does not parse is refused the same way.
        if (!address.ok() || !provider.value().servesHost(address.value().host())) {
            return fail(EXIT_BAD, u"the account's server is not %1's (%2): its token would go elsewhere"_s.arg(
                                      provider.value().name, provider.value().pop3Hosts.join(u", "_s)));
        }
        OAuthSignIn signIn;
        // With --no-browser no opener is set, and the authorizationUrl handler below prints the
        // address for the user to open.
        if (!parser.isSet(noBrowser)) {
            signIn.setBrowser([](const QUrl& url) {
                // xdg-open is started detached, so the command never waits for the browser.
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
        // Same pattern as in applyChanges: finished may come before exec, so the loop runs only
        // while no grant has arrived.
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
        change.grant = grant->value();
    }
    LoginChanges changes(credentials, ini);
    changes.set(change);
    const auto [result, notice] = applyChanges(changes, DataDir::filePath(u"ucty.dat"_s), credentials.keyringTimeout());
    if (!result.ok()) {
        // A keyring error is a failure (exit 1); any other error, such as a ucty.dat that cannot
        // be written, is exit 2.
        return fail(result.error().code == ErrorCode::Keyring ? EXIT_FAILED : EXIT_BAD, errorMessage(result.error()));
    }
    QTextStream(stdout) << "Login method of " << displaytext::cleanDisplayText(target.name, 200) << ": "
                        << methodLabel(*chosen) << '\n';
    // The change has been applied and reported above, but a non-empty notice still makes the exit
    // status 1.
    if (!notice.isEmpty()) {
        return fail(EXIT_FAILED, notice);
    }
    return EXIT_OK;
}

QString LoginCommand::help()
{
    return u"  login --account NAME [--method google|microsoft|klicenka|heslo] [--no-browser]\n"
           u"      How the account logs in. google and microsoft sign in with OAuth2 in the browser (the\n"
           u"      address is printed; with --no-browser only printed) and keep the refresh token in the\n"
           u"      desktop's keyring; klicenka moves the password into the keyring (a line of standard input, or\n"
           u"      with an empty line the one ucty.dat has); heslo goes back to the password of ucty.dat (a line\n"
           u"      of standard input, or with an empty line the keyring's). A password that moves leaves ucty.dat\n"
           u"      or the keyring. Google and Microsoft accounts must have their provider's server. Without\n"
           u"      --method, signs in again with the method the account has. Exit 1 when the sign-in or the\n"
           u"      keyring fails, or a copy stays behind in the keyring (said on standard error).\n"_s;
}

} // namespace posterak
