/*
 * Implements the "accounts" command of posterak-cli: run() picks list, add or remove from the
 * second argument and passes the remaining arguments on. Each subcommand parses its own options,
 * reads the account file from the data folder, and stops with the error on any read failure before
 * changing anything. add and remove then write the whole list back and trim the mailbox memory to
 * the saved accounts. Errors go to standard error through fail(), which returns EXIT_BAD; success
 * returns EXIT_OK.
 */
#include "cli/AccountCommands.h"

#include "base/accounts/AccountFile.h"
#include "base/accounts/Interval.h"
#include "base/common/ErrorText.h"
#include "base/memory/MailboxMemory.h"
#include "base/settings/DataDir.h"
#include "base/text/DisplayText.h"
#include "cli/ExitStatus.h"
#include "cli/TerminalPrompt.h"
#include "engine/memory/MemoryStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

QString accountFilePath()
{
    return DataDir::filePath(u"ucty.dat"_s);
}

int fail(const QString& message)
{
    // The message passes through cleanDisplayText with a 2000-character limit before it reaches
    // the terminal.
    QTextStream(stderr) << "posterak-cli: " << displaytext::cleanDisplayText(message, 2000) << '\n';
    return EXIT_BAD;
}

int fail(const Error& error)
{
    return fail(errorMessage(error));
}

// Parses the options after "accounts <sub>"; an unknown option or a stray argument is bad input.
bool parse(QCommandLineParser& parser, const QStringList& arguments, const QString& subcommand, QString& error)
{
    // ParseAsOptions lets options follow a positional argument, so "accounts remove NAME --x"
    // parses --x as an option, and rejects it if unknown, instead of taking it as a second
    // argument.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // QCommandLineParser treats the first element as the program name, so "posterak-cli accounts
    // <sub>" is put in front of the arguments.
    if (!parser.parse(QStringList{u"posterak-cli accounts "_s + subcommand} + arguments)) {
        error = parser.errorText();
        return false;
    }
    return true;
}

// A field as one clean line for a terminal: text from the file could hold tabs, line breaks or escape codes.
QString shown(const QString& field)
{
    return displaytext::cleanDisplayText(field, 32767);
}

int list(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption json(u"json"_s, u"Print a JSON array."_s);
    parser.addOption(json);
    QString error;
    if (!parse(parser, arguments, u"list"_s, error)) {
        return fail(error);
    }
    if (!parser.positionalArguments().isEmpty()) {
        return fail(u"accounts list takes no arguments"_s);
    }
    // A read failure stops the listing with the error before anything is printed to standard
    // output.
    const AccountReadResult result = AccountFile::read(accountFilePath());
    if (!result.status.ok()) {
        return fail(result.status.error());
    }
    QTextStream out(stdout);
    if (parser.isSet(json)) {
        QJsonArray array;
        for (const Account& account : result.accounts) {
            // The password field is never put into the output.
            array.append(QJsonObject{{u"name"_s, account.name},
                                     {u"server"_s, account.server},
                                     {u"user"_s, account.user},
                                     {u"interval"_s, account.interval},
                                     {u"active"_s, account.active}});
        }
        out << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
        return EXIT_OK;
    }
    // Each account is one tab-separated line, and shown() keeps a field's own tabs or line breaks
    // from breaking the columns.
    for (const Account& account : result.accounts) {
        out << shown(account.name) << '\t' << shown(account.server) << '\t' << shown(account.user) << '\t'
            << shown(account.interval) << '\t' << (account.active ? "active" : "inactive") << '\n';
    }
    return EXIT_OK;
}

// The mailbox memory keeps only the mailboxes of the accounts as saved (a memory rebuilt after damage then stops
// taking an unknown mailbox for a lost one); there is nothing to do without one.
void accountsSaved(const QList<Account>& remaining)
{
    const QString path = DataDir::filePath(QString::fromLatin1(MailboxMemory::FILE_NAME));
    if (QFile::exists(path)) {
        // keepOnly receives the mailbox ids of the remaining accounts; when there is no memory
        // file, none is created.
        MemoryStore(path).keepOnly(MailboxId::of(remaining));
    }
}

