// The goodbye without a socket: the conversation up to the end of the session, then what the client says and
// when it closes.
#include "Pop3Transcript.h"
#include "base/pop3/Pop3Farewell.h"

#include <QTest>
#include <optional>

using namespace posterak::pop3;
using namespace posterak::testing;
using Kind = Pop3Command::Kind;
using Action = Pop3Farewell::Action;

namespace {

// The test's own step: the session ends here and the goodbye begins.
constexpr int FAREWELL = 1;

// Marks the point in a transcript where the goodbye starts; transcripts() answers the FAREWELL
// event by building the Pop3Farewell there.
TranscriptStep farewell()
{
    return event(FAREWELL);
}

// A session that reached the TRANSACTION state with nothing outstanding, USER and PASS each
// answered +OK. Most rows append their own steps to it with +.
const Transcript LOGGED_IN{server("+OK ready\r\n"),    command(Kind::User, "joe"), client("USER joe\r\n"),
                           server("+OK\r\n"),          command(Kind::Pass, "pw"),  client("PASS pw\r\n"),
                           server("+OK logged in\r\n")};

// Only Close reads as "close" and every other action reads as "wait", so the expected lists tell
// only whether the client hangs up at that point.
QByteArray said(Action action)
{
    return action == Action::Close ? "close" : "wait";
}

} // namespace

// Plays each transcript through a Pop3Protocol and records what a Pop3Farewell decides when it
// begins and at each reply that follows.
class TestPop3Farewell : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void transcripts_data();
    void transcripts();
};

void TestPop3Farewell::transcripts_data()
{
    QTest::addColumn<Transcript>("transcript");
    // What the goodbye said at its beginning ("begin: ...") and at each reply after it ("KIND ok: ...").
    QTest::addColumn<QList<QByteArray>>("actions");

    QTest::newRow("logged in, nothing outstanding: QUIT")
        << LOGGED_IN + Transcript{farewell(), client("QUIT\r\n"), server("+OK bye\r\n")}
        << QList<QByteArray>{"begin: wait", "QUIT ok bye: close"};
    // Even a -ERR to QUIT yields close, so the expected list ends there whatever the server
    // answers.
    QTest::newRow("QUIT refused: closed all the same")
        << LOGGED_IN + Transcript{farewell(), client("QUIT\r\n"), server("-ERR not now\r\n")}
        << QList<QByteArray>{"begin: wait", "QUIT err not now: close"};
    // The farewell starts after the -ERR to USER, while the session is still authorizing. QUIT
    // goes out all the same, and its bare +OK reads "QUIT ok : close", where the empty reply text
    // leaves a space before the colon.
    QTest::newRow("login refused: QUIT in the AUTHORIZATION state")
        << Transcript{server("+OK ready\r\n"),
                      command(Kind::User, "joe"),
                      client("USER joe\r\n"),
                      server("-ERR who?\r\n"),
                      farewell(),
                      client("QUIT\r\n"),
                      server("+OK\r\n")}
        << QList<QByteArray>{"begin: wait", "QUIT ok : close"};

    // RFC 1939 section 6: QUIT would remove what DELE marked.
    QTest::newRow("a deletion given up on: RSET, then QUIT on its +OK")
        << LOGGED_IN + Transcript{command(Kind::Dele, "1"), client("DELE 1\r\n"),
                                  server("+OK marked\r\n"), farewell(),
                                  client("RSET\r\n"),       server("+OK unmarked\r\n"),
                                  client("QUIT\r\n"),       server("+OK bye\r\n")}
        << QList<QByteArray>{"begin: wait", "RSET ok unmarked: wait", "QUIT ok bye: close"};
    // The actions stop at close with no QUIT after the refused RSET. The trailing empty client
    // step comes after that close.
    QTest::newRow("RSET refused: no QUIT, the connection closes and keeps every message")
        << LOGGED_IN + Transcript{command(Kind::Dele, "1"), client("DELE 1\r\n"),  server("+OK\r\n"), farewell(),
                                  client("RSET\r\n"),       server("-ERR no\r\n"), client("")}
        << QList<QByteArray>{"begin: wait", "RSET err no: close"};
    // RSET is never answered, so no reply reaches the goodbye and the only recorded action is the
    // one from begin().
    QTest::newRow("RSET unanswered: no QUIT") << LOGGED_IN + Transcript{command(Kind::Dele, "1"), client("DELE 1\r\n"),
                                                                        server("+OK\r\n"),        farewell(),
                                                                        client("RSET\r\n"),       client("")}
                                              << QList<QByteArray>{"begin: wait"};
    // A DELE answered -ERR still leads to RSET before QUIT, so the goodbye does not depend on
    // whether the server accepted the DELE.
    QTest::newRow("DELE refused still went out: RSET")
        << LOGGED_IN + Transcript{command(Kind::Dele, "9"),
                                  client("DELE 9\r\n"),
                                  server("-ERR no such message\r\n"),
                                  farewell(),
                                  client("RSET\r\n"),
                                  server("+OK\r\n"),
                                  client("QUIT\r\n"),
                                  server("+OK\r\n")}
        << QList<QByteArray>{"begin: wait", "RSET ok : wait", "QUIT ok : close"};
    // The DELE reply arrives after the farewell began, so it is recorded too ("DELE ok : wait"),
    // and RSET is written only after it.
    QTest::newRow("DELE still unanswered: RSET after its reply")
        << LOGGED_IN + Transcript{command(Kind::Dele, "1"), client("DELE 1\r\n"), farewell(),        client(""),
                                  server("+OK\r\n"),        client("RSET\r\n"),   server("+OK\r\n"), client("QUIT\r\n"),
                                  server("+OK\r\n")}
        << QList<QByteArray>{"begin: wait", "DELE ok : wait", "RSET ok : wait", "QUIT ok : close"};
    // An RSET the session already sent after the DELE leaves nothing marked, so the goodbye goes
    // straight to QUIT.
    QTest::newRow("DELE undone by an RSET before: QUIT alone")
        << LOGGED_IN +
               Transcript{command(Kind::Dele, "1"), client("DELE 1\r\n"), server("+OK\r\n"), command(Kind::Rset),
                          client("RSET\r\n"),       server("+OK\r\n"),    farewell(),        client("QUIT\r\n"),
                          server("+OK\r\n")}
        << QList<QByteArray>{"begin: wait", "QUIT ok : close"};

    // Four commands are queued but only STAT was written before the farewell. Its answer is still
    // recorded, and the next client line is the goodbye's QUIT, not UIDL or LIST.
    QTest::newRow("commands not yet written are forgotten")
        << LOGGED_IN + Transcript{command(Kind::Stat),    command(Kind::Uidl), command(Kind::List),
                                  command(Kind::Quit),    client("STAT\r\n"),  farewell(),
                                  server("+OK 2 20\r\n"), client("QUIT\r\n"),  server("+OK\r\n")}
        << QList<QByteArray>{"begin: wait", "STAT ok 2 20: wait", "QUIT ok : close"};
    // A QUIT written before the farewell is not preceded by RSET even though a DELE was marked,
    // and its +OK alone closes.
    QTest::newRow("QUIT already on the wire is the goodbye, also after DELE")
        << LOGGED_IN +
               Transcript{command(Kind::Dele, "1"), client("DELE 1\r\n"), server("+OK\r\n"), command(Kind::Quit),
                          client("QUIT\r\n"),       farewell(),           client(""),        server("+OK\r\n")}
        << QList<QByteArray>{"begin: wait", "QUIT ok : close"};

    // Nothing to say goodbye on.
    QTest::newRow("before the greeting") << Transcript{farewell(), client("")} << QList<QByteArray>{"begin: close"};
    // A -ERR greeting leaves no session to end, so begin() answers close at once.
    QTest::newRow("greeting -ERR") << Transcript{server("-ERR busy\r\n"), farewell(), client("")}
                                   << QList<QByteArray>{"begin: close"};
    // QUIT was already answered, so begin() closes and the client writes nothing more.
    QTest::newRow("QUIT answered before")
        << LOGGED_IN + Transcript{command(Kind::Quit), client("QUIT\r\n"), server("+OK\r\n"), farewell(), client("")}
        << QList<QByteArray>{"begin: close"};
    // The second greeting line is not a POP3 reply, and after it the goodbye closes straight away.
    QTest::newRow("server broke the protocol")
        << Transcript{server("+OK ready\r\n* OK IMAP\r\n"), farewell(), client("")}
        << QList<QByteArray>{"begin: close"};
    // STLS got +OK but the test never completes a handshake, and begin() closes rather than write
    // QUIT.
    QTest::newRow("STLS answered, the handshake never done")
        << Transcript{server("+OK ready\r\n"), command(Kind::Stls), client("STLS\r\n"),
                      server("+OK begin\r\n"), farewell(),          client("")}
        << QList<QByteArray>{"begin: close"};
    // The server takes any line after its challenge as the client's response, QUIT included.
    QTest::newRow("AUTH challenge waiting for the response") << Transcript{server("+OK ready\r\n"),
                                                                           command(Kind::Auth, "XOAUTH2"),
                                                                           client("AUTH XOAUTH2\r\n"),
                                                                           server("+ \r\n"),
                                                                           farewell(),
                                                                           client("")}
                                                             << QList<QByteArray>{"begin: close"};
}

