/*
 * Drives Pop3Protocol through scripted conversations and direct calls, checking the replies it
 * describes, the bytes it queues for the wire, its state and the limits on its buffers. Most data
 * rows build a Transcript of server, client, command and event steps, which play replays into one
 * protocol. The local driver turns event steps into remembered capabilities and can collect the
 * described replies. The other tests call send, takeOutgoing, feed and nextReply by hand to
 * measure buffered bytes, bytes in flight, refusals of misuse and the cleartext handling around
 * STLS. Order matters throughout: the greeting is fed before any command leaves, and queued bytes
 * are taken before the answers they draw are fed.
 */
#include "Pop3Transcript.h"
#include "base/pop3/Pop3Protocol.h"

#include <QTest>

using namespace posterak::pop3;
using namespace posterak::testing;
using namespace Qt::StringLiterals;
using Kind = Pop3Command::Kind;
using State = Pop3Protocol::State;
using Misuse = Pop3Protocol::Misuse;

namespace {

// The test's own step: what an earlier CAPA of the server said, from the cache.
constexpr int REMEMBER_PIPELINING = 1;

// Builds a capability set as if cached from an earlier CAPA: it is marked known, with USER and
// PIPELINING set, and every other field is left as default-constructed.
Pop3Capabilities rememberedPipelining()
{
    Pop3Capabilities remembered;
    remembered.known = true;
    remembered.user = true;
    remembered.pipelining = true;
    return remembered;
}

// Marks the place in a transcript where the driver applies rememberedPipelining. Every row that
// uses it puts it right after the greeting and before the commands meant to be pipelined.
TranscriptStep rememberPipelining()
{
    return event(REMEMBER_PIPELINING);
}

// Hands the remembered capabilities over at their step; `replies` (when given) collects every reply described.
TranscriptDriver driver(Pop3Protocol& protocol, QList<QByteArray>* replies = nullptr)
{
    TranscriptDriver driver;
    // With no list given, replies are not collected, so tests that check only state or misuse pass
    // nothing here.
    if (replies) {
        driver.reply = [replies](const Pop3Reply& reply) { replies->append(describeReply(reply)); };
    }
    // The protocol is captured by reference, so the driver must not outlive it; each caller builds
    // both in the same scope.
    driver.event = [&protocol](int which) {
        // Only one event number is defined, so any other value fails the test at once.
        QCOMPARE(which, REMEMBER_PIPELINING);
        // Every row that uses this step reaches it after the greeting and before any command,
        // where assumeCapabilities is expected to accept the set.
        QCOMPARE(protocol.assumeCapabilities(rememberedPipelining()), Misuse::None);
    };
    return driver;
}

// Standard login script: greeting, CAPA answered with `capa`, then USER and PASS both accepted,
// which leaves the protocol in Transaction. With the default capa there is no PIPELINING, so each
// client step comes only after the answer before it.
Transcript loggedIn(const QByteArray& capa = "+OK\r\nUSER\r\n.\r\n")
{
    return {server("+OK ready\r\n"),    command(Kind::Capa),    client("CAPA\r\n"), server(capa),
            command(Kind::User, "joe"), client("USER joe\r\n"), server("+OK\r\n"),  command(Kind::Pass, "secret"),
            client("PASS secret\r\n"),  server("+OK in\r\n")};
}

// The described replies that loggedIn produces, in order, so `capa` must match the CAPA answer
// handed to loggedIn. In the expected format an empty text leaves two spaces before a braced
// multi-line body, as in "CAPA ok  {USER}".
QList<QByteArray> loggedInReplies(const QByteArray& capa = "CAPA ok  {USER}")
{
    return {"GREETING ok ready", capa, "USER ok ", "PASS ok in"};
}

} // namespace

// Registers Pop3Command with the meta-type system so misuse_data can hold it in a data column.
Q_DECLARE_METATYPE(Pop3Command)

class TestPop3Protocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs each slot once per row that its matching _data slot adds.
    void transcripts_data();
    void transcripts();
    void boundedBuffers_data();
    void boundedBuffers();
    void poisonHeader_data();
    void poisonHeader();
    void misuse_data();
    void misuse();
    void pipeliningWindow_data();
    void pipeliningWindow();
    void injectedAfterStls_data();
    void injectedAfterStls();
    void apop_data();
    void apop();
    void listingLines_data();
    void listingLines();
};

