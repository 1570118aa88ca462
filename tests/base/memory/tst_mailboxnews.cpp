/*
 * Tests MailboxNews::learn. It compares a RememberedMailbox with what a check saw on the server:
 * the count and, if the server was listed, each message's summary. From that it decides what is
 * news, what to announce, what to write, what to remove, and whether to learn quietly. The helpers
 * build remembered and listed messages from short strings of words. The table's Before describes
 * the memory as it stood before the check. A second test checks that headers already remembered
 * are reused, and that only newly read ones are written.
 */
#include "base/memory/MailboxNews.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak;

namespace {

// NOW is the time of the check. Rows written as new must carry it, while remembered messages keep
// EARLIER.
constexpr qint64 NOW = 1'750'000'000'000;
constexpr qint64 EARLIER = 1'700'000'000'000;

// "uid size [announced] [seen] [subject=TEXT]": a message the memory holds.
RememberedMessage remembered(const QString& entry)
{
    // The words are split on single blanks, so a subject written here can hold no blank.
    const QStringList words = entry.split(u' ');
    RememberedMessage message;
    message.uid = words.value(0);
    // A missing size word parses as 0.
    message.size = words.value(1).toLongLong();
    message.firstSeen = EARLIER;
    message.announced = words.contains(u"announced"_s);
    message.seen = words.contains(u"seen"_s);
    for (const QString& word : words) {
        if (word.startsWith(u"subject="_s)) {
            message.headerRead = true;
            // mid(8) drops the eight characters of "subject=".
            message.subject = word.mid(8);
        }
    }
    return message;
}

// "uid size [subject=TEXT]": a message as a listing gives it; with a subject, its header was read.
pop3::MessageSummary listed(const QString& entry, int number)
{
    const QStringList words = entry.split(u' ');
    pop3::MessageSummary message;
    message.number = number;
    // "-" stands for a listing that gave no unique id, and it becomes an empty uid.
    message.uid = words.value(0) == "-"_L1 ? QString() : words.value(0);
    message.size = words.value(1).toLongLong();
    for (const QString& word : words) {
        if (word.startsWith(u"subject="_s)) {
            message.headerRead = true;
            message.subject = word.mid(8);
        }
    }
    return message;
}

// Before holds the memory before the check: whether the mailbox was known, the count remembered,
// its messages in remembered()'s notation, and whether its memory was lost to damage.
struct Before
{
    // The default is known, so only rows about first checks set it to false.
    bool known = true;
    int count = 0;
    QStringList messages;
    bool lost = false;
};

} // namespace

Q_DECLARE_METATYPE(Before)

class TestMailboxNews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void learn_data();
    void learn();
    void headersFromTheMemory();
};