int add(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption name(u"name"_s, u"Account name."_s, u"name"_s);
    const QCommandLineOption server(u"server"_s, u"POP3 server: host, host:port, pop3s://host[:port]."_s, u"server"_s);
    const QCommandLineOption user(u"user"_s, u"POP3 user name."_s, u"user"_s);
    const QCommandLineOption interval(u"interval"_s, u"Check interval in minutes."_s, u"minutes"_s);
    const QCommandLineOption inactive(u"inactive"_s, u"Store the account switched off."_s);
    parser.addOptions({name, server, user, interval, inactive});
    QString error;
    if (!parse(parser, arguments, u"add"_s, error)) {
        return fail(error);
    }
    if (!parser.positionalArguments().isEmpty()) {
        return fail(u"accounts add takes no arguments besides its options (the password comes on standard input)"_s);
    }
    // The options are checked in this order and only the first missing one is reported: with
    // --server and --user both absent, the message names --server.
    for (const QCommandLineOption* required : {&name, &server, &user, &interval}) {
        if (!parser.isSet(*required)) {
            return fail(u"accounts add needs --%1"_s.arg(required->names().constFirst()));
        }
    }
    Account account;
    account.name = parser.value(name);
    account.server = parser.value(server);
    account.user = parser.value(user);
    account.interval = parser.value(interval);
    account.active = !parser.isSet(inactive);
    if (account.name.trimmed().isEmpty()) {
        return fail(u"--name must not be empty"_s);
    }
    if (account.server.trimmed().isEmpty()) {
        return fail(u"--server must not be empty"_s);
    }
    if (!checkInterval(account.interval)) {
        return fail(u"--interval must be a whole number of minutes from 1 to 32767"_s);
    }

    // Read before asking for the password, so a damaged file is reported at once and never overwritten.
    const QString path = accountFilePath();
    AccountReadResult stored = AccountFile::read(path);
    if (!stored.status.ok()) {
        return fail(stored.status.error());
    }
    // readPassword gives no value when standard input yields no line; an empty line gives an empty
    // password, which is accepted.
    const std::optional<QString> password =
        TerminalPrompt::readPassword(QCoreApplication::translate("posterak-cli", "Heslo: "));
    if (!password) {
        return fail(u"no password on standard input (give one line; an empty line is an empty password)"_s);
    }
    account.password = *password;
    // The new account is appended without checking for an existing name, so two accounts can share
    // one, and remove then deletes both.
    stored.accounts.append(account);
    if (const Result<void> written = AccountFile::write(path, stored.accounts); !written.ok()) {
        return fail(written.error());
    }
    // The mailbox memory is trimmed only after the account file has been written.
    accountsSaved(stored.accounts);
    return EXIT_OK;
}

int remove(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(u"name"_s, u"Name of the accounts to remove."_s);
    QString error;
    if (!parse(parser, arguments, u"remove"_s, error)) {
        return fail(error);
    }
    if (parser.positionalArguments().size() != 1) {
        return fail(u"accounts remove takes exactly one account name"_s);
    }
    const QString name = parser.positionalArguments().constFirst();
    const QString path = accountFilePath();
    AccountReadResult stored = AccountFile::read(path);
    if (!stored.status.ok()) {
        return fail(stored.status.error());
    }
    // Names are compared exactly, case included, and every account with that name is removed.
    const qsizetype removed = stored.accounts.removeIf([&](const Account& account) { return account.name == name; });
    // With no match the file is left untouched, yet 0 is printed and the exit status is still
    // EXIT_OK.
    if (removed > 0) {
        if (const Result<void> written = AccountFile::write(path, stored.accounts); !written.ok()) {
            return fail(written.error());
        }
        accountsSaved(stored.accounts);
    }
    QTextStream(stdout) << removed << '\n';
    return EXIT_OK;
}

} // namespace

bool AccountCommands::handles(const QString& command)
{
    // Only the exact word "accounts", case included, selects these commands.
    return command == "accounts"_L1;
}

int AccountCommands::run(const QStringList& arguments)
{
    // arguments[0] is "accounts"; value(1) gives an empty string when no subcommand follows, and
    // that case is reported below.
    const QString subcommand = arguments.value(1);
    const QStringList rest = arguments.mid(2);
    if (subcommand == "list"_L1) {
        return list(rest);
    }
    if (subcommand == "add"_L1) {
        return add(rest);
    }
    if (subcommand == "remove"_L1) {
        return remove(rest);
    }
    if (subcommand.isEmpty()) {
        return fail(u"accounts needs a command: list, add or remove"_s);
    }
    return fail(u"unknown accounts command: %1 (list, add or remove)"_s.arg(subcommand));
}

QString AccountCommands::help()
{
    // Each command line is indented two spaces and its description six.
    return u"  accounts list [--json]\n"
           u"      One line per account: name, server, user, interval, active/inactive, tab-separated.\n"
           u"      --json prints a JSON array of objects with the same fields. Passwords are never shown.\n"
           u"  accounts add --name N --server S --user U --interval MINUTES [--inactive]\n"
           u"      Appends an account. The password is one line of standard input, or is asked for\n"
           u"      without echo on a terminal; it is never an argument.\n"
           u"  accounts remove NAME\n"
           u"      Removes every account of that name and prints how many were removed.\n"_s;
}

} // namespace posterak