// Each row is a whole conversation, the replies it must describe in order and the state left at
// the end. Rows ending in Broken expect no description for the reply that caused the fault, or for
// anything after it.
void TestPop3Protocol::transcripts_data()
{
    QTest::addColumn<Transcript>("transcript");
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<State>("state");

    // A +OK to QUIT moves the state to Closed.
    QTest::newRow("user/pass, stat, quit")
        << (loggedIn() + Transcript{command(Kind::Stat), client("STAT\r\n"), server("+OK 2 320\r\n"),
                                    command(Kind::Quit), client("QUIT\r\n"), server("+OK bye\r\n")})
        << (loggedInReplies() + QList<QByteArray>{"STAT ok 2 320", "QUIT ok bye"}) << State::Closed;

    // Traced: "..dot" loses one dot, ".x" loses its dot, and the empty line before the terminator
    // stays as an empty element, giving {Subject: a|.dot|x|}. "header" is the rest of the status
    // line.
    QTest::newRow("TOP body: byte-stuffing undone, empty line kept")
        << (loggedIn() + Transcript{command(Kind::Top, "1 0"), client("TOP 1 0\r\n"),
                                    server("+OK header\r\nSubject: a\r\n..dot\r\n.x\r\n\r\n.\r\n")})
        << (loggedInReplies() + QList<QByteArray>{"TOP ok header {Subject: a|.dot|x|}"}) << State::Transaction;

    // Lines ended by a lone LF are split the same way as CRLF lines, and that includes the lone
    // "." terminator.
    QTest::newRow("bare LF line ends") << (loggedIn() + Transcript{command(Kind::Uidl), client("UIDL\r\n"),
                                                                   server("+OK\n1 a\n2 b\n.\n")})
                                       << (loggedInReplies() + QList<QByteArray>{"UIDL ok  {1 a|2 b}"})
                                       << State::Transaction;

    // With an argument, UIDL and LIST are single-line: the description has no braced body, and the
    // listing is carried in the text.
    QTest::newRow("single-line UIDL and LIST with argument")
        << (loggedIn() + Transcript{command(Kind::Uidl, "2"), client("UIDL 2\r\n"), server("+OK 2 b\r\n"),
                                    command(Kind::List, "2"), client("LIST 2\r\n"), server("+OK 2 120\r\n")})
        << (loggedInReplies() + QList<QByteArray>{"UIDL ok 2 b", "LIST ok 2 120"}) << State::Transaction;

    // If the -ERR were followed by a wait for a body, NOOP's +OK would be swallowed into it.
    // Seeing NOOP's own reply shows the TOP reply ended at its status line.
    QTest::newRow("-ERR to a multi-line command has no body")
        << (loggedIn() + Transcript{command(Kind::Top, "9 0"), client("TOP 9 0\r\n"),
                                    server("-ERR no such message\r\n"), command(Kind::Noop), client("NOOP\r\n"),
                                    server("+OK\r\n")})
        << (loggedInReplies() + QList<QByteArray>{"TOP err no such message", "NOOP ok "}) << State::Transaction;

    // A refused CAPA leaves the capabilities unlearned but does not stop USER. The state stays
    // Authorization because PASS is never sent.
    QTest::newRow("CAPA refused: login goes on")
        << Transcript{server("+OK ready\r\n"),    command(Kind::Capa),        client("CAPA\r\n"),
                      server("-ERR unknown\r\n"), command(Kind::User, "joe"), client("USER joe\r\n"),
                      server("+OK\r\n")}
        << QList<QByteArray>{"GREETING ok ready", "CAPA err unknown", "USER ok "} << State::Authorization;

    // In the expected description "[IN-USE]" appears once ahead of the text and again inside it.
    // The failed PASS leaves the session in Authorization.
    QTest::newRow("in-use response code kept, still not logged in")
        << Transcript{server("+OK ready\r\n"),
                      command(Kind::User, "joe"),
                      client("USER joe\r\n"),
                      server("+OK\r\n"),
                      command(Kind::Pass, "secret"),
                      client("PASS secret\r\n"),
                      server("-ERR [IN-USE] mailbox locked\r\n")}
        << QList<QByteArray>{"GREETING ok ready", "USER ok ", "PASS err [IN-USE] [IN-USE] mailbox locked"}
        << State::Authorization;

    // client("") asserts that nothing is queued yet. USER is held until the greeting arrives and
    // then leaves at once; no USER reply is described because its server step never comes.
    QTest::newRow("commands wait for the greeting")
        << Transcript{command(Kind::User, "joe"), client(""), server("+OK hi\r\n"), client("USER joe\r\n")}
        << QList<QByteArray>{"GREETING ok hi"} << State::Authorization;

    // A -ERR greeting ends in Closed, not Broken: it is a well-formed answer, not a protocol
    // fault.
    QTest::newRow("greeting -ERR closes")
        << Transcript{server("-ERR too busy\r\n")} << QList<QByteArray>{"GREETING err too busy"} << State::Closed;

    // After +OK to STLS the state is StartTls, which waits for tlsEstablished. No further commands
    // may be queued in this state.
    QTest::newRow("STLS accepted waits for the handshake")
        << Transcript{server("+OK ready\r\n"), command(Kind::Stls), client("STLS\r\n"), server("+OK go ahead\r\n")}
        << QList<QByteArray>{"GREETING ok ready", "STLS ok go ahead"} << State::StartTls;

    // RFC 2449 section 6.6: with PIPELINING USER and PASS go in one write, and the commands after the
    // login in the next, once PASS is answered.
    const QByteArray pipeliningCapa = "+OK\r\nUSER\r\nPIPELINING\r\n.\r\n";
    // USER and PASS leave in one write once PIPELINING is learnt, but STAT and QUIT are held until
    // PASS is answered and then leave together.
    QTest::newRow("pipelined login after CAPA") << Transcript{server("+OK ready\r\n"),
                                                              command(Kind::Capa),
                                                              client("CAPA\r\n"),
                                                              server(pipeliningCapa),
                                                              command(Kind::User, "joe"),
                                                              command(Kind::Pass, "secret"),
                                                              client("USER joe\r\nPASS secret\r\n"),
                                                              server("+OK\r\n+OK in\r\n"),
                                                              command(Kind::Stat),
                                                              command(Kind::Quit),
                                                              client("STAT\r\nQUIT\r\n"),
                                                              server("+OK 2 320\r\n+OK bye\r\n")}
                                                << QList<QByteArray>{"GREETING ok ready", "CAPA ok  {USER|PIPELINING}",
                                                                     "USER ok ",          "PASS ok in",
                                                                     "STAT ok 2 320",     "QUIT ok bye"}
                                                << State::Closed;
    // With PIPELINING remembered, CAPA, USER and PASS share one write before any answer comes. The
    // fresh CAPA lists PIPELINING again, and STAT still waits for PASS's reply.
    QTest::newRow("remembered PIPELINING: CAPA and the login in one write")
        << Transcript{server("+OK ready\r\n"),
                      rememberPipelining(),
                      command(Kind::Capa),
                      command(Kind::User, "joe"),
                      command(Kind::Pass, "secret"),
                      client("CAPA\r\nUSER joe\r\nPASS secret\r\n"),
                      server(pipeliningCapa + "+OK\r\n+OK in\r\n"),
                      command(Kind::Stat),
                      client("STAT\r\n"),
                      server("+OK 1 10\r\n")}
        << QList<QByteArray>{"GREETING ok ready", "CAPA ok  {USER|PIPELINING}", "USER ok ", "PASS ok in",
                             "STAT ok 1 10"}
        << State::Transaction;
    // The fresh CAPA no longer lists PIPELINING: what is on the wire is still answered in order, the rest
    // goes lock-step.
    QTest::newRow("remembered PIPELINING, since withdrawn")
        << Transcript{server("+OK ready\r\n"),
                      rememberPipelining(),
                      command(Kind::Capa),
                      command(Kind::User, "joe"),
                      command(Kind::Pass, "secret"),
                      client("CAPA\r\nUSER joe\r\nPASS secret\r\n"),
                      server("+OK\r\nUSER\r\n.\r\n+OK\r\n+OK in\r\n"),
                      command(Kind::Stat),
                      client("STAT\r\n"),
                      server("+OK 1 10\r\n"),
                      command(Kind::Uidl),
                      command(Kind::List),
                      client("UIDL\r\n"),
                      server("+OK\r\n1 a\r\n.\r\n"),
                      client("LIST\r\n")}
        << QList<QByteArray>{"GREETING ok ready", "CAPA ok  {USER}", "USER ok ",
                             "PASS ok in",        "STAT ok 1 10",    "UIDL ok  {1 a}"}
        << State::Transaction;
    // A refused login is the -ERR to PASS; QUIT still ends the conversation.
    QTest::newRow("failed login in a pipelined batch")
        << Transcript{server("+OK ready\r\n"),
                      command(Kind::Capa),
                      client("CAPA\r\n"),
                      server(pipeliningCapa),
                      command(Kind::User, "joe"),
                      command(Kind::Pass, "wrong"),
                      client("USER joe\r\nPASS wrong\r\n"),
                      server("+OK\r\n-ERR [AUTH] bad password\r\n"),
                      command(Kind::Quit),
                      client("QUIT\r\n"),
                      server("+OK bye\r\n")}
        << QList<QByteArray>{"GREETING ok ready", "CAPA ok  {USER|PIPELINING}", "USER ok ",
                             "PASS err [AUTH] [AUTH] bad password", "QUIT ok bye"}
        << State::Closed;
    // APOP is pipelined behind CAPA in the same way as USER and PASS, and STAT waits for the APOP
    // answer that completes the login. The greeting supplies the timestamp that APOP depends on.
    QTest::newRow("APOP pipelined with CAPA, STAT after its reply")
        << Transcript{server("+OK ready <1.2@host>\r\n"),
                      rememberPipelining(),
                      command(Kind::Capa),
                      command(Kind::Apop, "joe 0123456789abcdef0123456789abcdef"),
                      client("CAPA\r\nAPOP joe 0123456789abcdef0123456789abcdef\r\n"),
                      server(pipeliningCapa + "+OK\r\n"),
                      command(Kind::Stat),
                      client("STAT\r\n"),
                      server("+OK 0 0\r\n")}
        << QList<QByteArray>{"GREETING ok ready <1.2@host>", "CAPA ok  {USER|PIPELINING}", "APOP ok ", "STAT ok 0 0"}
        << State::Transaction;

    // RFC 5034 section 4: a continuation answers AUTH or the client's response; the secret never comes back.
    QTest::newRow("AUTH with an initial response")
        << Transcript{server("+OK ready\r\n"),
                      command(Kind::Auth, "PLAIN AGpvZQBzZWNyZXQ="),
                      client("AUTH PLAIN AGpvZQBzZWNyZXQ=\r\n"),
                      server("+OK in\r\n"),
                      command(Kind::Stat),
                      client("STAT\r\n"),
                      server("+OK 0 0\r\n")}
        << QList<QByteArray>{"GREETING ok ready", "AUTH ok in", "STAT ok 0 0"} << State::Transaction;
    // A "+ " line answers AUTH with an empty challenge, described as "AUTH + ". The AuthResponse
    // travels as a bare line, and the +OK to it is described as RESPONSE and completes the login.
    QTest::newRow("AUTH in two steps, an empty challenge")
        << Transcript{server("+OK ready\r\n"), command(Kind::Auth, "XOAUTH2"),          client("AUTH XOAUTH2\r\n"),
                      server("+ \r\n"),        command(Kind::AuthResponse, "dG9rZW4="), client("dG9rZW4=\r\n"),
                      server("+OK\r\n")}
        << QList<QByteArray>{"GREETING ok ready", "AUTH + ", "RESPONSE ok "} << State::Transaction;
    // An AuthResponse with no argument is sent as a bare CRLF. The challenge text appears in the
    // description as the server sent it, and the -ERR leaves the state at Authorization.
    QTest::newRow("AUTH refused after an error challenge and an empty response")
        << Transcript{server("+OK ready\r\n"),
                      command(Kind::Auth, "XOAUTH2 dG9rZW4="),
                      client("AUTH XOAUTH2 dG9rZW4=\r\n"),
                      server("+ eyJzdGF0dXMiOiI0MDEifQ==\r\n"),
                      command(Kind::AuthResponse),
                      client("\r\n"),
                      server("-ERR [AUTH] failed\r\n")}
        << QList<QByteArray>{"GREETING ok ready",
                             "AUTH + eyJzdGF0dXMiOiI0MDEifQ==", "RESPONSE err [AUTH] [AUTH] failed"}
        << State::Authorization;
    // A continuation after USER is a fault, so no USER reply is described and the state is Broken.
    QTest::newRow("continuation to a command other than AUTH")
        << Transcript{server("+OK ready\r\n"), command(Kind::User, "joe"), client("USER joe\r\n"),
                      server("+ go on\r\n")}
        << QList<QByteArray>{"GREETING ok ready"} << State::Broken;

    // A first status line that starts with neither +OK nor -ERR breaks the session before anything
    // is described, not even a greeting.
    QTest::newRow("status line neither +OK nor -ERR")
        << Transcript{server("* OK IMAP here\r\n")} << QList<QByteArray>{} << State::Broken;

    // "+OK" must stand as a whole word: "+OKAY" is a fault, so no greeting is described.
    QTest::newRow("+OKAY is not +OK") << Transcript{server("+OKAY\r\n")} << QList<QByteArray>{} << State::Broken;

    // A second status line with no command outstanding is a fault, but the greeting before it is
    // still described.
    QTest::newRow("reply nobody asked for") << Transcript{server("+OK ready\r\n+OK surprise\r\n")}
                                            << QList<QByteArray>{"GREETING ok ready"} << State::Broken;

    // The text of STAT's +OK is read as a count and a size. Words in their place break the
    // session, and the STAT reply is not described.
    QTest::newRow("STAT without numbers")
        << (loggedIn() + Transcript{command(Kind::Stat), client("STAT\r\n"), server("+OK many messages\r\n")})
        << loggedInReplies() << State::Broken;

    // A negative count is refused just as words are.
    QTest::newRow("STAT with a negative count")
        << (loggedIn() + Transcript{command(Kind::Stat), client("STAT\r\n"), server("+OK -1 0\r\n")})
        << loggedInReplies() << State::Broken;
}

