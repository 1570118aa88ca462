// The mailbox operations without a socket: from the login's +OK on, the exact lines the client sends, the
// server's replies, and the result each operation makes of them.
#include "Pop3Transcript.h"
#include "base/pop3/CountOperation.h"
#include "base/pop3/DeleteOperation.h"
#include "base/pop3/HeaderOperation.h"
#include "base/pop3/ListOperation.h"
#include "base/pop3/ScanOperation.h"
#include "base/pop3/SessionError.h"

#include <QTest>

using namespace posterak::pop3;
using namespace posterak::testing;
using namespace Qt::StringLiterals;
using Kind = Pop3Command::Kind;

namespace {

// The test's own steps: the session ends for a reason outside the operation.
constexpr int CONNECTION_LOST = 1;
// Any event value other than ABORTED counts as a lost connection. In run, ABORTED becomes an
// Aborted error and everything else becomes a Protocol error with Fault::Closed.
constexpr int ABORTED = 2;

// Stands in the transcript where a server reply would come. Instead of bytes, it hands
// CONNECTION_LOST to the driver's event callback.
TranscriptStep connectionLost()
{
    return event(CONNECTION_LOST);
}

// Same as connectionLost, but the operation is ended as aborted. The rows show that this throws
// away even a result that was already complete, such as a count after STAT's reply.
TranscriptStep aborted()
{
    return event(ABORTED);
}

// The login every operation starts from, on a server that lists PIPELINING or not.
Transcript login(bool pipelining)
{
    // Each command step comes before the client line it must produce. The two CAPA replies differ
    // only in the PIPELINING line, and that line is what lets later rows batch commands into one
    // write. The last +OK is the point from which run hands control to the operation.
    return {server("+OK ready\r\n"),
            command(Kind::Capa),
            client("CAPA\r\n"),
            server(pipelining ? "+OK\r\nUSER\r\nUIDL\r\nTOP\r\nPIPELINING\r\n.\r\n"
                              : "+OK\r\nUSER\r\nUIDL\r\nTOP\r\n.\r\n"),
            command(Kind::User, "joe"),
            client("USER joe\r\n"),
            server("+OK\r\n"),
            command(Kind::Pass, "secret"),
            client("PASS secret\r\n"),
            server("+OK logged in\r\n")};
}

// Drives the operation as MailboxSession does once the login is answered: its opening goes to the core at
// once, every reply is handed to it, and its next commands go to the core while the core has room for them.
// Returns the first step that did not go as the transcript says.
QString run(MailboxOperation& operation, bool pipelining, const Transcript& transcript, Feeding feeding)
{
    // A fresh core for each call, so every feeding starts with no leftover bytes or queued
    // commands from the one before.
    Pop3Protocol protocol;
    // The login is always fed whole, whatever feeding is under test; only the operation's part of
    // the transcript varies by feeding. The prefix tells a login mismatch apart from an operation
    // mismatch.
    const QString loginFailure = play(protocol, login(pipelining), Feeding::Whole);
    if (!loginFailure.isEmpty()) {
        return u"login: "_s + loginFailure;
    }
    // The opening is queued on the core before loggedIn is called, in the order the operation
    // returns it. Every transcript here starts with STAT, so the first client line checks this
    // opening. Any Misuse other than None ends the run with a message.
    for (const Pop3Command& opening : operation.opening()) {
        if (protocol.send(opening) != Pop3Protocol::Misuse::None) {
            return u"the core refused the opening"_s;
        }
    }
    // Called only once the opening is queued, so the operation's next commands can only follow it
    // on the wire.
    operation.loggedIn();
    // Asks for commands only while the operation is unfinished and the core reports room. An empty
    // optional means the operation must see a reply first, and the loop stops. So whether several
    // commands share one write depends on the core alone, as in the PIPELINING rows.
    const auto pump = [&] {
        while (!operation.finished() && protocol.wantsCommands()) {
            const std::optional<Pop3Command> next = operation.nextCommand();
            if (!next) {
                return;
            }
            // QCOMPARE on failure records the failure and returns from this lambda only. The run
            // goes on, and the test still fails through QTest's own state.
            QCOMPARE(protocol.send(*next), Pop3Protocol::Misuse::None);
        }
    };
    // This pump runs before any reply. It is what lets a pipelined operation put commands right
    // after its opening, e.g. "STAT, UIDL 2, UIDL 3" in one write in the deletion rows, or STAT
    // and QUIT together for the count.
    pump();
    TranscriptDriver driver;
    // Replies that arrive after the operation has finished are dropped. After each handled reply,
    // pump sends whatever that reply made possible, e.g. DELE lines once the UIDL checks are
    // answered.
    driver.reply = [&](const Pop3Reply& reply) {
        if (!operation.finished()) {
            operation.handle(reply);
            pump();
        }
    };
    // The operation is ended from outside rather than by a reply. Which error it gets decides
    // whether a finished result survives: a lost connection keeps a count already read, while an
    // abort does not.
    driver.event = [&](int which) {
        operation.end(which == ABORTED ? sessionError(ErrorCode::Aborted)
                                       : sessionError(ErrorCode::Protocol, Fault::Closed));
    };
    // play checks each client line against what the core wrote and feeds the server lines in the
    // given feeding. An empty string means every step matched.
    const QString failure = play(protocol, transcript, feeding, driver);
    // A transcript that matched but left the operation unfinished still fails. Every row must
    // therefore carry its operation to the end, through QUIT's reply, a fatal reply or an event,
    // under every feeding.
    if (failure.isEmpty() && !operation.finished()) {
        return u"the transcript ended before the operation did (%1)"_s.arg(feedingName(feeding));
    }
    return failure;
}

// The server's text is appended only when there is some. For example, "STAT refused" gives the
// error text, then " | server: not now".
QString describe(const Error& error)
{
    return error.serverText.isEmpty() ? u"error: "_s + error.text
                                      : u"error: %1 | server: %2"_s.arg(error.text, error.serverText);
}

// One line: the number, or the described error.
QStringList describe(const Result<int>& result)
{
    return {result.ok() ? QString::number(result.value()) : describe(result.error())};
}

// The first line always holds STAT's count and size. With no message list, a second line says
// whether the server refused the listing or it was not needed ("unlisted"). An empty list adds
// nothing, as in the empty-mailbox row.
QStringList describe(const Result<MailboxScan>& result)
{
    if (!result.ok()) {
        return {describe(result.error())};
    }
    const MailboxScan& scan = result.value();
    QStringList lines{u"count %1, size %2"_s.arg(scan.count).arg(scan.size)};
    if (!scan.messages) {
        lines.append(scan.listingRefused ? u"listing refused"_s : u"unlisted"_s);
        return lines;
    }
    for (const MessageSummary& message : *scan.messages) {
        lines.append(u"%1 %2 %3"_s.arg(message.number).arg(message.uid).arg(message.size));
    }
    return lines;
}

// Each message becomes "number uid size", then either its header fields or "no header read". A
// field can be empty: a TOP reply with only a Subject gives " |  | third | ".
QStringList describe(const Result<QList<MessageSummary>>& result)
{
    if (!result.ok()) {
        return {describe(result.error())};
    }
    QStringList lines;
    for (const MessageSummary& message : result.value()) {
        QString line = u"%1 %2 %3"_s.arg(message.number).arg(message.uid).arg(message.size);
        line += message.headerRead ? u" | %1 | %2 | %3"_s.arg(message.from, message.subject, message.date)
                                   : u" | no header read"_s;
        lines.append(line);
    }
    return lines;
}

// All deletions are printed before all failures, whatever order was requested. In "uid vanished",
// 2 and 3 were asked for, yet "deleted 3 as 2" comes first. The second number is the server's
// number at deletion time, which can differ from the requested one.
QStringList describe(const Result<DeleteOutcome>& result)
{
    if (!result.ok()) {
        return {describe(result.error())};
    }
    QStringList lines;
    for (const DeleteOutcome::Deleted& deleted : result.value().deleted) {
        lines.append(u"deleted %1 as %2"_s.arg(deleted.requested.number).arg(deleted.serverNumber));
    }
    for (const DeleteOutcome::Failed& failed : result.value().failed) {
        lines.append(u"not deleted %1, %2"_s.arg(failed.requested.number).arg(describe(failed.error)));
    }
    return lines;
}

// Five lines, in a fixed order that the found helper in header_data repeats.
QStringList describe(const Result<HeaderInfo>& result)
{
    if (!result.ok()) {
        return {describe(result.error())};
    }
    const HeaderInfo& info = result.value();
    return {u"from: "_s + info.from, u"date: "_s + info.date, u"size: %1 kB"_s.arg(info.sizeKb),
            u"subject: "_s + info.subject, u"header: "_s + info.header};
}

// Builds a reply to "TOP n 0": status, From, Subject, a fixed Date, then the blank line that ends
// the header and the closing dot line. Its Date text must match DATE, because expected rows append
// DATE.
QByteArray topReply(const QByteArray& from, const QByteArray& subject)
{
    return "+OK\r\nFrom: " + from + "\r\nSubject: " + subject + "\r\nDate: Mon, 1 Jan 2024 10:00:00 +0100\r\n\r\n.\r\n";
}

// Must equal the Date line in topReply byte for byte. Rows expecting a parsed date append it.
const QString DATE = u"Mon, 1 Jan 2024 10:00:00 +0100"_s;
// The error line for a message that cannot be found or handled. Rows where the server gave text
// append " | server: ..." to it, as in "DELE refused" and "TOP refused".
const QString NO_SUCH_MESSAGE = u"error: Zpráva už na serveru není"_s;

} // namespace

