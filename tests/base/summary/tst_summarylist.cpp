/*
 * Tests SummaryList, the table model of listed messages, without a server. It covers how
 * applyDeletion removes deleted rows and renumbers the rest of their mailbox, the cells and
 * headers it shows, clear, and how MailboxKey finds a row's account in an AccountTable. Rows are
 * written as short texts such as A3 or A'3 and expanded by rowFromText; textFromRow turns them
 * back for comparison. The lookup rows show that name, server and user must all match.
 */
#include "base/accounts/AccountTable.h"
#include "base/summary/MailboxKey.h"
#include "base/summary/SummaryList.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak;

namespace {

// A row written as the test tables show it: "A3" is message 3 of account A on pop.a.cz; "A'3" the same
// account name on another server.
SummaryRow rowFromText(const QString& text)
{
    SummaryRow row;
    row.account = text.left(1);
    // A second character of ' marks the other server, and the number starts one character later:
    // A'12 gives account A, server pop.other.cz and number 12.
    const bool otherServer = text.mid(1, 1) == u"'";
    // Without the mark the server follows the account: B gives pop.b.cz.
    row.server = (otherServer ? u"pop.other.cz"_s : u"pop.%1.cz"_s.arg(row.account.toLower()));
    row.user = u"jana"_s;
    row.number = text.mid(otherServer ? 2 : 1).toInt();
    row.from = u"From %1"_s.arg(text);
    row.subject = u"Subject %1"_s.arg(text);
    row.uid = u"uid-%1"_s.arg(text);
    return row;
}

QString textFromRow(const SummaryRow& row)
{
    // Only pop.other.cz gets the mark back, so each text in these tables survives the trip through
    // rowFromText and textFromRow unchanged.
    const bool otherServer = row.server == u"pop.other.cz";
    return row.account + (otherServer ? u"'"_s : QString()) + QString::number(row.number);
}

void fill(SummaryList& list, const QStringList& rows)
{
    for (const QString& text : rows) {
        list.append(rowFromText(text));
    }
}

QStringList shown(const SummaryList& list)
{
    QStringList result;
    for (const SummaryRow& row : list.rows()) {
        result.append(textFromRow(row));
    }
    return result;
}

} // namespace

class TestSummaryList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void renumbering_data();
    void renumbering();
    void renumberingKeepsSendersAndSubjects();
    void cells_data();
    void cells();
    void headers();
    void clearDropsEveryRow();
    void mailboxLookup_data();
    void mailboxLookup();
};