// Each feeding mode splits the same server bytes differently, so every row must give the same
// replies and state however the bytes are chunked.
void TestPop3Protocol::transcripts()
{
    QFETCH(Transcript, transcript);
    QFETCH(QList<QByteArray>, replies);
    QFETCH(State, state);

    for (const Feeding feeding : EVERY_FEEDING) {
        if (feeding == Feeding::TrailingBytes && state == State::StartTls) {
            continue; // trailing bytes after STLS are an attack; injectedAfterStls covers them
        }
        // A fresh protocol for each feeding, since state would otherwise carry over from the
        // previous pass.
        Pop3Protocol protocol;
        QList<QByteArray> seen;
        // play returns an empty string when the replay matched, and otherwise text that is shown
        // as the failure.
        const QString failure = play(protocol, transcript, feeding, driver(protocol, &seen));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(seen, replies);
        QCOMPARE(protocol.state(), state);
    }
}

// Each flood is fed after its transcript and must either be absorbed within the buffer limit or
// break the session, as the state column says.
void TestPop3Protocol::boundedBuffers_data()
{
    QTest::addColumn<Transcript>("transcript");
    QTest::addColumn<QByteArray>("flood"); // fed after the transcript, a kilobyte at a time
    QTest::addColumn<State>("state");

    // Worked: "+OK " (4 bytes) plus longLine less 4 bytes is exactly MAX_STATUS_LINE before CRLF
    // and is accepted. "+OK" plus all of longLine is 3 bytes over and breaks.
    const QByteArray longLine = QByteArray(Pop3Protocol::MAX_STATUS_LINE, 'x');
    QTest::newRow("greeting at the cap fits") << Transcript{} << "+OK " + longLine.first(longLine.size() - 4) + "\r\n"
                                              << State::Authorization;
    QTest::newRow("greeting over the cap, with line end") << Transcript{} << "+OK" + longLine + "\r\n" << State::Broken;
    // With no line end the bytes can never form a status line, so the protocol must break instead
    // of buffering the whole flood.
    QTest::newRow("10 MB without a line end") << Transcript{} << QByteArray(10 * 1024 * 1024, 'y') << State::Broken;

    // A header past its cap is one poison message, not a broken server (poisonHeader covers the reply).
    const Transcript top = loggedIn() + Transcript{command(Kind::Top, "1 0"), client("TOP 1 0\r\n")};
    // Filler lines of 72 bytes are added until the reply passes MAX_HEADER_REPLY, so it ends over
    // the cap by less than one line.
    QByteArray bigHeader = "+OK\r\n";
    while (bigHeader.size() <= Pop3Protocol::MAX_HEADER_REPLY) {
        bigHeader += "X-Filler: " + QByteArray(60, 'f') + "\r\n";
    }
    // An oversized header keeps the session in Transaction: the TOP reply is cut, not treated as a
    // fault.
    QTest::newRow("header over the cap in many lines") << top << bigHeader + ".\r\n" << State::Transaction;
    // The flood ends mid-line here, so the reply is still unfinished when the state is checked,
    // yet it has stayed in Transaction.
    QTest::newRow("header of one endless line")
        << top << "+OK\r\n" + QByteArray(Pop3Protocol::MAX_HEADER_REPLY + 10, 'h') << State::Transaction;
    // CAPA has its own cap, and unlike TOP, going past it breaks the session.
    QTest::newRow("CAPA over its cap") << Transcript{server("+OK ready\r\n"), command(Kind::Capa), client("CAPA\r\n")}
                                       << "+OK\r\n" + QByteArray(Pop3Protocol::MAX_CAPA_REPLY + 10, 'c')
                                       << State::Broken;
    // Half the cap on a single line is read without any fault.
    QTest::newRow("header within the cap")
        << top << "+OK\r\n" + QByteArray(Pop3Protocol::MAX_HEADER_REPLY / 2, 'h') + "\r\n.\r\n"
        << State::Transaction;

    // Two messages: a UIDL listing far longer than two lines is not a listing of this mailbox.
    const Transcript uidl = loggedIn() + Transcript{command(Kind::Stat), client("STAT\r\n"), server("+OK 2 200\r\n"),
                                                    command(Kind::Uidl), client("UIDL\r\n")};
    // 1000 listing lines answer a mailbox that STAT said holds 2 messages. The rows assert only
    // that this breaks and that exactly two lines do not.
    QByteArray endlessListing = "+OK\r\n";
    for (int i = 1; i <= 1000; ++i) {
        endlessListing += QByteArray::number(i) + " uid" + QByteArray::number(i) + "\r\n";
    }
    QTest::newRow("listing far beyond STAT's count") << uidl << endlessListing << State::Broken;
    // Exactly two lines match STAT's count of 2 and are accepted.
    QTest::newRow("listing as long as STAT's count")
        << uidl << QByteArray("+OK\r\n1 a\r\n2 b\r\n.\r\n") << State::Transaction;
}