void TestPop3Farewell::transcripts()
{
    QFETCH(Transcript, transcript);
    QFETCH(QList<QByteArray>, actions);

    // Every feeding of the same transcript must give the same actions, and each run starts from
    // its own protocol, goodbye and record.
    for (const Feeding feeding : EVERY_FEEDING) {
        Pop3Protocol protocol;
        // Stays empty until the FAREWELL step. It is constructed in place there from the protocol
        // as it stands at that moment.
        std::optional<Pop3Farewell> goodbye;
        QList<QByteArray> seen;
        TranscriptDriver driver;
        driver.reply = [&](const Pop3Reply& reply) {
            // Replies that arrive before the goodbye belong to the session itself and are left out
            // of seen.
            if (goodbye) {
                // For "+OK bye\r\n" answering QUIT, this appends "QUIT ok bye: close".
                seen.append(describeReply(reply) + ": " + said(goodbye->handle(reply)));
            }
        };
        driver.event = [&](int which) {
            // The transcripts in this test carry only the FAREWELL event.
            QCOMPARE(which, FAREWELL);
            goodbye.emplace(protocol);
            // In these rows begin() gives close when there is nothing to say goodbye on and wait
            // otherwise. Every later decision comes from handle().
            seen.append("begin: " + said(goodbye->begin()));
        };
        // play returns an empty string when the transcript played through, and anything else is
        // shown as the failure.
        const QString failure = play(protocol, transcript, feeding, driver);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(seen, actions);
    }
}

QTEST_APPLESS_MAIN(TestPop3Farewell)
#include "tst_pop3farewell.moc"