// Lets addColumn and QFETCH carry these types as row data.
Q_DECLARE_METATYPE(MessageRef)
Q_DECLARE_METATYPE(std::optional<MailboxStamp>)

class TestMailboxOperations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs each *_data function first to build rows, then calls the matching test once per
    // row. Each test here repeats the row under every feeding.
    void count_data();
    void count();
    void scan_data();
    void scan();
    void list_data();
    void list();
    void deletion_data();
    void deletion();
    void header_data();
    void header();
};

// Rows give whether the server lists PIPELINING, the operation's part of the transcript, and the
// expected described result.
void TestMailboxOperations::count_data()
{
    QTest::addColumn<bool>("pipelining");
    QTest::addColumn<Transcript>("transcript");
    QTest::addColumn<QStringList>("result");

    // Without PIPELINING, STAT and QUIT go in separate writes, and QUIT waits for STAT's reply.
    QTest::newRow("three messages") << false
                                    << Transcript{client("STAT\r\n"), server("+OK 3 4500\r\n"), client("QUIT\r\n"),
                                                  server("+OK bye\r\n")}
                                    << QStringList{u"3"_s};
    QTest::newRow("empty mailbox") << false
                                   << Transcript{client("STAT\r\n"), server("+OK 0 0\r\n"), client("QUIT\r\n"),
                                                 server("+OK\r\n")}
                                   << QStringList{u"0"_s};
    // The count needs nothing from STAT's reply to choose its next command, so QUIT goes in the
    // same write as STAT.
    QTest::newRow("PIPELINING: STAT and QUIT in one write")
        << true << Transcript{client("STAT\r\nQUIT\r\n"), server("+OK 3 4500\r\n+OK bye\r\n")} << QStringList{u"3"_s};
    QTest::newRow("STAT refused") << false << Transcript{client("STAT\r\n"), server("-ERR not now\r\n")}
                                  << QStringList{u"error: Chyba protokolu POP3: server neřekl počet zpráv | server: "
                                                 u"not now"_s};
    // 2147483648 is one more than the largest 32-bit int. The count is rejected with the number
    // quoted, and the operation ends without sending QUIT.
    QTest::newRow("STAT claims 2^31 messages")
        << false << Transcript{client("STAT\r\n"), server("+OK 2147483648 1\r\n")}
        << QStringList{u"error: Chyba protokolu POP3: server hlásí nepřijatelný počet zpráv (2147483648)"_s};
    // Nothing on the server changes without QUIT's reply: a count complete before it stands.
    QTest::newRow("connection lost after STAT's reply: the count stands")
        << false << Transcript{client("STAT\r\n"), server("+OK 5 50\r\n"), client("QUIT\r\n"), connectionLost()}
        << QStringList{u"5"_s};
    // No count was read, so the lost connection becomes the operation's error.
    QTest::newRow("connection lost before STAT's reply")
        << false << Transcript{client("STAT\r\n"), connectionLost()}
        << QStringList{u"error: Chyba protokolu POP3: server nečekaně ukončil spojení"_s};
    // Unlike the lost connection two rows up, an abort after a complete STAT reply leaves only the
    // error.
    QTest::newRow("aborted after STAT's reply: no count")
        << false << Transcript{client("STAT\r\n"), server("+OK 5 50\r\n"), client("QUIT\r\n"), aborted()}
        << QStringList{u"error: Spojení bylo ukončeno"_s};
}