void TestPop3Protocol::boundedBuffers()
{
    QFETCH(Transcript, transcript);
    QFETCH(QByteArray, flood);
    QFETCH(State, state);

    Transcript all = transcript;
    // An empty transcript is given one server step with no bytes, so the flood arrives where the
    // greeting is expected.
    if (transcript.isEmpty()) {
        all.append(server({}));
    }
    Pop3Protocol protocol;
    // Replay the transcript, then pour the flood in.
    const QString failure = play(protocol, all, Feeding::Whole, driver(protocol));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Feeding stops as soon as the state is Broken. The last slice takes whatever is left, which
    // may be under 1024 bytes.
    for (qsizetype at = 0; at < flood.size() && protocol.state() != State::Broken; at += 1024) {
        protocol.feed(QByteArrayView(flood).sliced(at, std::min<qsizetype>(1024, flood.size() - at)));
        // After every slice the buffer stays within MAX_HEADER_REPLY plus 2048 bytes, whatever the
        // flood.
        QVERIFY(protocol.bufferedBytes() <= Pop3Protocol::MAX_HEADER_REPLY + 2048);
    }
    QCOMPARE(protocol.state(), state);
    // Whenever a flood breaks the session, peerFault must name a reason other than None.
    if (state == State::Broken) {
        QVERIFY(protocol.peerFault() != Fault::None);
    }
}

