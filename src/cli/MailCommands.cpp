#include "MailCommands.h"

#include "accounts/AccountFile.h"
#include "pop3/MailboxSession.h"
#include "settings/ConfigFile.h"
#include "settings/DataDir.h"
#include "summary/SessionErrorText.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace posterak::pop3;

namespace posterak::cli {

namespace {

constexpr int DEFAULT_TIMEOUT_MS = 10000;

struct Request
{
    QList<Account> accounts;
    SessionOptions session;
    bool json = false;
    QList<int> numbers;
    bool accountFileDamaged = false;
};

Credentials credentialsOf(const Account& account)
{
    return {account.server, account.user, account.password};
}

QString errorLine(const QString& account, const Error& error)
{
    return u"%1\terror\t%2"_s.arg(account, sessionErrorText(error));
}

// Runs one session per account at the same time and waits on the event loop until all have ended.
template <typename T, typename Start>
QList<Result<T>> runSessions(const QList<Account>& accounts, const SessionOptions& options,
                             void (MailboxSession::*finished)(const Result<T>&), Start start)
{
    QList<Result<T>> results(accounts.size());
    std::vector<std::unique_ptr<MailboxSession>> sessions;
    qsizetype pending = accounts.size();
    QEventLoop loop;
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        auto& session = sessions.emplace_back(std::make_unique<MailboxSession>());
        session->setOptions(options);
        QObject::connect(session.get(), finished, &loop, [&, i](const Result<T>& result) {
            results[i] = result;
            if (--pending == 0) {
                loop.quit();
            }
        });
        start(*session, credentialsOf(accounts.at(i)));
    }
    if (pending > 0) {
        loop.exec();
    }
    return results;
}

// Parses the command line; an empty error text means `request` is ready.
QString parse(const QString& command, const QStringList& arguments, Request& request, bool& helpAsked, QTextStream& err)
{
    QCommandLineParser parser;
    const QCommandLineOption account(u"account"_s, u"jen účet s tímto názvem"_s, u"NÁZEV"_s);
    const QCommandLineOption timeout(u"timeout"_s, u"časový limit serveru v ms"_s, u"MS"_s);
    const QCommandLineOption caFile(u"ca-file"_s, u"další důvěryhodná certifikační autorita"_s, u"SOUBOR"_s);
    const QCommandLineOption json(u"json"_s, u"výpis jako JSON"_s);
    const QCommandLineOption help(u"help"_s, u"nápověda"_s);
    parser.addOptions({account, timeout, caFile, help});
    if (command == "list"_L1) {
        parser.addOption(json);
    }
    if (!parser.parse(QStringList{u"posterak-cli"_s} + arguments)) {
        return parser.errorText();
    }
    helpAsked = parser.isSet(help);
    if (helpAsked) {
        return {};
    }
    request.json = command == "list"_L1 && parser.isSet(json);

    const bool perMessage = command == "delete"_L1 || command == "header"_L1;
    const QStringList positional = parser.positionalArguments();
    if (!perMessage && !positional.isEmpty()) {
        return u"nečekaný argument %1"_s.arg(positional.first());
    }
    if (perMessage) {
        if (!parser.isSet(account)) {
            return u"%1 potřebuje --account NÁZEV"_s.arg(command);
        }
        if (positional.isEmpty() || (command == "header"_L1 && positional.size() != 1)) {
            return command == "header"_L1 ? u"header potřebuje právě jedno číslo zprávy"_s
                                          : u"delete potřebuje čísla zpráv"_s;
        }
        for (const QString& text : positional) {
            bool ok = false;
            const int number = text.toInt(&ok);
            if (!ok || number < 1) {
                return u"%1 není číslo zprávy (od 1)"_s.arg(text);
            }
            request.numbers.append(number);
        }
        std::sort(request.numbers.begin(), request.numbers.end());
        request.numbers.erase(std::unique(request.numbers.begin(), request.numbers.end()), request.numbers.end());
    }

    qint32 poptimeout = DEFAULT_TIMEOUT_MS;
    if (parser.isSet(timeout)) {
        bool ok = false;
        poptimeout = parser.value(timeout).toInt(&ok);
        if (!ok || poptimeout < 1) {
            return u"--timeout potřebuje kladný počet milisekund"_s;
        }
    } else {
        qint32 balloon = 0;
        nacti_nastaveni(DataDir::filePath(u"config.cfg"_s), poptimeout, balloon);
        // A zero or negative time-out in config.cfg would fail every session at once.
        if (poptimeout < 1) {
            poptimeout = DEFAULT_TIMEOUT_MS;
        }
    }
    request.session.timeoutMs = poptimeout;
    if (parser.isSet(caFile)) {
        const QFileInfo file(parser.value(caFile));
        if (!file.isFile() || !file.isReadable()) {
            return u"soubor %1 nelze číst"_s.arg(parser.value(caFile));
        }
        request.session.caFile = file.absoluteFilePath();
    }

    const AccountReadResult read = AccountFile::read(DataDir::filePath(u"ucty.dat"_s));
    if (!read.error.isEmpty()) {
        // What could be read is still used; the rest of the file stays as it is.
        err << "posterak-cli: ucty.dat: " << read.error << Qt::endl;
        request.accountFileDamaged = true;
    }
    for (const Account& candidate : read.accounts) {
        if (parser.isSet(account) ? candidate.name == parser.value(account) : candidate.active) {
            request.accounts.append(candidate);
        }
    }
    if (parser.isSet(account) && request.accounts.isEmpty()) {
        return u"účet %1 v ucty.dat není"_s.arg(parser.value(account));
    }
    if (perMessage && request.accounts.size() > 1) {
        return u"účtů s názvem %1 je víc; zprávy nelze přiřadit"_s.arg(parser.value(account));
    }
    return {};
}

int count(const Request& request, QTextStream& out)
{
    const auto results = runSessions(request.accounts, request.session, &MailboxSession::countFinished,
                                     [](MailboxSession& session, const Credentials& c) { session.count(c); });
    int exitCode = 0;
    for (qsizetype i = 0; i < results.size(); ++i) {
        const QString& name = request.accounts.at(i).name;
        if (results.at(i).ok()) {
            out << name << '\t' << results.at(i).value() << '\n';
        } else {
            out << errorLine(name, results.at(i).error()) << '\n';
            exitCode = 1;
        }
    }
    return exitCode;
}

QList<Result<QList<MessageSummary>>> listAll(const Request& request)
{
    return runSessions(request.accounts, request.session, &MailboxSession::listFinished,
                       [](MailboxSession& session, const Credentials& c) { session.list(c); });
}

int list(const Request& request, QTextStream& out)
{
    const auto results = listAll(request);
    int exitCode = 0;
    QJsonArray accounts;
    for (qsizetype i = 0; i < results.size(); ++i) {
        const QString& name = request.accounts.at(i).name;
        const auto& result = results.at(i);
        if (!result.ok()) {
            exitCode = 1;
            if (request.json) {
                accounts.append(QJsonObject{{u"account"_s, name}, {u"error"_s, sessionErrorText(result.error())}});
            } else {
                out << errorLine(name, result.error()) << '\n';
            }
            continue;
        }
        QJsonArray messages;
        for (const MessageSummary& message : result.value()) {
            if (request.json) {
                messages.append(QJsonObject{{u"number"_s, message.number},
                                            {u"uid"_s, message.uid},
                                            {u"from"_s, message.from},
                                            {u"subject"_s, message.subject},
                                            {u"date"_s, message.date},
                                            {u"size"_s, message.size}});
            } else {
                out << name << '\t' << message.number << '\t' << message.uid << '\t' << message.from << '\t'
                    << message.subject << '\n';
            }
        }
        if (request.json) {
            accounts.append(QJsonObject{{u"account"_s, name}, {u"messages"_s, messages}});
        }
    }
    if (request.json) {
        out << QString::fromUtf8(QJsonDocument(accounts).toJson(QJsonDocument::Indented));
    }
    return exitCode;
}

// The numbers the user gave, checked against a fresh list so each message is named by its unique id:
// a message that another client removed meanwhile is then reported instead of its neighbour being hit.
// Numbers not on the server are written out as failures here.
std::optional<QList<MessageRef>> resolve(const Request& request, QTextStream& out)
{
    const QString& name = request.accounts.first().name;
    const auto listed = listAll(request).first();
    if (!listed.ok()) {
        out << errorLine(name, listed.error()) << '\n';
        return std::nullopt;
    }
    QList<MessageRef> refs;
    for (const int number : request.numbers) {
        const auto found = std::find_if(listed.value().cbegin(), listed.value().cend(),
                                        [number](const MessageSummary& message) { return message.number == number; });
        if (found == listed.value().cend()) {
            out << name << '\t' << number << "\terror\t" << u"zpráva %1 na serveru není"_s.arg(number) << '\n';
        } else {
            refs.append({number, found->uid});
        }
    }
    return refs;
}

int deleteMessages(const Request& request, QTextStream& out)
{
    const std::optional<QList<MessageRef>> refs = resolve(request, out);
    if (!refs) {
        return 1;
    }
    int exitCode = refs->size() == request.numbers.size() ? 0 : 1;
    if (refs->isEmpty()) {
        return exitCode;
    }
    const QString& name = request.accounts.first().name;
    const auto result =
        runSessions(request.accounts, request.session, &MailboxSession::deleteFinished,
                    [&](MailboxSession& session, const Credentials& c) { session.deleteMessages(c, *refs); })
            .first();
    if (!result.ok()) {
        for (const MessageRef& ref : *refs) {
            out << name << '\t' << ref.number << "\terror\t" << sessionErrorText(result.error()) << '\n';
        }
        return 1;
    }
    for (const DeleteOutcome::Deleted& deleted : result.value().deleted) {
        out << name << '\t' << deleted.requested.number << "\tdeleted\n";
    }
    for (const DeleteOutcome::Failed& failed : result.value().failed) {
        out << name << '\t' << failed.requested.number << "\terror\t" << sessionErrorText(failed.error) << '\n';
        exitCode = 1;
    }
    return exitCode;
}

int header(const Request& request, QTextStream& out)
{
    const std::optional<QList<MessageRef>> refs = resolve(request, out);
    if (!refs || refs->isEmpty()) {
        return 1;
    }
    const auto result =
        runSessions(request.accounts, request.session, &MailboxSession::headerFinished,
                    [&](MailboxSession& session, const Credentials& c) { session.fetchHeader(c, refs->first()); })
            .first();
    if (!result.ok()) {
        out << request.accounts.first().name << '\t' << refs->first().number << "\terror\t"
            << sessionErrorText(result.error()) << '\n';
        return 1;
    }
    const HeaderInfo& info = result.value();
    out << "Od: " << info.from << '\n'
        << "Datum: " << info.date << '\n'
        << "Velikost: " << info.sizeKb << " kB\n"
        << "Předmět: " << info.subject << "\n\n";
    QString text = info.header;
    text.replace(u"\r\n"_s, u"\n"_s);
    out << text;
    if (!text.endsWith(u'\n')) {
        out << '\n';
    }
    return 0;
}

} // namespace