void TestMailboxOperations::count()
{
    QFETCH(bool, pipelining);
    QFETCH(Transcript, transcript);
    QFETCH(QStringList, result);

    // A fresh operation for each feeding, since an operation is finished after one run and holds
    // its result.
    for (const Feeding feeding : EVERY_FEEDING) {
        CountOperation operation;
        const QString failure = run(operation, pipelining, transcript, feeding);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(describe(operation.result()), result);
    }
}

void TestMailboxOperations::scan_data()
{
    // Empty means there was no earlier check, so the mailbox is always listed.
    QTest::addColumn<std::optional<MailboxStamp>>("last"); // what STAT said at the last check
    QTest::addColumn<bool>("pipelining");
    QTest::addColumn<Transcript>("transcript");
    QTest::addColumn<QStringList>("result");

    // The sequential shape of a full listing: STAT, then a full UIDL with ids a and b, then LIST
    // with the given size lines, then QUIT, each waiting for the reply before it.
    const auto listing = [](const QByteArray& stat, const QByteArray& sizes) {
        return Transcript{client("STAT\r\n"), server("+OK " + stat + "\r\n"),
                          client("UIDL\r\n"), server("+OK\r\n1 a\r\n2 b\r\n.\r\n"),
                          client("LIST\r\n"), server("+OK\r\n" + sizes + ".\r\n"),
                          client("QUIT\r\n"), server("+OK\r\n")};
    };
    QTest::newRow("first check: unique ids and sizes")
        << std::optional<MailboxStamp>() << false << listing("2 300", "1 100\r\n2 200\r\n")
        << QStringList{u"count 2, size 300"_s, u"1 a 100"_s, u"2 b 200"_s};
    // STAT still goes alone, because its reply decides whether to list at all. UIDL, LIST and QUIT
    // then go together.
    QTest::newRow("first check, PIPELINING: UIDL, LIST and QUIT in one write")
        << std::optional<MailboxStamp>() << true
        << Transcript{client("STAT\r\n"), server("+OK 2 300\r\n"), client("UIDL\r\nLIST\r\nQUIT\r\n"),
                      server("+OK\r\n1 a\r\n2 b\r\n.\r\n+OK\r\n1 100\r\n2 200\r\n.\r\n+OK\r\n")}
        << QStringList{u"count 2, size 300"_s, u"1 a 100"_s, u"2 b 200"_s};
    // Count and size both equal the stamp, 2 and 300, so no UIDL or LIST is sent and the result
    // carries no message list.
    QTest::newRow("unchanged: one STAT, nothing more")
        << std::optional<MailboxStamp>(MailboxStamp{2, 300}) << false
        << Transcript{client("STAT\r\n"), server("+OK 2 300\r\n"), client("QUIT\r\n"), server("+OK\r\n")}
        << QStringList{u"count 2, size 300"_s, u"unlisted"_s};
    // Only the size differs, 350 against 300, and that alone is enough to list again.
    QTest::newRow("same count, another size: listed")
        << std::optional<MailboxStamp>(MailboxStamp{2, 300}) << false << listing("2 350", "1 100\r\n2 250\r\n")
        << QStringList{u"count 2, size 350"_s, u"1 a 100"_s, u"2 b 250"_s};
    QTest::newRow("another count: listed")
        << std::optional<MailboxStamp>(MailboxStamp{1, 100}) << false << listing("2 300", "1 100\r\n2 200\r\n")
        << QStringList{u"count 2, size 300"_s, u"1 a 100"_s, u"2 b 200"_s};
    // A count of 0 sends no UIDL or LIST, even though the stamp differs. The list is present but
    // empty, so only the count line prints.
    QTest::newRow("empty mailbox: nothing to list")
        << std::optional<MailboxStamp>(MailboxStamp{2, 300}) << false
        << Transcript{client("STAT\r\n"), server("+OK 0 0\r\n"), client("QUIT\r\n"), server("+OK\r\n")}
        << QStringList{u"count 0, size 0"_s};
    // When UIDL is refused, LIST is still sent and answered. The result still has no messages and
    // is marked as refused.
    QTest::newRow("no UIDL: the count alone")
        << std::optional<MailboxStamp>() << false
        << Transcript{client("STAT\r\n"), server("+OK 2 300\r\n"),
                      client("UIDL\r\n"), server("-ERR no such command\r\n"),
                      client("LIST\r\n"), server("+OK\r\n1 100\r\n2 200\r\n.\r\n"),
                      client("QUIT\r\n"), server("+OK\r\n")}
        << QStringList{u"count 2, size 300"_s, u"listing refused"_s};
    // STAT's count stands when the listing is refused.
    QTest::newRow("LIST refused: the count alone")
        << std::optional<MailboxStamp>(MailboxStamp{1, 100}) << false
        << Transcript{client("STAT\r\n"), server("+OK 2 300\r\n"),
                      client("UIDL\r\n"), server("+OK\r\n1 a\r\n2 b\r\n.\r\n"),
                      client("LIST\r\n"), server("-ERR not today\r\n"),
                      client("QUIT\r\n"), server("+OK\r\n")}
        << QStringList{u"count 2, size 300"_s, u"listing refused"_s};
}