// A message whose header is megabytes long (a 1 MB Subject) is read up to the cap and the rest of its
// reply dropped, with bounded memory; the replies after it are read as usual.
void TestPop3Protocol::poisonHeader_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("firstLine"); // the first line kept, up to 20 bytes of it

    // The megabyte of 's' sits inside the Subject line and is far longer than the rows expect the
    // header cap to keep.
    const QByteArray megabyte(1024 * 1024, 's');
    QTest::newRow("1 MB Subject") << "+OK\r\nFrom: a@b.cz\r\nSubject: " + megabyte + "\r\n\r\n.\r\n"
                                  << QByteArray("From: a@b.cz");
    // The leading stuffed dot is removed, so the first line kept is 20 bytes of 's'. After the
    // cut, ".." and ".x" must not be taken for the terminator, or NOOP's reply would be misread.
    QTest::newRow("a line of dots and a stuffed terminator after the cut")
        << "+OK\r\n." + megabyte + "\r\n..\r\n.x\r\n\r\n.\r\n"
        << QByteArray(20, 's');
    // Lines of over 110 bytes each are added until the reply reaches three times the cap, so the
    // cut falls between lines, not inside one.
    QByteArray manyLines = "+OK\r\n";
    for (int i = 0; manyLines.size() < 3 * Pop3Protocol::MAX_HEADER_REPLY; ++i) {
        manyLines += "Received: " + QByteArray::number(i) + " " + QByteArray(100, 'r') + "\r\n";
    }
    QTest::newRow("thousands of lines") << manyLines + "\r\n.\r\n" << QByteArray("Received: 0 rrrrrrrr");
}

void TestPop3Protocol::poisonHeader()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, firstLine);

    // Each reply is fed one byte at a time, then 1000 bytes at a time, then all at once, so the
    // cut is checked at every kind of split.
    for (const qsizetype piece : {qsizetype(1), qsizetype(1000), reply.size()}) {
        Pop3Protocol protocol;
        const QString failure = play(protocol, loggedIn(), Feeding::Whole);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // TOP and NOOP are both accepted without PIPELINING. Only TOP leaves now, and NOOP waits
        // until TOP's reply has ended.
        QCOMPARE(protocol.send({Kind::Top, "1 0"}), Misuse::None);
        QCOMPARE(protocol.send({Kind::Noop, {}}), Misuse::None);
        QCOMPARE(protocol.takeOutgoing(), QByteArray("TOP 1 0\r\n"));
        qsizetype mostBuffered = 0;
        for (qsizetype at = 0; at < reply.size(); at += piece) {
            protocol.feed(QByteArrayView(reply).sliced(at, std::min(piece, reply.size() - at)));
            mostBuffered = std::max(mostBuffered, protocol.bufferedBytes());
        }
        // NOOP leaving only after the whole reply is fed shows that the dropped remainder was
        // still read through to its terminator.
        QCOMPARE(protocol.takeOutgoing(), QByteArray("NOOP\r\n"));
        protocol.feed("+OK still here\r\n");
        // While reading, the buffer may pass the cap by at most the size of one piece fed.
        QVERIFY(mostBuffered <= Pop3Protocol::MAX_HEADER_REPLY + piece);
        const std::optional<Pop3Reply> header = protocol.nextReply();
        QVERIFY(header);
        QCOMPARE(header->command.kind, Kind::Top);
        QVERIFY(header->ok);
        // truncated marks the reply as cut, so callers can tell a partial header from a complete
        // one.
        QVERIFY(header->truncated);
        QVERIFY(!header->lines.isEmpty());
        QCOMPARE(header->lines.first().left(20), firstLine);
        // Each kept line is counted with its CRLF, and the total may be at most the cap plus 2.
        qsizetype kept = 0;
        for (const QByteArray& line : header->lines) {
            kept += line.size() + 2;
        }
        QVERIFY(kept <= Pop3Protocol::MAX_HEADER_REPLY + 2);
        // The NOOP reply arrives next with its own text, so the end of the TOP reply was found
        // despite the cut.
        const std::optional<Pop3Reply> noop = protocol.nextReply();
        QVERIFY(noop);
        QCOMPARE(noop->command.kind, Kind::Noop);
        QCOMPARE(noop->text, QByteArray("still here"));
        QCOMPARE(protocol.state(), State::Transaction);
    }
}

