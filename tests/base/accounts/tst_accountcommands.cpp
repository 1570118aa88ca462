/*
 * Runs the built command-line program as a separate process, with a fresh data folder for each
 * test, and checks its exit codes, its output and the bytes of the account file it leaves behind.
 * runCli passes the data folder and the language through the environment, feeds any password on
 * standard input and collects both output streams. The account file is then read back with
 * AccountFile, or compared byte for byte with a copy taken before the run. Exit code 0 means
 * success and 2 means a refused command or an unusable file or folder. Exit code 1 means the count
 * command reported an account that failed.
 */
#include "ImmutableFolder.h"
#include "ResultCheck.h"
#include "TestFiles.h"
#include "base/accounts/AccountFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace posterak {

using testing::readFile;

namespace {

// The outcome of one run. exitCode stays -1 unless the program exits normally within the wait, so
// every check against 0, 1 or 2 then fails.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built posterak-cli on a data folder, with `input` as its standard input (not a terminal), in the
// language given as POSTERAK_LANG.
Run runCli(const QString& dataDir, const QStringList& arguments, const QByteArray& input = {},
           const QString& language = u"cs"_s)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"POSTERAK_DATA_DIR"_s, dataDir);
    environment.insert(u"POSTERAK_LANG"_s, language);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(POSTERAK_CLI), arguments);
    // QProcess buffers a write made before the program has started. Closing the write channel
    // right after it gives the program end of input, so a command that reads a password gets what
    // was written, or nothing, instead of waiting for more.
    process.write(input);
    process.closeWriteChannel();
    Run run;
    // Waits up to 30 seconds. A time-out or a crash leaves exitCode at -1.
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    // Both streams are read even after a failure, so a failing check can print what the program
    // said.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Has no --inactive, so the account is stored active, as the list output below shows.
const QStringList ADD_POSTA = {
    u"accounts"_s, u"add"_s,       u"--name"_s,     u"Pošta"_s, u"--server"_s, u"pop3s://pop3.seznam.cz"_s,
    u"--user"_s,   u"jan.novák"_s, u"--interval"_s, u"5"_s};
// The inactive second account. badInput derives most of its rows from this list by replacing or
// removing one option's value.
const QStringList ADD_PRACE = {u"accounts"_s,      u"add"_s,    u"--name"_s, u"Práce"_s,      u"--server"_s,
                               u"mail.firma.cz"_s, u"--user"_s, u"novak"_s,  u"--interval"_s, u"15"_s,
                               u"--inactive"_s};

} // namespace

class TestAccountCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addListRemove();
    void badInput_data();
    void badInput();
    void damagedFileIsNeverOverwritten();
    void unwritableFolder();
    void helpListsEveryCommand();
    void sentencesInTheChosenLanguage_data();
    void sentencesInTheChosenLanguage();
    void unsafeDataFolder_data();
    void unsafeDataFolder();
    void noCoreFiles();
};