void TestSummaryList::renumbering_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("mailbox");
    // deletedRows are zero-based list rows and serverNumbers the numbers the server deleted them
    // under, paired by position.
    QTest::addColumn<QList<int>>("deletedRows");
    QTest::addColumn<QList<int>>("serverNumbers");
    QTest::addColumn<QStringList>("after");

    const QStringList sixRows{u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"B1"_s, u"B2"_s};
    // A2 is row 1 and was message 2; after it goes, A3 and A4 become A2 and A3, while B keeps its
    // numbers, being another mailbox.
    QTest::newRow("one message, the rows below move up") << sixRows << u"A2"_s << QList<int>{1} << QList<int>{2}
                                                         << QStringList{u"A1"_s, u"A2"_s, u"A3"_s, u"B1"_s, u"B2"_s};
    QTest::newRow("two neighbours in one session") << sixRows << u"A2"_s << QList<int>{1, 2} << QList<int>{2, 3}
                                                   << QStringList{u"A1"_s, u"A2"_s, u"B1"_s, u"B2"_s};
    // Messages 1 and 3 of A are deleted: the old A2 drops one to A1, and the old A4 drops two to
    // A2.
    QTest::newRow("two apart in one session") << sixRows << u"A1"_s << QList<int>{0, 2} << QList<int>{1, 3}
                                              << QStringList{u"A1"_s, u"A2"_s, u"B1"_s, u"B2"_s};
    // Rows and numbers are paired by position, so naming them in reverse order gives the same
    // result.
    QTest::newRow("rows named out of order") << sixRows << u"A1"_s << QList<int>{2, 0} << QList<int>{3, 1}
                                             << QStringList{u"A1"_s, u"A2"_s, u"B1"_s, u"B2"_s};
    QTest::newRow("last row of the list") << sixRows << u"B2"_s << QList<int>{5} << QList<int>{2}
                                          << QStringList{u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"B1"_s};
    QTest::newRow("last message of an account before the next")
        << sixRows << u"A4"_s << QList<int>{3} << QList<int>{4}
        << QStringList{u"A1"_s, u"A2"_s, u"A3"_s, u"B1"_s, u"B2"_s};
    QTest::newRow("first row of the next account") << sixRows << u"B1"_s << QList<int>{4} << QList<int>{1}
                                                   << QStringList{u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"B1"_s};
    QTest::newRow("every row of the list")
        << QStringList{u"A1"_s, u"A2"_s} << u"A1"_s << QList<int>{0, 1} << QList<int>{1, 2} << QStringList{};
    QTest::newRow("same name on another server untouched")
        << QStringList{u"A1"_s, u"A2"_s, u"A'1"_s, u"A'2"_s} << u"A1"_s << QList<int>{0} << QList<int>{1}
        << QStringList{u"A1"_s, u"A'1"_s, u"A'2"_s};
    // B1 and B2 lie around the deleted A1; the old A2 becomes A1 and the B rows keep theirs, each
    // row moving only by deletions in its own mailbox.
    QTest::newRow("rows of one mailbox not next to each other")
        << QStringList{u"B1"_s, u"A1"_s, u"B2"_s, u"A2"_s} << u"A1"_s << QList<int>{1} << QList<int>{1}
        << QStringList{u"B1"_s, u"B2"_s, u"A1"_s};
    // As if A2's deletion had failed: it is not in deletedRows, so it stays listed but still drops
    // to number 1, below the deleted message 1.
    QTest::newRow("failed neighbour keeps its text and follows the server")
        << QStringList{u"A1"_s, u"A2"_s, u"A3"_s} << u"A1"_s << QList<int>{0} << QList<int>{1}
        << QStringList{u"A1"_s, u"A2"_s};
    QTest::newRow("nothing deleted changes nothing")
        << QStringList{u"A1"_s, u"A2"_s} << u"A1"_s << QList<int>{} << QList<int>{} << QStringList{u"A1"_s, u"A2"_s};
    // Another client removed a message since the check: the server found A3 under number 2.
    QTest::newRow("message found under another number")
        << QStringList{u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s} << u"A3"_s << QList<int>{2} << QList<int>{2}
        << QStringList{u"A1"_s, u"A2"_s, u"A3"_s};
}

void TestSummaryList::renumbering()
{
    QFETCH(QStringList, before);
    QFETCH(QString, mailbox);
    QFETCH(QList<int>, deletedRows);
    QFETCH(QList<int>, serverNumbers);
    QFETCH(QStringList, after);

    SummaryList list;
    fill(list, before);
    // MailboxKey::of builds the key from a row, so the mailbox column names any row of the mailbox
    // to change.
    list.applyDeletion(MailboxKey::of(rowFromText(mailbox)), deletedRows, serverNumbers);
    QCOMPARE(shown(list), after);
}

void TestSummaryList::renumberingKeepsSendersAndSubjects()
{
    SummaryList list;
    fill(list, {u"A1"_s, u"A2"_s, u"A3"_s});
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    // list.row(0) is A1, so the key is mailbox A on pop.a.cz, and message 1 at row 0 is deleted.
    list.applyDeletion(MailboxKey::of(list.row(0)), {0}, {1});
    // A view keeps its selection and scroll place only when told which rows left.
    QCOMPARE(removed.size(), 1);
    // Row 1 now holds the old A3: its sender, subject and uid stay, and only its number drops from
    // 3 to 2.
    QCOMPARE(list.row(1).from, u"From A3"_s);
    QCOMPARE(list.row(1).subject, u"Subject A3"_s);
    QCOMPARE(list.row(1).uid, u"uid-A3"_s);
    QCOMPARE(list.row(1).number, 2);
}