// Each row replays `before` and then sends one command that must be refused with the given Misuse.
// `tls` builds the protocol as already inside TLS.
void TestPop3Protocol::misuse_data()
{
    QTest::addColumn<Transcript>("before");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<Pop3Command>("command");
    QTest::addColumn<Misuse>("misuse");

    const Transcript greeted{server("+OK ready\r\n")};
    QTest::newRow("STAT before login") << greeted << false << Pop3Command{Kind::Stat, {}} << Misuse::WrongState;
    // Without PIPELINING, STAT cannot be queued behind the outstanding USER and PASS.
    QTest::newRow("STAT behind PASS without PIPELINING")
        << Transcript{server("+OK ready\r\n"),        command(Kind::Capa),        client("CAPA\r\n"),
                      server("+OK\r\nUSER\r\n.\r\n"), command(Kind::User, "joe"), command(Kind::Pass, "secret")}
        << false << Pop3Command{Kind::Stat, {}} << Misuse::WrongState;
    // Even with PIPELINING, a transaction command is refused while only USER is outstanding,
    // because the login is not complete.
    QTest::newRow("STAT behind USER alone, with PIPELINING")
        << Transcript{server("+OK ready\r\n"), rememberPipelining(), command(Kind::User, "joe")} << false
        << Pop3Command{Kind::Stat, {}} << Misuse::WrongState;
    // Some servers hand the connection to another program once PASS succeeds and lose what they read ahead.
    QTest::newRow("STAT behind PASS, with PIPELINING")
        << Transcript{server("+OK ready\r\n"), rememberPipelining(), command(Kind::User, "joe"),
                      command(Kind::Pass, "pw")}
        << false << Pop3Command{Kind::Stat, {}} << Misuse::WrongState;
    // APOP is treated like PASS: nothing may be queued behind it.
    QTest::newRow("DELE behind APOP, with PIPELINING")
        << Transcript{server("+OK ready <1.2@host>\r\n"), rememberPipelining(),
                      command(Kind::Apop, "joe 0123456789abcdef0123456789abcdef")}
        << false << Pop3Command{Kind::Dele, "1"} << Misuse::WrongState;
    QTest::newRow("DELE before login") << greeted << false << Pop3Command{Kind::Dele, "1"} << Misuse::WrongState;
    // An argument holding CR LF would put a second command line on the wire, so it is refused as
    // BadArgument.
    QTest::newRow("USER with CR LF inside")
        << greeted << false << Pop3Command{Kind::User, "joe\r\nDELE 1"} << Misuse::BadArgument;
    // The explicit length 3 keeps the NUL inside the QByteArray; a NUL byte is refused just as CR
    // LF is.
    QTest::newRow("PASS with NUL") << greeted << false << Pop3Command{Kind::Pass, QByteArray("a\0b", 3)}
                                   << Misuse::BadArgument;
    QTest::newRow("USER without a name") << greeted << false << Pop3Command{Kind::User, {}} << Misuse::BadArgument;
    // STAT takes no argument, so even "1" is refused.
    QTest::newRow("STAT with an argument")
        << (loggedIn()) << false << Pop3Command{Kind::Stat, "1"} << Misuse::BadArgument;
    // Greeting exists as a Kind only for replies and cannot be sent.
    QTest::newRow("greeting is not a command")
        << greeted << false << Pop3Command{Kind::Greeting, {}} << Misuse::BadArgument;
    // Here the protocol is inside TLS by construction, so STLS is refused.
    QTest::newRow("STLS inside TLS") << greeted << true << Pop3Command{Kind::Stls, {}} << Misuse::WrongState;
    QTest::newRow("STLS after login") << loggedIn() << false << Pop3Command{Kind::Stls, {}} << Misuse::WrongState;
    // STLS needs an empty queue, so it is refused while CAPA is outstanding.
    QTest::newRow("STLS with a command outstanding") << Transcript{server("+OK ready\r\n"), command(Kind::Capa)}
                                                     << false << Pop3Command{Kind::Stls, {}} << Misuse::WrongState;
    // No command may follow STLS in the queue.
    QTest::newRow("command behind STLS") << Transcript{server("+OK ready\r\n"), command(Kind::Stls)} << false
                                         << Pop3Command{Kind::User, "joe"} << Misuse::WrongState;
    // Between STLS's +OK and tlsEstablished, a command such as CAPA is refused.
    QTest::newRow("command before the TLS handshake")
        << Transcript{server("+OK ready\r\n"), command(Kind::Stls), client("STLS\r\n"), server("+OK\r\n")} << false
        << Pop3Command{Kind::Capa, {}} << Misuse::WrongState;
    // The server has sent a challenge to AUTH and is now waiting for the client's response line.
    const Transcript challenged{server("+OK ready\r\n"), command(Kind::Auth, "XOAUTH2"), client("AUTH XOAUTH2\r\n"),
                                server("+ \r\n")};
    // The server reads any line after its challenge as the client's response.
    QTest::newRow("QUIT while a challenge waits for the response")
        << challenged << true << Pop3Command{Kind::Quit, {}} << Misuse::WrongState;
    // An AuthResponse needs an AUTH that has been answered with a challenge. Here there is
    // neither.
    QTest::newRow("response without a challenge")
        << greeted << true << Pop3Command{Kind::AuthResponse, "dG9rZW4="} << Misuse::WrongState;
    // AUTH has been sent but no challenge has arrived, so a response is still refused.
    QTest::newRow("response before the challenge arrived")
        << Transcript{server("+OK ready\r\n"), command(Kind::Auth, "XOAUTH2"), client("AUTH XOAUTH2\r\n")} << true
        << Pop3Command{Kind::AuthResponse, "dG9rZW4="} << Misuse::WrongState;
    // A response with CR LF is a BadArgument, just like USER with CR LF.
    QTest::newRow("response with CR LF inside")
        << challenged << true << Pop3Command{Kind::AuthResponse, "a\r\nDELE 1"} << Misuse::BadArgument;
    QTest::newRow("AUTH after login") << loggedIn() << true << Pop3Command{Kind::Auth, "PLAIN"} << Misuse::WrongState;
    // Once QUIT is queued the protocol reports Finished, even before QUIT is answered.
    QTest::newRow("command after QUIT") << Transcript{server("+OK ready\r\n"), command(Kind::Quit)} << false
                                        << Pop3Command{Kind::Noop, {}} << Misuse::Finished;
    // A garbage greeting leaves the session Broken, which also reports Finished.
    QTest::newRow("command after a broken reply")
        << Transcript{server("garbage\r\n")} << false << Pop3Command{Kind::Noop, {}} << Misuse::Finished;
}