void TestMailboxNews::learn_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<int>("count");
    // A row of "unchanged" means the check did STAT alone, and learn gets no listing at all.
    QTest::addColumn<QStringList>("seen"); // "unchanged": STAT alone, no listing
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<int>("unannounced");
    QTest::addColumn<QStringList>("fresh"); // rows written for messages no earlier check saw
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("unseen");

    const QStringList unchanged{u"unchanged"_s};
    // Two messages, both already announced and seen: the usual memory after an earlier check.
    const Before twoAnnounced{true, 2, {u"a 100 announced seen"_s, u"b 200 announced seen"_s}};

    // A new user, or a new account: the mail that waited when they came is news.
    QTest::newRow("a mailbox the memory did not know: what waits is news")
        << Before{false, 0, {}} << 2 << QStringList{u"a 100"_s, u"b 200"_s} << false << 2 << QStringList{u"a"_s, u"b"_s}
        << QStringList{} << QStringList{u"a"_s, u"b"_s};
    // Being lost, as opposed to never known, makes learn quiet. The rows are then written as
    // already announced and seen, so nothing is reported.
    QTest::newRow("a mailbox whose memory was lost to damage is learnt quietly")
        << Before{false, 0, {}, true} << 2 << QStringList{u"a 100"_s, u"b 200"_s} << true << 0
        << QStringList{u"a"_s, u"b"_s} << QStringList{} << QStringList{};
    QTest::newRow("a delivered message is news")
        << twoAnnounced << 3 << QStringList{u"a 100"_s, u"b 200"_s, u"c 300"_s} << false << 1 << QStringList{u"c"_s}
        << QStringList{} << QStringList{u"c"_s};
    QTest::newRow("nothing new") << twoAnnounced << 2 << QStringList{u"a 100"_s, u"b 200"_s} << false << 0
                                 << QStringList{} << QStringList{} << QStringList{};
    // With no listing, learn counts from the memory. "b" was never announced, so it is still one
    // to announce and still unseen.
    QTest::newRow("unchanged: what was not announced yet still counts")
        << Before{true, 2, {u"a 100 announced seen"_s, u"b 200"_s}} << 2 << unchanged << false << 1 << QStringList{}
        << QStringList{} << QStringList{u"b"_s};
    QTest::newRow("unchanged: a message the user saw listed is no longer new, nor announced")
        << Before{true, 2, {u"a 100 announced seen"_s, u"b 200 seen"_s}} << 2 << unchanged << false << 0
        << QStringList{} << QStringList{} << QStringList{};
    // "seen" ends a message being new. "announced" only stops a second announcement.
    QTest::newRow("announced but not seen listed: still new, not announced again")
        << Before{true, 2, {u"a 100 announced seen"_s, u"b 200 announced"_s}} << 2
        << QStringList{u"a 100"_s, u"b 200"_s} << false << 0 << QStringList{} << QStringList{} << QStringList{u"b"_s};
    QTest::newRow("a message gone from the server leaves the memory")
        << twoAnnounced << 1 << QStringList{u"a 100"_s} << false << 0 << QStringList{} << QStringList{u"b"_s}
        << QStringList{};
    QTest::newRow("an empty mailbox forgets everything")
        << twoAnnounced << 0 << QStringList{} << false << 0 << QStringList{} << QStringList{u"a"_s, u"b"_s}
        << QStringList{};
    // Matching on unique id alone would keep "b". Its size changed from 200 to 250, so it is
    // treated as another message.
    QTest::newRow("a unique id given again to a message of another size is news")
        << twoAnnounced << 2 << QStringList{u"a 100"_s, u"b 250"_s} << false << 1 << QStringList{u"b"_s}
        << QStringList{} << QStringList{u"b"_s};
    QTest::newRow("a unique id given again to a message of another header is news")
        << Before{true, 1, {u"a 100 announced seen subject=Faktura"_s}} << 1 << QStringList{u"a 100 subject=Porada"_s}
        << false << 1 << QStringList{u"a"_s} << QStringList{} << QStringList{u"a"_s};
    // The old and new sizes match one to one, 100, 200 and 300, with no old id left. The new ids
    // are taken over quietly and the old rows removed.
    QTest::newRow("every id changed, the messages stayed: a moved server, learnt quietly")
        << Before{true, 3, {u"a 100 announced seen"_s, u"b 200 announced seen"_s, u"c 300 announced seen"_s}} << 3
        << QStringList{u"x 100"_s, u"y 200"_s, u"z 300"_s} << true << 0 << QStringList{u"x"_s, u"y"_s, u"z"_s}
        << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{};
    QTest::newRow("every id changed and the messages too: all of them news")
        << twoAnnounced << 2 << QStringList{u"x 555"_s, u"y 666"_s} << false << 2 << QStringList{u"x"_s, u"y"_s}
        << QStringList{u"a"_s, u"b"_s} << QStringList{u"x"_s, u"y"_s};
    // Because "a" is still listed, the ids are not treated as moved, and "y" and "z" are news even
    // though their sizes match.
    QTest::newRow("one message left of the old ones: no migration")
        << Before{true, 3, {u"a 100 announced seen"_s, u"b 200 announced seen"_s, u"c 300 announced seen"_s}} << 3
        << QStringList{u"a 100"_s, u"y 200"_s, u"z 300"_s} << false << 2 << QStringList{u"y"_s, u"z"_s}
        << QStringList{u"b"_s, u"c"_s} << QStringList{u"y"_s, u"z"_s};
    // With empty uids nothing can be remembered per message, so news comes from the count alone: 3
    // − 2 = 1, and no rows are written.
    QTest::newRow("a server without unique ids: the count grew by one")
        << Before{true, 2, {}} << 3 << QStringList{u"- 100"_s, u"- 200"_s, u"- 300"_s} << false << 1 << QStringList{}
        << QStringList{} << QStringList{};
    QTest::newRow("a server without unique ids, unchanged")
        << Before{true, 2, {}} << 2 << unchanged << false << 0 << QStringList{} << QStringList{} << QStringList{};
    // An unknown mailbox that is not lost makes every message news: 2 to announce, still with no
    // rows.
    QTest::newRow("a server without unique ids, first checked: every message is news")
        << Before{false, 0, {}} << 2 << QStringList{u"- 100"_s, u"- 200"_s} << false << 2 << QStringList{}
        << QStringList{} << QStringList{};
    QTest::newRow("a server without unique ids, its memory lost: learnt quietly")
        << Before{false, 0, {}, true} << 2 << QStringList{u"- 100"_s, u"- 200"_s} << true << 0 << QStringList{}
        << QStringList{} << QStringList{};
}