void TestSummaryList::cells_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("cells");

    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("subject");

    QTest::newRow("listed message") << u"B12"_s << QStringList{u"B"_s, u"From B12"_s, u"Subject B12"_s, u"12"_s}
                                    << u"From B12"_s << u"Subject B12"_s;
    // An empty or whitespace-only sender or subject is shown as a placeholder text instead of a
    // blank cell.
    QTest::newRow("no sender, no subject")
        << u"B1"_s << QStringList{u"B"_s, u"(bez odesílatele)"_s, u"(bez předmětu)"_s, u"1"_s} << QString()
        << QString();
    QTest::newRow("blank sender and subject")
        << u"B1"_s << QStringList{u"B"_s, u"(bez odesílatele)"_s, u"(bez předmětu)"_s, u"1"_s} << u"  "_s << u"\t"_s;
}

void TestSummaryList::cells()
{
    QFETCH(QString, row);
    QFETCH(QStringList, cells);
    QFETCH(QString, from);
    QFETCH(QString, subject);

    SummaryList list;
    SummaryRow listed = rowFromText(row);
    // The row text fixes the account and number, while from and subject replace the values
    // rowFromText made up.
    listed.from = from;
    listed.subject = subject;
    list.append(listed);
    QCOMPARE(list.rowCount(), 1);
    // The column count must match the four expected cells: account, sender, subject and number.
    QCOMPARE(list.columnCount(), cells.size());
    for (int column = 0; column < cells.size(); ++column) {
        QCOMPARE(list.data(list.index(0, column)).toString(), cells.at(column));
    }
}

void TestSummaryList::headers()
{
    SummaryList list;
    QStringList titles;
    for (int column = 0; column < list.columnCount(); ++column) {
        titles.append(list.headerData(column, Qt::Horizontal).toString());
    }
    QCOMPARE(titles, (QStringList{u"Účet"_s, u"Od"_s, u"Předmět"_s, u"ID v účtu"_s}));
}

void TestSummaryList::clearDropsEveryRow()
{
    SummaryList list;
    fill(list, {u"A1"_s, u"B1"_s});
    // holdsMessages is true once rows are appended and false after clear, and the list takes new
    // rows again afterwards.
    QVERIFY(list.holdsMessages());
    list.clear();
    QVERIFY(!list.holdsMessages());
    QCOMPARE(list.rowCount(), 0);
    fill(list, {u"C1"_s});
    QCOMPARE(shown(list), QStringList{u"C1"_s});
}

void TestSummaryList::mailboxLookup_data()
{
    QTest::addColumn<QList<Account>>("accounts");
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("found"); // -1: none

    // a and aElsewhere share name and user and differ in server, the case the first two data rows
    // tell apart.
    const Account a{u"A"_s, u"pop.a.cz"_s, u"jana"_s, u"heslo"_s, u"5"_s, true};
    const Account aElsewhere{u"A"_s, u"pop.other.cz"_s, u"jana"_s, u"jine"_s, u"5"_s, true};
    // Each variant changes one field of a: the user, the name or active.
    Account aOtherUser = a;
    aOtherUser.user = u"petr"_s;
    Account renamed = a;
    renamed.name = u"Z"_s;
    Account inactive = a;
    inactive.active = false;

    QTest::newRow("same name, the row's server second") << QList<Account>{a, aElsewhere} << u"A'1"_s << 1;
    QTest::newRow("same name, the row's server first") << QList<Account>{a, aElsewhere} << u"A1"_s << 0;
    QTest::newRow("same name, other user only") << QList<Account>{aOtherUser} << u"A1"_s << -1;
    // When the same mailbox appears twice, the first matching index wins: 1, not 2.
    QTest::newRow("twice the same mailbox: the first") << QList<Account>{aOtherUser, a, a} << u"A1"_s << 1;
    QTest::newRow("account renamed since the check") << QList<Account>{renamed} << u"A1"_s << -1;
    // active takes no part in the lookup.
    QTest::newRow("inactive account still found") << QList<Account>{inactive} << u"A1"_s << 0;
    QTest::newRow("empty table") << QList<Account>{} << u"A1"_s << -1;
}

void TestSummaryList::mailboxLookup()
{
    QFETCH(QList<Account>, accounts);
    QFETCH(QString, row);
    QFETCH(int, found);

    AccountTable table(u"Nečinný"_s);
    table.setAccounts(accounts);
    // findIn returns an empty optional when no account matches, compared here as -1.
    const std::optional<int> match = MailboxKey::of(rowFromText(row)).findIn(table);
    QCOMPARE(match.value_or(-1), found);
}

QTEST_GUILESS_MAIN(TestSummaryList)
#include "tst_summarylist.moc"