bool MailCommands::handles(const QString& command)
{
    return command == "count"_L1 || command == "list"_L1 || command == "delete"_L1 || command == "header"_L1;
}

QString MailCommands::help()
{
    return u"Příkazy pro poštu (aktivní účty z ucty.dat, nebo jen --account NÁZEV):\n"
           "  count [--account NÁZEV]            počet čekajících zpráv: název<TAB>počet\n"
           "  list [--account NÁZEV] [--json]    čekající zprávy: účet<TAB>číslo<TAB>uid<TAB>odesílatel<TAB>předmět\n"
           "  delete --account NÁZEV N...        smaže zprávy N... ze serveru: účet<TAB>N<TAB>deleted\n"
           "  header --account NÁZEV N           celá hlavička zprávy N\n"
           "Volby: --timeout MS (jinak poptimeout z config.cfg, jinak 10000), --ca-file SOUBOR (důvěřovat\n"
           "  i této certifikační autoritě vedle systémových).\n"
           "Účet, který selže, vypíše název<TAB>error<TAB>text; návratový kód je pak 1.\n"
           "Tvary serveru v účtu:\n"
           "  host, host:port          port 110; nabízí-li server STLS, spojení se zašifruje (certifikát\n"
           "                           se ověřuje; když šifrování selže, nepokračuje se bez něj)\n"
           "  pop3s://host[:port]      TLS od prvního bajtu, port 995\n"
           "  pop3://host[:port]       bez šifrování, bez STLS (heslo APOP, nabízí-li ho server)\n"_s;
}

int MailCommands::run(const QString& command, const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    Request request;
    bool helpAsked = false;
    const QString error = parse(command, arguments, request, helpAsked, err);
    if (helpAsked) {
        out << help();
        return 0;
    }
    if (!error.isEmpty()) {
        err << "posterak-cli " << command << ": " << error << "\n\n" << help();
        return 2;
    }
    int exitCode = 0;
    if (command == "count"_L1) {
        exitCode = count(request, out);
    } else if (command == "list"_L1) {
        exitCode = list(request, out);
    } else if (command == "delete"_L1) {
        exitCode = deleteMessages(request, out);
    } else {
        exitCode = header(request, out);
    }
    out.flush();
    return request.accountFileDamaged ? std::max(exitCode, 1) : exitCode;
}

} // namespace posterak::cli