void TestMailboxNews::learn()
{
    QFETCH(Before, before);
    QFETCH(int, count);
    QFETCH(QStringList, seen);
    QFETCH(bool, quiet);
    QFETCH(int, unannounced);
    QFETCH(QStringList, fresh);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, unseen);

    RememberedMailbox mailbox;
    mailbox.known = before.known;
    mailbox.lost = before.lost;
    mailbox.count = before.count;
    // The memory counts as listed only when known and either holding messages or empty. A known
    // count of 2 with no messages is therefore a memory from a server without unique ids, kept by
    // count only.
    mailbox.listed = before.known && (!before.messages.isEmpty() || before.count == 0);
    for (const QString& entry : before.messages) {
        const RememberedMessage message = remembered(entry);
        mailbox.messages.insert(message.uid, message);
    }
    // The size is 0 and there is no listing, which is a STAT-only check unless the row lists
    // messages.
    SeenOnServer server{count, 0, std::nullopt};
    if (seen != QStringList{u"unchanged"_s}) {
        server.messages = QList<pop3::MessageSummary>{};
        for (const QString& entry : seen) {
            // Messages are numbered from 1 in listing order, as POP3 numbers them.
            server.messages->append(listed(entry, int(server.messages->size() + 1)));
        }
    }

    const MailboxNews news = MailboxNews::learn(mailbox, server, NOW);

    QCOMPARE(news.quiet, quiet);
    QCOMPARE(news.unannounced, unannounced);
    // Only the contents of removed and unseen are checked, so both are sorted before the
    // comparison.
    QStringList gone = news.removed;
    gone.sort();
    QCOMPARE(gone, removed);
    QStringList notSeen = news.unseen.values();
    notSeen.sort();
    QCOMPARE(notSeen, unseen);
    QCOMPARE(news.count, count);
    // What is new is written with the time it was first seen, told or not as the check decided.
    QStringList written;
    for (const RememberedMessage& message : news.written) {
        written.append(message.uid);
        QCOMPARE(message.firstSeen, NOW);
        // A quiet learn writes its rows as already announced and seen. Otherwise they wait to be
        // announced.
        QCOMPARE(message.announced, quiet);
        QCOMPARE(message.seen, quiet);
    }
    QCOMPARE(written, fresh);
    // When the server was listed, the news holds one summary per listed message.
    if (server.messages) {
        QCOMPARE(news.messages.size(), server.messages->size());
    }
}

// Check now asks the server only for headers the memory lacks: the others are shown from the memory, and a header
// read now is kept for the next time.
void TestMailboxNews::headersFromTheMemory()
{
    // "a" is remembered with its header and "b" without one. In the listing, only "b" comes with a
    // subject, read in this check.
    RememberedMailbox mailbox;
    mailbox.known = true;
    mailbox.listed = true;
    mailbox.count = 2;
    RememberedMessage cached = remembered(u"a 100 announced seen subject=Faktura"_s);
    cached.from = u"Jan Novák <jan@example.cz>"_s;
    cached.date = u"Mon, 1 Sep 2025 10:00:00 +0200"_s;
    mailbox.messages.insert(cached.uid, cached);
    mailbox.messages.insert(u"b"_s, remembered(u"b 200 announced seen"_s));

    // The check saw 2 messages of 300 bytes in all.
    SeenOnServer server{2, 300,
                        QList<pop3::MessageSummary>{listed(u"a 100"_s, 1), listed(u"b 200 subject=Porada"_s, 2)}};
    const MailboxNews news = MailboxNews::learn(mailbox, server, NOW);

    QCOMPARE(news.messages.size(), 2);
    // "a" was listed without a header, so its sender, subject and date come from the memory.
    QCOMPARE(news.messages.at(0).from, cached.from);
    QCOMPARE(news.messages.at(0).subject, u"Faktura"_s);
    QCOMPARE(news.messages.at(0).date, cached.date);
    QCOMPARE(news.messages.at(1).subject, u"Porada"_s);
    // Only "b" is written, because the header read for it is new to the memory. "a" already had
    // its header.
    QCOMPARE(news.written.size(), 1);
    QCOMPARE(news.written.at(0).uid, u"b"_s);
    QVERIFY(news.written.at(0).headerRead);
    QCOMPARE(news.written.at(0).subject, u"Porada"_s);
    // Reading a header makes nothing new.
    QVERIFY(news.written.at(0).announced);
    // The row keeps its first-seen time and its announced mark, so the written header does not
    // make the message news.
    QCOMPARE(news.written.at(0).firstSeen, EARLIER);
    QCOMPARE(news.unannounced, 0);
}

QTEST_GUILESS_MAIN(TestMailboxNews)
#include "tst_mailboxnews.moc"