void TestPop3Protocol::misuse()
{
    QFETCH(Transcript, before);
    QFETCH(bool, tls);
    QFETCH(Pop3Command, command);
    QFETCH(Misuse, misuse);

    Pop3Protocol protocol(tls);
    const QString failure = play(protocol, before, Feeding::Whole, driver(protocol));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Records the state so the test can show the refusal left it unchanged.
    const State stateBefore = protocol.state();
    // Clears the bytes the replay queued, so the last check sees only what the refused send might
    // have added.
    protocol.takeOutgoing();
    QCOMPARE(protocol.send(command), misuse);
    QCOMPARE(protocol.state(), stateBefore);
    // A refused command never reaches the wire.
    QCOMPARE(protocol.takeOutgoing(), QByteArray());
}

// Each row gives the CAPA answer and a number of DELE commands; `pipelined` says whether they may
// leave in batches.
void TestPop3Protocol::pipeliningWindow_data()
{
    QTest::addColumn<QByteArray>("capa");
    QTest::addColumn<int>("commands");
    QTest::addColumn<bool>("pipelined");

    // 50 DELEs in lock-step: each write must hold exactly one line.
    QTest::newRow("no PIPELINING: lock-step") << QByteArray("+OK\r\nUSER\r\n.\r\n") << 50 << false;
    // 2000 short DELEs: the first burst must carry more than half of the smaller of their total
    // size and PIPELINE_WINDOW.
    QTest::newRow("PIPELINING, a small mailbox: all at once")
        << QByteArray("+OK\r\nPIPELINING\r\n.\r\n") << 2000 << true;
    // 20000 DELEs: across every burst, bytes in flight must never pass PIPELINE_WINDOW.
    QTest::newRow("PIPELINING, a huge mailbox: bounded by bytes")
        << QByteArray("+OK\r\nPIPELINING\r\n.\r\n") << 20000 << true;
}

void TestPop3Protocol::pipeliningWindow()
{
    QFETCH(QByteArray, capa);
    QFETCH(int, commands);
    QFETCH(bool, pipelined);

    Pop3Protocol protocol;
    protocol.feed("+OK ready\r\n");
    QCOMPARE(protocol.send({Kind::Capa, {}}), Misuse::None);
    protocol.takeOutgoing();
    protocol.feed(capa);
    // Without PIPELINING, PASS must not follow USER before USER is answered; with it, both go at once.
    QCOMPARE(protocol.send({Kind::User, "joe"}), Misuse::None);
    QCOMPARE(protocol.send({Kind::Pass, "pw"}), Misuse::None);
    if (pipelined) {
        QCOMPARE(protocol.takeOutgoing(), QByteArray("USER joe\r\nPASS pw\r\n"));
        protocol.feed("+OK\r\n+OK\r\n");
    } else {
        QCOMPARE(protocol.takeOutgoing(), QByteArray("USER joe\r\n"));
        protocol.feed("+OK\r\n");
        QCOMPARE(protocol.takeOutgoing(), QByteArray("PASS pw\r\n"));
        protocol.feed("+OK\r\n");
    }
    QCOMPARE(protocol.state(), State::Transaction);
    // Drains the login replies so the later counts see only DELE answers.
    while (protocol.nextReply()) {
    }

    // All DELEs are queued at once. send accepts every one, and the window decides how many leave
    // on each takeOutgoing.
    for (int i = 1; i <= commands; ++i) {
        QCOMPARE(protocol.send({Kind::Dele, QByteArray::number(i)}), Misuse::None);
    }
    int answered = 0;
    int sentTotal = 0;
    // Each round takes what may leave, answers every line with +OK and counts the replies, until
    // every command has been answered.
    while (answered < commands) {
        const QByteArray sent = protocol.takeOutgoing();
        // Each command is one CRLF-terminated line, so counting CRLF counts commands.
        const int lines = int(sent.count("\r\n"));
        QVERIFY(lines > 0);
        // bytesInFlight is read right after takeOutgoing, when the window is at its fullest.
        QVERIFY(protocol.bytesInFlight() <= Pop3Protocol::PIPELINE_WINDOW);
        if (!pipelined) {
            QCOMPARE(lines, 1);
        } else if (sentTotal == 0) {
            // The first burst fills the window (or holds everything when that is less).
            const qsizetype everything = commands * qsizetype(QByteArray("DELE 10000\r\n").size());
            // Worked: 2000 DELEs times the 12 bytes of "DELE 10000\r\n" is 24000, and the first
            // burst must exceed half of min(24000, PIPELINE_WINDOW). Real lines with smaller
            // numbers are shorter, so the estimate is high.
            QVERIFY(protocol.bytesInFlight() > std::min(everything, Pop3Protocol::PIPELINE_WINDOW) / 2);
        }
        sentTotal += lines;
        QByteArray replies;
        for (int i = 0; i < lines; ++i) {
            replies += "+OK deleted\r\n";
        }
        protocol.feed(replies);
        int got = 0;
        while (protocol.nextReply()) {
            ++got;
        }
        // Each line sent gets exactly one reply, so no command was lost or doubled between bursts.
        QCOMPARE(got, lines);
        answered += got;
    }
    // The total number of lines sent equals the number of DELEs queued.
    QCOMPARE(sentTotal, commands);
    // At the end nothing is pending and the protocol asks for more commands.
    QVERIFY(!protocol.hasPending());
    QVERIFY(protocol.wantsCommands());
}