// The three passwords end in LF, in CR LF and in nothing, and each is stored without its line end.
// Adding the same name a second time is accepted, and the list keeps the order of adding.
void TestAccountCommands::addListRemove()
{
    QTemporaryDir dir;
    Run run = runCli(dir.path(), ADD_POSTA, "Tajné-heslo 1\n");
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    run = runCli(dir.path(), ADD_PRACE, "druhe-heslo\r\n");
    QCOMPARE(run.exitCode, 0);
    run = runCli(dir.path(), ADD_POSTA, "treti-heslo");
    QCOMPARE(run.exitCode, 0);

    // Reads the file directly, because neither form of the list ever shows a password.
    const AccountReadResult stored = AccountFile::read(dir.filePath(u"ucty.dat"_s));
    QVERIFY_OK(stored.status);
    QCOMPARE(stored.accounts.size(), 3);
    QCOMPARE(stored.accounts.at(0).password, u"Tajné-heslo 1"_s);
    QCOMPARE(stored.accounts.at(1).password, u"druhe-heslo"_s);
    QCOMPARE(stored.accounts.at(2).password, u"treti-heslo"_s);

    run = runCli(dir.path(), {u"accounts"_s, u"list"_s});
    QCOMPARE(run.exitCode, 0);
    // One tab-separated line per account: name, server, user, interval, then active or inactive.
    QCOMPARE(run.out, u"Pošta\tpop3s://pop3.seznam.cz\tjan.novák\t5\tactive\n"
                      u"Práce\tmail.firma.cz\tnovak\t15\tinactive\n"
                      u"Pošta\tpop3s://pop3.seznam.cz\tjan.novák\t5\tactive\n"_s);
    QVERIFY(!run.out.contains(u"heslo"_s));

    run = runCli(dir.path(), {u"accounts"_s, u"list"_s, u"--json"_s});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(!run.out.contains(u"heslo"_s));
    const QJsonArray array = QJsonDocument::fromJson(run.out.toUtf8()).array();
    QCOMPARE(array.size(), 3);
    const QJsonObject second = array.at(1).toObject();
    // keys() comes back sorted, so this checks that exactly these five keys are present and that
    // none of them holds the password.
    QCOMPARE(second.keys(), (QStringList{u"active"_s, u"interval"_s, u"name"_s, u"server"_s, u"user"_s}));
    QCOMPARE(second.value(u"name"_s).toString(), u"Práce"_s);
    QCOMPARE(second.value(u"server"_s).toString(), u"mail.firma.cz"_s);
    QCOMPARE(second.value(u"user"_s).toString(), u"novak"_s);
    // The interval is a string, as stored, while active is a JSON boolean.
    QCOMPARE(second.value(u"interval"_s).toString(), u"15"_s);
    QCOMPARE(second.value(u"active"_s).toBool(), false);
    QCOMPARE(array.at(0).toObject().value(u"active"_s).toBool(), true);

    // Removing by name removes every account with that name and prints how many it removed, here
    // 2. A name that no account has prints 0 and still exits with 0.
    run = runCli(dir.path(), {u"accounts"_s, u"remove"_s, u"Pošta"_s});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, u"2\n"_s);
    run = runCli(dir.path(), {u"accounts"_s, u"remove"_s, u"Nikdo"_s});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, u"0\n"_s);
    run = runCli(dir.path(), {u"accounts"_s, u"list"_s});
    QCOMPARE(run.out, u"Práce\tmail.firma.cz\tnovak\t15\tinactive\n"_s);
    // The remaining account keeps its password after the file is rewritten.
    QCOMPARE(AccountFile::read(dir.filePath(u"ucty.dat"_s)).accounts.at(0).password, u"druhe-heslo"_s);
}

// Each row is a command that must be refused. errorPart is a piece of the one-line message
// expected on standard error.
void TestAccountCommands::badInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("errorPart");

    // Returns ADD_PRACE with the value after the option replaced; for example, --interval 15
    // becomes --interval 0.
    const auto addWith = [](const QString& option, const QString& value) {
        QStringList arguments = ADD_PRACE;
        const qsizetype at = arguments.indexOf(option);
        arguments[at + 1] = value;
        return arguments;
    };
    QStringList withoutInterval = ADD_PRACE;
    // Removes the option and the value that follows it, two entries.
    withoutInterval.remove(withoutInterval.indexOf(u"--interval"_s), 2);

    QTest::newRow("no command") << QStringList{} << QByteArray() << u"no command"_s;
    QTest::newRow("unknown command") << QStringList{u"mailbox"_s} << QByteArray() << u"mailbox"_s;
    QTest::newRow("accounts alone") << QStringList{u"accounts"_s} << QByteArray() << u"list, add or remove"_s;
    QTest::newRow("unknown accounts command") << QStringList{u"accounts"_s, u"rename"_s} << QByteArray() << u"rename"_s;
    QTest::newRow("missing option") << withoutInterval << QByteArray("p\n") << u"--interval"_s;
    QTest::newRow("interval zero") << addWith(u"--interval"_s, u"0"_s) << QByteArray("p\n") << u"--interval"_s;
    QTest::newRow("interval not a number")
        << addWith(u"--interval"_s, u"5 min"_s) << QByteArray("p\n") << u"--interval"_s;
    // 32768 is one past the largest accepted interval, 32767.
    QTest::newRow("interval beyond 16 bits")
        << addWith(u"--interval"_s, u"32768"_s) << QByteArray("p\n") << u"--interval"_s;
    QTest::newRow("blank name") << addWith(u"--name"_s, u"  "_s) << QByteArray("p\n") << u"--name"_s;
    QTest::newRow("empty server") << addWith(u"--server"_s, u""_s) << QByteArray("p\n") << u"--server"_s;
    QTest::newRow("no password") << ADD_PRACE << QByteArray() << u"password"_s;
    // The password is taken only from standard input. As an option it is refused, and its value
    // must not appear in the message.
    QTest::newRow("password as an option")
        << ADD_PRACE + QStringList{u"--password=tajne"_s} << QByteArray("p\n") << u"password"_s;
    QTest::newRow("name beyond Windows-1250")
        << addWith(u"--name"_s, u"邮件"_s) << QByteArray("p\n") << u"Windows-1250"_s;
    QTest::newRow("list with an argument")
        << QStringList{u"accounts"_s, u"list"_s, u"all"_s} << QByteArray() << u"no arguments"_s;
    QTest::newRow("remove without a name")
        << QStringList{u"accounts"_s, u"remove"_s} << QByteArray() << u"one account name"_s;
    QTest::newRow("remove two names") << QStringList{u"accounts"_s, u"remove"_s, u"a"_s, u"b"_s} << QByteArray()
                                      << u"one account name"_s;
}