// The stamp is given to the operation's constructor; everything else follows the same shape as
// count.
void TestMailboxOperations::scan()
{
    QFETCH(std::optional<MailboxStamp>, last);
    QFETCH(bool, pipelining);
    QFETCH(Transcript, transcript);
    QFETCH(QStringList, result);

    for (const Feeding feeding : EVERY_FEEDING) {
        ScanOperation operation(last);
        const QString failure = run(operation, pipelining, transcript, feeding);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(describe(operation.result()), result);
    }
}

void TestMailboxOperations::list_data()
{
    // Maps a unique id to the size the caller holds a header for. A message matching both is not
    // asked for with TOP.
    QTest::addColumn<KnownSizes>("known");
    QTest::addColumn<bool>("pipelining");
    QTest::addColumn<Transcript>("transcript");
    QTest::addColumn<QStringList>("result");

    // The shared start for rows that list three messages: ids uid-a, uid-b, uid-c with sizes 1000,
    // 2000 and 3000. Rows append their TOP steps and QUIT.
    const Transcript threeListed{client("STAT\r\n"), server("+OK 3 6000\r\n"),
                                 client("UIDL\r\n"), server("+OK\r\n1 uid-a\r\n2 uid-b\r\n3 uid-c\r\n.\r\n"),
                                 client("LIST\r\n"), server("+OK\r\n1 1000\r\n2 2000\r\n3 3000\r\n.\r\n")};
    // A header the server will not give leaves the message listed, without sender and subject.
    QTest::newRow("every header asked for, one refused")
        << KnownSizes() << false
        << threeListed +
               Transcript{client("TOP 1 0\r\n"), server(topReply("Jan <jan@example.cz>", "=?UTF-8?B?UMWZZWRtxJt0?=")),
                          client("TOP 2 0\r\n"), server("-ERR cannot read\r\n"),
                          client("TOP 3 0\r\n"), server("+OK\r\nSubject: third\r\n\r\n.\r\n"),
                          client("QUIT\r\n"),    server("+OK\r\n")}
        << QStringList{u"1 uid-a 1000 | Jan <jan@example.cz> | Předmět | "_s + DATE, u"2 uid-b 2000 | no header read"_s,
                       u"3 uid-c 3000 |  | third | "_s};
    // Headers the caller holds (same unique id, same size) are not asked for; one whose size changed is. With
    // PIPELINING nothing waits for a reply but what must: QUIT still comes after the TOP commands.
    QTest::newRow("PIPELINING, headers known: only the others asked for")
        << KnownSizes{{u"uid-a"_s, 1000}, {u"uid-b"_s, 1999}, {u"uid-gone"_s, 5}} << true
        << Transcript{client("STAT\r\nUIDL\r\nLIST\r\n"),
                      server("+OK 3 6000\r\n+OK\r\n1 uid-a\r\n2 uid-b\r\n3 uid-c\r\n.\r\n"
                             "+OK\r\n1 1000\r\n2 2000\r\n3 3000\r\n.\r\n"),
                      client("TOP 2 0\r\nTOP 3 0\r\nQUIT\r\n"),
                      server(topReply("Jan <jan@example.cz>", "druhá") + topReply("Eva <eva@example.cz>", "třetí") +
                             "+OK\r\n")}
        << QStringList{u"1 uid-a 1000 | no header read"_s, u"2 uid-b 2000 | Jan <jan@example.cz> | druhá | "_s + DATE,
                       u"3 uid-c 3000 | Eva <eva@example.cz> | třetí | "_s + DATE};
    // Every id and size matches, so LIST is followed directly by QUIT. In the row before, uid-b's
    // known 1999 does not match the listed 2000, so TOP 2 is sent there.
    QTest::newRow("every header known: no TOP")
        << KnownSizes{{u"uid-a"_s, 1000}, {u"uid-b"_s, 2000}, {u"uid-c"_s, 3000}} << false
        << threeListed + Transcript{client("QUIT\r\n"), server("+OK\r\n")}
        << QStringList{u"1 uid-a 1000 | no header read"_s, u"2 uid-b 2000 | no header read"_s,
                       u"3 uid-c 3000 | no header read"_s};
    // Unlike the scan, the list still sends UIDL and LIST for an empty mailbox. Both answer with
    // only the closing dot, and the result is an empty list.
    QTest::newRow("empty mailbox") << KnownSizes() << false
                                   << Transcript{client("STAT\r\n"),     server("+OK 0 0\r\n"), client("UIDL\r\n"),
                                                 server("+OK\r\n.\r\n"), client("LIST\r\n"),    server("+OK\r\n.\r\n"),
                                                 client("QUIT\r\n"),     server("+OK\r\n")}
                                   << QStringList();
    // With UIDL refused, the unique id prints as empty ("1  1000"). The known entry for uid-a then
    // cannot match, so TOP 1 is sent anyway.
    QTest::newRow("no UIDL: listed without unique ids")
        << KnownSizes{{u"uid-a"_s, 1000}} << false
        << Transcript{client("STAT\r\n"),    server("+OK 1 1000\r\n"),
                      client("UIDL\r\n"),    server("-ERR no such command\r\n"),
                      client("LIST\r\n"),    server("+OK\r\n1 1000\r\n.\r\n"),
                      client("TOP 1 0\r\n"), server(topReply("Jan <jan@example.cz>", "první")),
                      client("QUIT\r\n"),    server("+OK\r\n")}
        << QStringList{u"1  1000 | Jan <jan@example.cz> | první | "_s + DATE};
    // Both messages claim "same". Neither gets the id, so the known entry {same, 100} matches
    // neither, and both headers are fetched.
    QTest::newRow("a unique id given twice goes to neither message")
        << KnownSizes{{u"same"_s, 100}} << false
        << Transcript{client("STAT\r\n"),    server("+OK 2 200\r\n"),
                      client("UIDL\r\n"),    server("+OK\r\n1 same\r\n2 same\r\n.\r\n"),
                      client("LIST\r\n"),    server("+OK\r\n1 100\r\n2 100\r\n.\r\n"),
                      client("TOP 1 0\r\n"), server(topReply("Jan <jan@example.cz>", "a")),
                      client("TOP 2 0\r\n"), server(topReply("Eva <eva@example.cz>", "b")),
                      client("QUIT\r\n"),    server("+OK\r\n")}
        << QStringList{u"1  100 | Jan <jan@example.cz> | a | "_s + DATE,
                       u"2  100 | Eva <eva@example.cz> | b | "_s + DATE};

    // One poison message (a header of megabytes, a unique id with control bytes, listing lines that make no
    // sense) is listed with what could be read; every other message is listed as usual. The unique id is the
    // server's bytes, to compare.
    const QByteArray megabyte(1024 * 1024, 's');
    // In UIDL, the id with escape and bell bytes is kept as sent. The line that is no listing and
    // "9 beyond" (9 is past STAT's count of 3) are dropped. In LIST, the bare "2" leaves 1048700
    // in place. The megabyte subject comes out as 4000 characters plus an ellipsis, and "Date: x"
    // leaves the date empty.
    QTest::newRow("poison message")
        << KnownSizes() << false
        << Transcript{client("STAT\r\n"),
                      server("+OK 3 2000000\r\n"),
                      client("UIDL\r\n"),
                      server("+OK\r\n1 a\r\n2 \x1b[31mx\x07\r\nnot a listing line\r\n9 beyond\r\n3 c\r\n.\r\n"),
                      client("LIST\r\n"),
                      server("+OK\r\n1 100\r\n2 1048700\r\n2\r\n3 300\r\n.\r\n"),
                      client("TOP 1 0\r\n"),
                      server(topReply("Jan <jan@example.cz>", "first")),
                      client("TOP 2 0\r\n"),
                      server("+OK\r\nFrom: Eva <eva@example.cz>\r\nSubject: " + megabyte + "\r\nDate: x\r\n\r\n.\r\n"),
                      client("TOP 3 0\r\n"),
                      server(topReply("Petr <petr@example.cz>", "third")),
                      client("QUIT\r\n"),
                      server("+OK\r\n")}
        << QStringList{u"1 a 100 | Jan <jan@example.cz> | first | "_s + DATE,
                       u"2 \x1b[31mx\x07 1048700 | Eva <eva@example.cz> | "_s + QString(4000, u's') + u"… | "_s,
                       u"3 c 300 | Petr <petr@example.cz> | third | "_s + DATE};

    // The same overflowing count ends the list at STAT, before UIDL.
    QTest::newRow("STAT claims 2^31 messages")
        << KnownSizes() << false << Transcript{client("STAT\r\n"), server("+OK 2147483648 1\r\n")}
        << QStringList{u"error: Chyba protokolu POP3: server hlásí nepřijatelný počet zpráv (2147483648)"_s};
    // Here a refused LIST fails the whole operation without QUIT, unlike the scan, where a refused
    // listing keeps STAT's count.
    QTest::newRow("LIST refused") << KnownSizes() << false
                                  << Transcript{client("STAT\r\n"), server("+OK 1 100\r\n"),
                                                client("UIDL\r\n"), server("+OK\r\n1 a\r\n.\r\n"),
                                                client("LIST\r\n"), server("-ERR not today\r\n")}
                                  << QStringList{
                                         u"error: Chyba protokolu POP3: server odmítl LIST | server: not today"_s};
    // The listing was complete before QUIT, and the server changes nothing without QUIT's reply,
    // so the lost connection does not touch the result.
    QTest::newRow("connection lost after the last header: the listing stands")
        << KnownSizes() << false << Transcript{client("STAT\r\n"),    server("+OK 1 100\r\n"),
                                               client("UIDL\r\n"),    server("+OK\r\n1 a\r\n.\r\n"),
                                               client("LIST\r\n"),    server("+OK\r\n1 100\r\n.\r\n"),
                                               client("TOP 1 0\r\n"), server(topReply("Jan <jan@example.cz>", "první")),
                                               client("QUIT\r\n"),    connectionLost()}
        << QStringList{u"1 a 100 | Jan <jan@example.cz> | první | "_s + DATE};
    // An abort while a TOP reply is outstanding leaves only the error, not a partial listing.
    QTest::newRow("aborted before the last header")
        << KnownSizes() << false << Transcript{client("STAT\r\n"),    server("+OK 1 100\r\n"),
                                               client("UIDL\r\n"),    server("+OK\r\n1 a\r\n.\r\n"),
                                               client("LIST\r\n"),    server("+OK\r\n1 100\r\n.\r\n"),
                                               client("TOP 1 0\r\n"), aborted()}
        << QStringList{u"error: Spojení bylo ukončeno"_s};
}