// Chunks are fed after STLS has left. Any byte after the +OK line, in the same read or a later
// one, came in cleartext before the handshake and must break the session.
void TestPop3Protocol::injectedAfterStls_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<State>("state");

    QTest::newRow("clean +OK") << QByteArrayList{"+OK begin TLS\r\n"} << State::StartTls;
    QTest::newRow("reply injected in the same read")
        << QByteArrayList{"+OK begin TLS\r\n+OK fake CAPA\r\n"} << State::Broken;
    // Even a single byte past the line end counts as a fault.
    QTest::newRow("partial line injected in the same read") << QByteArrayList{"+OK begin TLS\r\nX"} << State::Broken;
    QTest::newRow("bytes in a later read") << QByteArrayList{"+OK begin TLS\r\n", "-ERR"} << State::Broken;
    // A -ERR to STLS is not a fault: the session stays in Authorization, still in cleartext.
    QTest::newRow("STLS refused") << QByteArrayList{"-ERR not now\r\n"} << State::Authorization;
}

void TestPop3Protocol::injectedAfterStls()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(State, state);

    Pop3Protocol protocol;
    protocol.feed("+OK ready <1.2@host>\r\n");
    QCOMPARE(protocol.send({Kind::Capa, {}}), Misuse::None);
    protocol.takeOutgoing();
    // CAPA lists STLS, and the next check confirms it was learnt.
    protocol.feed("+OK\r\nSTLS\r\nUSER\r\n.\r\n");
    QVERIFY(protocol.capabilities().stls);
    QCOMPARE(protocol.send({Kind::Stls, {}}), Misuse::None);
    QCOMPARE(protocol.takeOutgoing(), QByteArray("STLS\r\n"));
    for (const QByteArray& chunk : std::as_const(chunks)) {
        protocol.feed(chunk);
    }
    QCOMPARE(protocol.state(), state);
    // Only the row where STLS was accepted cleanly goes on to the handshake.
    if (state != State::StartTls) {
        return;
    }
    // Inside TLS nothing learnt in the clear is trusted: capabilities and timestamp are asked for again.
    QCOMPARE(protocol.tlsEstablished(), Misuse::None);
    QVERIFY(protocol.isTls());
    QCOMPARE(protocol.state(), State::Authorization);
    QVERIFY(!protocol.capabilities().known);
    QVERIFY(protocol.apopTimestamp().isEmpty());
    // Once inside TLS, a second STLS is refused.
    QCOMPARE(protocol.send({Kind::Stls, {}}), Misuse::WrongState);
}

void TestPop3Protocol::apop_data()
{
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QByteArray>("timestamp");

    // RFC 1939 section 7's example.
    QTest::newRow("RFC 1939 example") << QByteArray("+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>\r\n")
                                      << QByteArray("<1896.697170952@dbc.mtview.ca.us>");
    // With no angle brackets there is no timestamp, so the result is empty.
    QTest::newRow("no timestamp") << QByteArray("+OK Dovecot ready.\r\n") << QByteArray();
    // Brackets without an "@" are not taken as a timestamp.
    QTest::newRow("angle brackets without @") << QByteArray("+OK <not a stamp>\r\n") << QByteArray();
    // An unclosed bracket yields nothing.
    QTest::newRow("unclosed") << QByteArray("+OK <1.2@host\r\n") << QByteArray();
}

void TestPop3Protocol::apop()
{
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, timestamp);

    Pop3Protocol protocol;
    protocol.feed(greeting);
    // The timestamp is kept with its angle brackets, as the first row expects.
    QCOMPARE(protocol.apopTimestamp(), timestamp);
    // apopDigest is static, and every row checks it against one fixed expected digest for the
    // first row's timestamp and secret.
    QCOMPARE(Pop3Protocol::apopDigest("<1896.697170952@dbc.mtview.ca.us>", "tanstaaf"),
             QByteArray("c4c9334bac560ecc979e58001b3e22fb"));
}

// Each row is one body line of a listing. parseListing returns the leading number and the second
// word, or nothing if the line is invalid.
void TestPop3Protocol::listingLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("uid") << QByteArray("1 whqtswO00WBw418f9t5JxYwZ") << true << qint64(1)
                         << QByteArray("whqtswO00WBw418f9t5JxYwZ");
    // Any words after the second are dropped.
    QTest::newRow("size with more after it") << QByteArray("12 3400 extra") << true << qint64(12) << QByteArray("3400");
    // 2^31 parses, so numbers are held wider than 32 bits.
    QTest::newRow("large number") << QByteArray("2147483648 x") << true << qint64(2147483648) << QByteArray("x");
    // A lone number has no second word and is refused.
    QTest::newRow("no second word") << QByteArray("1") << false << qint64(0) << QByteArray();
    // A sign in front of the number is not accepted.
    QTest::newRow("signed number") << QByteArray("-1 x") << false << qint64(0) << QByteArray();
    QTest::newRow("not a number") << QByteArray("one x") << false << qint64(0) << QByteArray();
    // 22 digits are beyond the range of qint64 and are refused.
    QTest::newRow("number too long") << QByteArray("1234567890123456789012 x") << false << qint64(0) << QByteArray();
}

void TestPop3Protocol::listingLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    QFETCH(qint64, number);
    QFETCH(QByteArray, rest);

    const auto parsed = Pop3Protocol::parseListing(line);
    QCOMPARE(parsed.has_value(), valid);
    // number and rest are checked only for valid rows; invalid rows carry placeholder values.
    if (valid) {
        QCOMPARE(parsed->first, number);
        QCOMPARE(parsed->second, rest);
    }
}

// Builds main without any application object, because every call here runs synchronously with no
// event loop.
QTEST_APPLESS_MAIN(TestPop3Protocol)
#include "tst_pop3protocol.moc"