void TestAccountCommands::badInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, errorPart);
    QTemporaryDir dir;
    // An account is stored first, so the unchanged-file check compares real content and not a
    // missing file.
    QCOMPARE(runCli(dir.path(), ADD_POSTA, "heslo\n").exitCode, 0);
    const QByteArray before = readFile(dir.filePath(u"ucty.dat"_s));

    const Run run = runCli(dir.path(), arguments, input);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(errorPart), qPrintable(run.err));
    // The message is exactly one line.
    QCOMPARE(run.err.count(u'\n'), 1);
    QVERIFY(!run.err.contains(u"tajne"_s));
    QCOMPARE(readFile(dir.filePath(u"ucty.dat"_s)), before);
}

void TestAccountCommands::damagedFileIsNeverOverwritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ucty.dat"_s);
    const QByteArray damaged = QByteArray("6e\x9a"
                                          "Bw\r\n\x00\x01\x02\r\n",
                                          11);
    QVERIFY(testing::writeFile(path, damaged));
    for (const QStringList& arguments :
         {QStringList{u"accounts"_s, u"list"_s}, ADD_PRACE, QStringList{u"accounts"_s, u"remove"_s, u"Pošta"_s}}) {
        const Run run = runCli(dir.path(), arguments, "heslo\n");
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(u"řádek 2"_s), qPrintable(run.err));
        QCOMPARE(readFile(path), damaged);
    }
}

void TestAccountCommands::unwritableFolder()
{
    ImmutableFolder folder;
    // Where the folder cannot be locked, the test is skipped rather than failed.
    if (!folder.lock()) {
        QSKIP("chattr +i is not supported here");
    }
    // Adding into the locked folder must exit with 2, name the account file, and create no file.
    const Run run = runCli(folder.path(), ADD_PRACE, "heslo\n");
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(u"ucty.dat"_s), qPrintable(run.err));
    QVERIFY(!QFile::exists(folder.filePath(u"ucty.dat"_s)));
}

void TestAccountCommands::helpListsEveryCommand()
{
    QTemporaryDir dir;
    const Run run = runCli(dir.path(), {u"--help"_s});
    QCOMPARE(run.exitCode, 0);
    // Only presence is checked: each command and option must appear somewhere in the help text.
    for (const QString& command :
         {u"accounts list"_s, u"--json"_s, u"accounts add"_s, u"--inactive"_s, u"accounts remove"_s, u"--version"_s}) {
        QVERIFY2(run.out.contains(command), qPrintable(command));
    }
}

void TestAccountCommands::sentencesInTheChosenLanguage_data()
{
    QTest::addColumn<QString>("language");
    // The count command's line on standard output: the account name, the word error, and the
    // message in the chosen language, all separated by tabs.
    QTest::addColumn<QString>("errorLine");
    QTest::addColumn<QString>("damagedFile");

    // The command's own words (the help) are English in both; the program's sentences follow the language.
    QTest::newRow("Czech") << u"cs"_s << u"Chybný\terror\tNeplatná adresa serveru: neplatné číslo portu"_s
                           << u"Soubor účtů je poškozený: řádek 2"_s;
    QTest::newRow("English") << u"en"_s << u"Chybný\terror\tInvalid server address: invalid port number"_s
                             << u"The account file is damaged: line 2"_s;
}

void TestAccountCommands::sentencesInTheChosenLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, errorLine);
    QFETCH(QString, damagedFile);
    QTemporaryDir dir;
    const Run help = runCli(dir.path(), {u"--help"_s}, {}, language);
    QCOMPARE(help.exitCode, 0);
    // The help starts with the same English usage line in both languages.
    QVERIFY2(help.out.startsWith(u"Usage: posterak-cli COMMAND [OPTIONS]\n"_s), qPrintable(help.out));

    // A server the address rules refuse fails before any connection, so no server is needed.
    const Account account{u"Chybný"_s, u"mail.example.cz:99999"_s, u"jan"_s, u"heslo"_s, u"5"_s, true};
    QVERIFY_OK(AccountFile::write(dir.filePath(u"ucty.dat"_s), {account}));
    const Run count = runCli(dir.path(), {u"count"_s}, {}, language);
    // The command itself ran, so a failed account gives exit code 1 and its line on standard
    // output, not code 2.
    QCOMPARE(count.exitCode, 1);
    QCOMPARE(count.out, errorLine + u'\n');

    QVERIFY(testing::writeFile(dir.filePath(u"ucty.dat"_s), QByteArray("jmeno\r\n\x00\r\n", 10)));
    const Run list = runCli(dir.path(), {u"accounts"_s, u"list"_s}, {}, language);
    QCOMPARE(list.exitCode, 2);
    QVERIFY2(list.err.contains(damagedFile), qPrintable(list.err));
}