// KnownSizes goes to the constructor; the rest matches the other tests.
void TestMailboxOperations::list()
{
    QFETCH(KnownSizes, known);
    QFETCH(bool, pipelining);
    QFETCH(Transcript, transcript);
    QFETCH(QStringList, result);

    for (const Feeding feeding : EVERY_FEEDING) {
        ListOperation operation(known);
        const QString failure = run(operation, pipelining, transcript, feeding);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(describe(operation.result()), result);
    }
}

void TestMailboxOperations::deletion_data()
{
    // Each entry is a message number and the unique id it had when listed. An empty id means the
    // number is taken as it stands.
    QTest::addColumn<QList<MessageRef>>("requested");
    QTest::addColumn<bool>("pipelining");
    QTest::addColumn<Transcript>("transcript");
    QTest::addColumn<QStringList>("result");

    // Each message is checked by UIDL n; only where one has moved is the whole listing asked for.
    QTest::newRow("checked by uid") << QList<MessageRef>{{2, u"b"_s}, {3, u"c"_s}} << false
                                    << Transcript{client("STAT\r\n"),    server("+OK 3 30\r\n"), client("UIDL 2\r\n"),
                                                  server("+OK 2 b\r\n"), client("UIDL 3\r\n"),   server("+OK 3 c\r\n"),
                                                  client("DELE 2\r\n"),  server("+OK\r\n"),      client("DELE 3\r\n"),
                                                  server("+OK\r\n"),     client("QUIT\r\n"),     server("+OK\r\n")}
                                    << QStringList{u"deleted 2 as 2"_s, u"deleted 3 as 3"_s};
    // STAT and both checks in one round trip, the deletions and QUIT in the next.
    QTest::newRow("checked by uid, PIPELINING")
        << QList<MessageRef>{{2, u"b"_s}, {3, u"c"_s}} << true
        << Transcript{client("STAT\r\nUIDL 2\r\nUIDL 3\r\n"), server("+OK 3 30\r\n+OK 2 b\r\n+OK 3 c\r\n"),
                      client("DELE 2\r\nDELE 3\r\nQUIT\r\n"), server("+OK\r\n+OK\r\n+OK\r\n")}
        << QStringList{u"deleted 2 as 2"_s, u"deleted 3 as 3"_s};
    // Message a went away meanwhile: b is now number 1, and number 2 is c, which must survive.
    QTest::newRow("uid moved") << QList<MessageRef>{{2, u"b"_s}} << false
                               << Transcript{client("STAT\r\n"),   server("+OK 2 20\r\n"),
                                             client("UIDL 2\r\n"), server("+OK 2 c\r\n"),
                                             client("UIDL\r\n"),   server("+OK\r\n1 b\r\n2 c\r\n.\r\n"),
                                             client("DELE 1\r\n"), server("+OK\r\n"),
                                             client("QUIT\r\n"),   server("+OK\r\n")}
                               << QStringList{u"deleted 2 as 1"_s};
    // STAT now says 2. UIDL 2 answers c and UIDL 3 is refused, so one full UIDL settles both. b is
    // gone and gets NO_SUCH_MESSAGE, while c is found at 2 and deleted as DELE 2.
    QTest::newRow("uid vanished") << QList<MessageRef>{{2, u"b"_s}, {3, u"c"_s}} << false
                                  << Transcript{client("STAT\r\n"),   server("+OK 2 20\r\n"),
                                                client("UIDL 2\r\n"), server("+OK 2 c\r\n"),
                                                client("UIDL 3\r\n"), server("-ERR no such message\r\n"),
                                                client("UIDL\r\n"),   server("+OK\r\n1 a\r\n2 c\r\n.\r\n"),
                                                client("DELE 2\r\n"), server("+OK\r\n"),
                                                client("QUIT\r\n"),   server("+OK\r\n")}
                                  << QStringList{u"deleted 3 as 2"_s, u"not deleted 2, "_s + NO_SUCH_MESSAGE};
    // Without an id there is nothing to check. A number within STAT's count (1 of 1) is deleted
    // directly, with no UIDL.
    QTest::newRow("no uid, number in range")
        << QList<MessageRef>{{1, {}}} << false
        << Transcript{client("STAT\r\n"), server("+OK 1 10\r\n"), client("DELE 1\r\n"),
                      server("+OK\r\n"),  client("QUIT\r\n"),     server("+OK\r\n")}
        << QStringList{u"deleted 1 as 1"_s};
    // 4 is past STAT's count of 3, so no DELE is sent. QUIT still closes the session.
    QTest::newRow("no uid, number beyond the mailbox")
        << QList<MessageRef>{{4, {}}} << false
        << Transcript{client("STAT\r\n"), server("+OK 3 30\r\n"), client("QUIT\r\n"), server("+OK\r\n")}
        << QStringList{u"not deleted 4, "_s + NO_SUCH_MESSAGE};
    // Only one DELE 1 is sent. The repeated request is reported as not found, after the deletion.
    QTest::newRow("the same message asked for twice: deleted once")
        << QList<MessageRef>{{1, {}}, {1, {}}} << false
        << Transcript{client("STAT\r\n"), server("+OK 1 10\r\n"), client("DELE 1\r\n"),
                      server("+OK\r\n"),  client("QUIT\r\n"),     server("+OK\r\n")}
        << QStringList{u"deleted 1 as 1"_s, u"not deleted 1, "_s + NO_SUCH_MESSAGE};
    // A refused DELE fails that message only, with the server's text attached. QUIT is still sent.
    QTest::newRow("DELE refused") << QList<MessageRef>{{1, u"a"_s}} << false
                                  << Transcript{client("STAT\r\n"),   server("+OK 3 30\r\n"),
                                                client("UIDL 1\r\n"), server("+OK 1 a\r\n"),
                                                client("DELE 1\r\n"), server("-ERR message 1 already deleted\r\n"),
                                                client("QUIT\r\n"),   server("+OK\r\n")}
                                  << QStringList{u"not deleted 1, "_s + NO_SUCH_MESSAGE +
                                                 u" | server: message 1 already deleted"_s};
    // RFC 1939 section 6: -ERR to QUIT means some deletions were not done, and which is unknown.
    QTest::newRow("QUIT answered -ERR")
        << QList<MessageRef>{{1, u"a"_s}} << false
        << Transcript{client("STAT\r\n"),   server("+OK 3 30\r\n"),
                      client("UIDL 1\r\n"), server("+OK 1 a\r\n"),
                      client("DELE 1\r\n"), server("+OK\r\n"),
                      client("QUIT\r\n"),   server("-ERR some messages not removed\r\n")}
        << QStringList{u"not deleted 1, error: Chyba protokolu POP3: server smazání nepotvrdil | server: some "
                       u"messages not removed"_s};
    // UIDL 1 and the full UIDL are both refused, so the message cannot be verified and no DELE is
    // sent. The expected line carries no server text.
    QTest::newRow("server without UIDL cannot check a uid")
        << QList<MessageRef>{{1, u"a"_s}} << false
        << Transcript{client("STAT\r\n"), server("+OK 3 30\r\n"),     client("UIDL 1\r\n"), server("-ERR unknown\r\n"),
                      client("UIDL\r\n"), server("-ERR unknown\r\n"), client("QUIT\r\n"),   server("+OK\r\n")}
        << QStringList{u"not deleted 1, error: Chyba protokolu POP3: server neumí UIDL, zprávu nelze ověřit"_s};
    // A message counts as deleted only once QUIT is answered +OK.
    QTest::newRow("connection lost before QUIT's reply: nothing deleted")
        << QList<MessageRef>{{1, u"a"_s}, {2, u"b"_s}} << true
        << Transcript{client("STAT\r\nUIDL 1\r\nUIDL 2\r\n"), server("+OK 3 30\r\n+OK 1 a\r\n+OK 2 b\r\n"),
                      client("DELE 1\r\nDELE 2\r\nQUIT\r\n"), server("+OK\r\n+OK\r\n"), connectionLost()}
        << QStringList{u"not deleted 1, error: Chyba protokolu POP3: server nečekaně ukončil spojení"_s,
                       u"not deleted 2, error: Chyba protokolu POP3: server nečekaně ukončil spojení"_s};
    // An abort before DELE's reply turns the whole result into one error, rather than one failure
    // per message.
    QTest::newRow("aborted: the whole deletion an error")
        << QList<MessageRef>{{1, u"a"_s}} << false
        << Transcript{client("STAT\r\n"),    server("+OK 3 30\r\n"), client("UIDL 1\r\n"),
                      server("+OK 1 a\r\n"), client("DELE 1\r\n"),   aborted()}
        << QStringList{u"error: Spojení bylo ukončeno"_s};
    // Without STAT's count nothing can be checked, so the operation fails whole and sends no UIDL,
    // DELE or QUIT.
    QTest::newRow("STAT refused") << QList<MessageRef>{{1, u"a"_s}} << false
                                  << Transcript{client("STAT\r\n"), server("-ERR not now\r\n")}
                                  << QStringList{u"error: Chyba protokolu POP3: server neřekl počet zpráv | server: "
                                                 u"not now"_s};
}

