// posterak-cli: the program's core from a terminal. Each command lives in its own class; this file only
// picks the command by its first argument.
#include "base/Version.h"
#include "base/settings/CoreFiles.h"
#include "base/settings/DataDir.h"
#include "base/settings/Language.h"
#include "cli/AccountCommands.h"
#include "cli/ExitStatus.h"
#include "cli/LoginCommand.h"
#include "cli/MailCommands.h"
#include "cli/TerminalPrompt.h"
#include "cli/TrustCommands.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// One entry per command class; a class may answer to several command names.
struct Command
{
    bool (*handles)(const QString& name);
    int (*run)(const QStringList& arguments);
    QString (*help)();
};

const Command COMMANDS[] = {
    {&posterak::AccountCommands::handles, &posterak::AccountCommands::run, &posterak::AccountCommands::help},
    {&posterak::MailCommands::handles, &posterak::MailCommands::run, &posterak::MailCommands::help},
    {&posterak::LoginCommand::handles, &posterak::LoginCommand::run, &posterak::LoginCommand::help},
    {&posterak::TrustCommands::handles, &posterak::TrustCommands::run, &posterak::TrustCommands::help},
};

QString usage()
{
    QString text = u"Usage: posterak-cli COMMAND [OPTIONS]\n"
                   u"Works on ucty.dat in the data folder: $POSTERAK_DATA_DIR when set, else the program's folder\n"
                   u"when it is writable, else $XDG_CONFIG_HOME/posterak.\n"
                   u"Exit status: 0 on success, 2 for bad input or a file that cannot be read or written.\n"
                   u"A command may give other codes for its own failures (see below).\n\n"
                   u"Commands:\n"_s;
    for (const Command& command : COMMANDS) {
        text += command.help();
    }
    text += u"  --help, -h\n      This text.\n  --version, -v\n      The program's version.\n"_s;
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    posterak::forbidCoreFiles();
    QCoreApplication application(argc, argv);
    application.setApplicationName(u"posterak-cli"_s);
    posterak::TerminalPrompt::setUp();
    // The command's own words are English; the program's sentences it passes on (why a check failed, the
    // password prompt) follow the desktop's language like the windows do.
    posterak::Language::install(application, posterak::Language::fromEnvironment());
    application.setApplicationVersion(
        u"%1.%2.%3"_s.arg(posterak::VERSION_MAJOR).arg(posterak::VERSION_MINOR).arg(posterak::VERSION_REVISION));

    const QStringList arguments = application.arguments().mid(1);
    const QString first = arguments.value(0);
    if (first == "--help"_L1 || first == "-h"_L1) {
        QTextStream(stdout) << usage();
        return 0;
    }
    if (first == "--version"_L1 || first == "-v"_L1) {
        QTextStream(stdout) << "posterak-cli " << application.applicationVersion() << '\n';
        return 0;
    }
    for (const Command& command : COMMANDS) {
        if (command.handles(first)) {
            if (const posterak::Result<void> folder = posterak::DataDir::check(posterak::DataDir::path());
                !folder.ok()) {
                QTextStream(stderr) << "posterak-cli: " << folder.error().text << '\n';
                return posterak::EXIT_BAD;
            }
            return command.run(arguments);
        }
    }
    QTextStream(stderr) << (first.isEmpty() ? u"posterak-cli: no command given"_s
                                            : u"posterak-cli: unknown command: %1"_s.arg(first))
                        << " (see posterak-cli --help)\n";
    return posterak::EXIT_BAD;
}