void TestAccountCommands::unsafeDataFolder_data()
{
    // Only group or other write permission is refused: 0755, readable by others, still runs, while
    // 0770 and 0777 are refused. A folder owned by another user is refused even at 0700, and the
    // message names that owner.
    QTest::addColumn<int>("mode");
    QTest::addColumn<uint>("owner"); // 0: the test's own (root)
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("refusal"); // %1: the folder; empty: the command runs

    const QString shared = u"posterak-cli: Do složky s daty %1 smějí zapisovat i jiní uživatelé; Posterak do ní svá "
                           u"hesla neuloží. Odeberte jim právo zápisu (chmod go-w).\n"_s;
    QTest::newRow("private") << 0700 << 0u << u"cs"_s << QString();
    QTest::newRow("readable by others, writable by none") << 0755 << 0u << u"cs"_s << QString();
    QTest::newRow("writable by the group") << 0770 << 0u << u"cs"_s << shared;
    QTest::newRow("writable by everyone") << 0777 << 0u << u"cs"_s << shared;
    QTest::newRow("in English") << 0777 << 0u << u"en"_s
                                << u"posterak-cli: Other users may write to the data folder %1; Posterak will not "
                                   u"keep its passwords there. Take their write permission away (chmod go-w).\n"_s;
    QTest::newRow("someone else's") << 0700 << 65534u << u"cs"_s
                                    << u"posterak-cli: Složka s daty %1 patří jinému uživateli (nobody); Posterak do "
                                       u"ní svá hesla neuloží. Použijte vlastní složku.\n"_s;
}

// As ssh does with ~/.ssh: a data folder someone else could put files in, or swap the user's, is refused before
// anything is read from it or written to it.
void TestAccountCommands::unsafeDataFolder()
{
#if defined(Q_OS_WIN)
    QSKIP("Windows keeps who may write to a folder in its ACL, not in the owner and mode bits judged here");
#else
    QFETCH(int, mode);
    QFETCH(uint, owner);
    QFETCH(QString, language);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    // The mode is set on the folder QTemporaryDir has just created.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), mode_t(mode)) == 0);
    // Giving the folder to another owner needs root. Without root, that row is skipped.
    if (owner != 0) {
        if (::geteuid() != 0) {
            QSKIP("only root gives a folder away");
        }
        QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), owner, owner) == 0);
    }
    const Run run = runCli(dir.path(), ADD_POSTA, "heslo\n", language);
    if (refusal.isEmpty()) {
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        return;
    }
    // The refusal is the whole of standard error, with the folder's path in place of %1, and no
    // account file may appear.
    QCOMPARE(run.err, refusal.arg(dir.path()));
    QCOMPARE(run.exitCode, 2);
    QVERIFY(!QFile::exists(dir.filePath(u"ucty.dat"_s)));
#endif
}

// posterak-cli holds passwords while it runs: it writes no core file, whatever the shell allowed.
void TestAccountCommands::noCoreFiles()
{
#if defined(Q_OS_WIN)
    QSKIP("Windows writes no core files; a crash report is the user's to send");
#endif
    QTemporaryDir dir;
    // No password is ever written, so the program stays blocked on standard input while its limits
    // are read.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"POSTERAK_DATA_DIR"_s, dir.path());
    process.setProcessEnvironment(environment);
    // Waits for the password on standard input, long enough to be looked at.
    process.start(QStringLiteral(POSTERAK_CLI), ADD_POSTA);
    QVERIFY(process.waitForStarted());
    // /proc/<pid>/limits lists the limits of the running process.
    const QString limits = u"/proc/%1/limits"_s.arg(process.processId());
    QString line;
    // QTRY_VERIFY polls, because the program may not have lowered its limit yet. simplified()
    // collapses the column padding, so the line must read as the name followed by soft limit 0 and
    // hard limit 0.
    QTRY_VERIFY((line = QString::fromLatin1(readFile(limits)).split(u'\n').filter(u"Max core file size"_s).value(0))
                    .simplified()
                    .startsWith(u"Max core file size 0 0 "_s));
    // Closing standard input lets the waiting program end.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
}

} // namespace posterak

// Runs the tests with a QCoreApplication and no window system.
QTEST_GUILESS_MAIN(posterak::TestAccountCommands)
#include "tst_accountcommands.moc"