// The requested list is given to the constructor; run and compare as in the other tests.
void TestMailboxOperations::deletion()
{
    QFETCH(QList<MessageRef>, requested);
    QFETCH(bool, pipelining);
    QFETCH(Transcript, transcript);
    QFETCH(QStringList, result);

    for (const Feeding feeding : EVERY_FEEDING) {
        DeleteOperation operation(requested);
        const QString failure = run(operation, pipelining, transcript, feeding);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(describe(operation.result()), result);
    }
}

void TestMailboxOperations::header_data()
{
    // The one message to read: its number and the unique id it was listed with.
    QTest::addColumn<MessageRef>("message");
    QTest::addColumn<bool>("pipelining");
    QTest::addColumn<Transcript>("transcript");
    QTest::addColumn<QStringList>("result");

    // The steps after the message is located: LIST n with the given size, TOP n 0, then QUIT.
    const auto fetch = [](int number, const QByteArray& size) {
        const QByteArray n = QByteArray::number(number);
        return Transcript{client("LIST " + n + "\r\n"),
                          server("+OK " + n + " " + size + "\r\n"),
                          client("TOP " + n + " 0\r\n"),
                          server(topReply("Jan <jan@example.cz>", "Ahoj")),
                          client("QUIT\r\n"),
                          server("+OK\r\n")};
    };
    // The expected result for the fixed TOP reply. The header line holds the raw header with its
    // CRLFs, without the blank line or the dot.
    const auto found = [](int sizeKb) {
        return QStringList{u"from: Jan <jan@example.cz>"_s, u"date: "_s + DATE, u"size: %1 kB"_s.arg(sizeKb),
                           u"subject: Ahoj"_s,
                           u"header: From: Jan <jan@example.cz>\r\nSubject: Ahoj\r\nDate: "_s + DATE};
    };
    // The id is confirmed at 2, and LIST gives 2048 bytes, shown as 2 kB.
    QTest::newRow("uid matches") << MessageRef{2, u"b"_s} << false
                                 << Transcript{client("STAT\r\n"), server("+OK 3 30\r\n"), client("UIDL 2\r\n"),
                                               server("+OK 2 b\r\n")} +
                                        fetch(2, "2048")
                                 << found(2);
    // STAT and UIDL 2 go together. Once both are answered, LIST, TOP and QUIT go in one write.
    QTest::newRow("uid matches, PIPELINING")
        << MessageRef{2, u"b"_s} << true
        << Transcript{client("STAT\r\nUIDL 2\r\n"), server("+OK 3 30\r\n+OK 2 b\r\n"),
                      client("LIST 2\r\nTOP 2 0\r\nQUIT\r\n"),
                      server("+OK 2 2048\r\n" + topReply("Jan <jan@example.cz>", "Ahoj") + "+OK\r\n")}
        << found(2);
    // b is found at 1 in the full UIDL. Its size of 1025 bytes shows as 2 kB, so any part of a
    // kilobyte rounds up.
    QTest::newRow("uid moved") << MessageRef{2, u"b"_s} << false
                               << Transcript{client("STAT\r\n"),   server("+OK 2 30\r\n"),
                                             client("UIDL 2\r\n"), server("+OK 2 c\r\n"),
                                             client("UIDL\r\n"),   server("+OK\r\n1 b\r\n2 c\r\n.\r\n")} +
                                      fetch(1, "1025")
                               << found(2);
    // b is in neither UIDL reply, so the operation ends with NO_SUCH_MESSAGE and sends no LIST,
    // TOP or QUIT.
    QTest::newRow("uid vanished") << MessageRef{2, u"b"_s} << false
                                  << Transcript{client("STAT\r\n"),   server("+OK 2 30\r\n"),
                                                client("UIDL 2\r\n"), server("+OK 2 c\r\n"),
                                                client("UIDL\r\n"),   server("+OK\r\n1 a\r\n2 c\r\n.\r\n")}
                                  << QStringList{NO_SUCH_MESSAGE};
    // UIDL 5 is refused because 5 is past the count of 1, but the full UIDL finds b at 1. A 1-byte
    // size still shows as 1 kB.
    QTest::newRow("number beyond the mailbox, uid still there")
        << MessageRef{5, u"b"_s} << false
        << Transcript{client("STAT\r\n"),   server("+OK 1 30\r\n"),
                      client("UIDL 5\r\n"), server("-ERR no such message\r\n"),
                      client("UIDL\r\n"),   server("+OK\r\n1 b\r\n.\r\n")} +
               fetch(1, "1")
        << found(1);
    // 1024 bytes is exactly 1 kB, with no rounding up.
    QTest::newRow("no uid, exactly a kilobyte")
        << MessageRef{1, {}} << false << Transcript{client("STAT\r\n"), server("+OK 1 30\r\n")} + fetch(1, "1024")
        << found(1);
    // With no id, 3 is past STAT's count of 2, so the message is reported gone without any UIDL.
    QTest::newRow("no uid, number gone") << MessageRef{3, {}} << false
                                         << Transcript{client("STAT\r\n"), server("+OK 2 30\r\n")}
                                         << QStringList{NO_SUCH_MESSAGE};
    // Both UIDL forms are refused. The error carries the last server text, "unknown".
    QTest::newRow("server without UIDL")
        << MessageRef{2, u"b"_s} << false
        << Transcript{client("STAT\r\n"),         server("+OK 3 30\r\n"), client("UIDL 2\r\n"),
                      server("-ERR unknown\r\n"), client("UIDL\r\n"),     server("-ERR unknown\r\n")}
        << QStringList{u"error: Chyba protokolu POP3: server neumí UIDL, zprávu nelze ověřit | server: unknown"_s};
    // A LIST reply whose size is not a number is a protocol error, and the operation stops before
    // TOP.
    QTest::newRow("size that is no number")
        << MessageRef{1, {}} << false
        << Transcript{client("STAT\r\n"), server("+OK 1 30\r\n"), client("LIST 1\r\n"), server("+OK 1 big\r\n")}
        << QStringList{u"error: Chyba protokolu POP3: neplatná odpověď na LIST"_s};
    // A refused TOP gives NO_SUCH_MESSAGE with the server's text. No QUIT follows in the
    // transcript.
    QTest::newRow("TOP refused") << MessageRef{1, {}} << false
                                 << Transcript{client("STAT\r\n"),    server("+OK 1 30\r\n"),
                                               client("LIST 1\r\n"),  server("+OK 1 300\r\n"),
                                               client("TOP 1 0\r\n"), server("-ERR cannot read\r\n")}
                                 << QStringList{NO_SUCH_MESSAGE + u" | server: cannot read"_s};
}

// The message reference goes to the constructor; the result is described in the five-line form.
void TestMailboxOperations::header()
{
    QFETCH(MessageRef, message);
    QFETCH(bool, pipelining);
    QFETCH(Transcript, transcript);
    QFETCH(QStringList, result);

    for (const Feeding feeding : EVERY_FEEDING) {
        HeaderOperation operation(message);
        const QString failure = run(operation, pipelining, transcript, feeding);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(describe(operation.result()), result);
    }
}

// Runs the tests without creating an application object. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_APPLESS_MAIN(TestMailboxOperations)
#include "tst_mailboxoperations.moc"
