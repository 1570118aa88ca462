/*
 * Checks decodeHeader and decodeSummary, which turn raw header bytes into displayable subject,
 * sender and date, and, for decodeHeader alone, the header's full text. Every field row feeds the
 * same bytes to both functions and expects the same value, so the summary has to agree with the
 * full decode. The rows cover RFC 2047 encoded words in several charsets, raw 8-bit text with no
 * declared charset, folding, broken encodings, control and bidi characters, and where the header
 * ends. longSubjectIsCut checks the bound on one field and the shorter cut for reading.
 */
#include "base/pop3/HeaderDecoder.h"
#include "base/text/DisplayText.h"

#include <QTest>

using namespace Qt::StringLiterals;
using posterak::pop3::decodeHeader;
using posterak::pop3::decodeSummary;
using posterak::pop3::MAX_FIELD_LENGTH;

namespace {

// The expected result of every row that carries this sentence, whatever its charset or encoding.
const QString CZECH = u"Příliš žluťoučký kůň úpěl ďábelské ódy"_s;

} // namespace

class TestHeaderDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void subject_data();
    void subject();
    void from_data();
    void from();
    void date_data();
    void date();
    void text_data();
    void text();
    void longSubjectIsCut();
};

void TestHeaderDecoder::subject_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("subject");

    // RFC 2047 §8: whitespace between adjacent encoded words is not shown.
    QTest::newRow("rfc2047 one word") << "Subject: (=?ISO-8859-1?Q?a?=)\r\n"_ba << u"(a)"_s;
    QTest::newRow("rfc2047 word and text") << "Subject: (=?ISO-8859-1?Q?a?= b)\r\n"_ba << u"(a b)"_s;
    QTest::newRow("rfc2047 two words") << "Subject: (=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=)\r\n"_ba << u"(ab)"_s;
    // Two spaces, or a fold, between encoded words vanish just as one space does.
    QTest::newRow("rfc2047 two words, two spaces")
        << "Subject: (=?ISO-8859-1?Q?a?=  =?ISO-8859-1?Q?b?=)\r\n"_ba << u"(ab)"_s;
    QTest::newRow("rfc2047 two words, folded")
        << "Subject: (=?ISO-8859-1?Q?a?=\r\n    =?ISO-8859-1?Q?b?=)\r\n"_ba << u"(ab)"_s;
    // In Q encoding an underscore is a space. Inside the second word it is kept, even though the
    // whitespace between the words is dropped.
    QTest::newRow("rfc2047 underscore") << "Subject: (=?ISO-8859-1?Q?a_b?=)\r\n"_ba << u"(a b)"_s;
    QTest::newRow("rfc2047 space in second charset")
        << "Subject: (=?ISO-8859-1?Q?a?= =?ISO-8859-2?Q?_b?=)\r\n"_ba << u"(a b)"_s;
    // Adjacent base64 words in different charsets are each converted in their own charset before
    // being joined.
    QTest::newRow("rfc2047 base64 across charsets") << "Subject: =?ISO-8859-1?B?SWYgeW91IGNhbiByZWFkIHRoaXMgeW8=?=\r\n"
                                                       " =?ISO-8859-2?B?dSB1bmRlcnN0YW5kIHRoZSBleGFtcGxlLg==?=\r\n"_ba
                                                    << u"If you can read this you understand the example."_s;

    QTest::newRow("utf-8 B")
        << "Subject: =?UTF-8?B?UMWZw61sacWhIMW+bHXFpW91xI1rw70ga8WvxYggw7pwxJtsIMSPw6FiZWxza8OpIMOzZHk=?="_ba << CZECH;
    QTest::newRow("utf-8 Q, lower case")
        << "Subject: =?utf-8?q?P=C5=99=C3=ADli=C5=A1_=C5=BElu=C5=A5ou=C4=8Dk=C3=BD_k=C5=AF=C5=88_=C3=BAp=C4=9Bl_"
           "=C4=8F=C3=A1belsk=C3=A9_=C3=B3dy?="_ba
        << CZECH;
    QTest::newRow("iso-8859-2 Q")
        << "Subject: =?iso-8859-2?Q?P=F8=EDli=B9_=BElu=BBou=E8k=FD_k=F9=F2_=FAp=ECl_=EF=E1belsk=E9_=F3dy?="_ba << CZECH;
    QTest::newRow("windows-1250 B")
        << "Subject: =?windows-1250?B?UPjtbGmaIJ5sdZ1vdehr/SBr+fIg+nDsbCDv4WJlbHNr6SDzZHk=?="_ba << CZECH;
    QTest::newRow("windows-1250 Q, text around")
        << "Subject: Re: =?windows-1250?Q?=8Elu=9Dou=E8k=FD_k=F9=F2?= [2]"_ba << u"Re: Žluťoučký kůň [2]"_s;
    // The expected text holds the whole letter, so the bytes of adjacent words in the same charset
    // have to be joined before they become text.
    QTest::newRow("letter split between base64 words")
        << "Subject: =?utf-8?B?b2LD?=\r\n =?utf-8?B?pHI=?=\r\n"_ba << u"obär"_s;
    QTest::newRow("padded base64 words") << "Subject: =?UTF-8?B?U2Noxa96a2E=?= =?UTF-8?B?IHYgcG9uZMSbbMOt?=\r\n"_ba
                                         << u"Schůzka v pondělí"_s;
    QTest::newRow("folded plain text") << "Subject: Porada\r\n\tv pondeli\r\n  v 9:00\r\n"_ba
                                       << u"Porada v pondeli v 9:00"_s;

    // With no declared charset, the UTF-8 bytes and the windows-1250 bytes must both come out as
    // the same sentence.
    QTest::newRow("raw utf-8")
        << "Subject: P\xc5\x99\xc3\xadli\xc5\xa1 \xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd"
           " k\xc5\xaf\xc5\x88 \xc3\xbap\xc4\x9bl \xc4\x8f\xc3\xa1\x62\x65lsk\xc3\xa9 \xc3\xb3\x64y\r\n"_ba
        << CZECH;
    QTest::newRow("raw windows-1250") << "Subject: P\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd k\xf9\xf2 \xfap\xecl "
                                         "\xef\xe1\x62\x65lsk\xe9 \xf3\x64y\r\n"_ba
                                      << CZECH;

    // An unknown charset still yields readable text instead of dropping the word.
    QTest::newRow("unknown charset keeps ascii")
        << "Subject: =?x-nonsense?Q?Zpr=E1va?= dnes\r\n"_ba << u"Zpráva dnes"_s;
    // A byte sequence that doesn't decode shows as '?'. Base64 that yields nothing drops the whole
    // word, leaving only the text after it.
    QTest::newRow("invalid utf-8 in a word") << "Subject: =?utf-8?q?a=C5b?=\r\n"_ba << u"a?b"_s;
    QTest::newRow("base64 cut short inside a letter")
        << "Subject: =?utf-8?b?xb5sdcWlb3Vja8O?= konec\r\n"_ba << u"žluťouck? konec"_s;
    QTest::newRow("base64 garbage") << "Subject: =?utf-8?b?!!!*?= konec\r\n"_ba << u"konec"_s;
    QTest::newRow("unterminated word stays as text") << "Subject: =?utf-8?q?abc\r\n"_ba << u"=?utf-8?q?abc"_s;

    // A NUL becomes a space and doesn't end the field; the next field is still read.
    QTest::newRow("NUL does not end the text") << "Subject: Ahoj\0svete\r\nFrom: a@b.cz\r\n"_ba << u"Ahoj svete"_s;
    // Bidi override and isolate characters are removed, whether raw or inside an encoded word, so
    // they can't reorder what is shown.
    QTest::newRow("bidi override removed") << "Subject: faktura\xe2\x80\xaetxt.exe\r\n"_ba << u"fakturatxt.exe"_s;
    QTest::newRow("bidi isolate in a word removed") << "Subject: =?utf-8?q?a=E2=81=A6b=E2=81=A9c?=\r\n"_ba << u"abc"_s;
    // A decoded CR LF becomes a single space in the subject, and so can't start a field of its
    // own.
    QTest::newRow("newline smuggled in a word")
        << "Subject: =?utf-8?q?Ahoj=0D=0AFrom:_boss@example.cz?=\r\n"_ba << u"Ahoj From: boss@example.cz"_s;
    // Field names match regardless of case and with a space before the colon. The first occurrence
    // wins, and lines that aren't fields are skipped.
    QTest::newRow("lower-case field name, space before colon") << "subject : hello\r\n"_ba << u"hello"_s;
    QTest::newRow("first of two subjects") << "Subject: one\r\nSubject: two\r\n"_ba << u"one"_s;
    QTest::newRow("garbage first line does not hide the rest")
        << "garbage\r\nSubject: still here\r\n"_ba << u"still here"_s;
    // A bare LF ends a line too. The first empty line ends the header, so nothing after it is
    // read.
    QTest::newRow("bare LF line ends") << "From: a@b.cz\nSubject: unix\n\n"_ba << u"unix"_s;
    QTest::newRow("body after the empty line ignored") << "From: a@b.cz\r\n\r\nSubject: body\r\n"_ba << QString();
    QTest::newRow("empty subject") << "Subject:\r\n"_ba << QString();
    QTest::newRow("empty header") << QByteArray() << QString();
}

void TestHeaderDecoder::subject()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, subject);

    QCOMPARE(decodeHeader(raw).subject, subject);
    QCOMPARE(decodeSummary(raw).subject, subject);
}

void TestHeaderDecoder::from_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("from");

    // Quotes around a plain name are dropped. They are added back only when the decoded name holds
    // a comma, as in "Novák, Jan".
    QTest::newRow("plain address") << "From: jan@example.cz\r\n"_ba << u"jan@example.cz"_s;
    QTest::newRow("name and address") << "From: Jan Novak <jan@example.cz>\r\n"_ba << u"Jan Novak <jan@example.cz>"_s;
    QTest::newRow("rfc2047 §8 name") << "From: =?ISO-8859-1?Q?Andr=E9?= Pirard <PIRARD@vm1.ulg.ac.be>\r\n"_ba
                                     << u"André Pirard <PIRARD@vm1.ulg.ac.be>"_s;
    QTest::newRow("iso-8859-2 name") << "From: =?iso-8859-2?Q?Ji=F8=ED_Dvo=F8=E1k?= <jiri@example.cz>\r\n"_ba
                                     << u"Jiří Dvořák <jiri@example.cz>"_s;
    QTest::newRow("name in padded base64 words")
        << "From: =?UTF-8?B?SmFuIA==?= =?UTF-8?B?Tm92w6Fr?= <jan@example.cz>\r\n"_ba << u"Jan Novák <jan@example.cz>"_s;
    QTest::newRow("quoted name") << "From: \"Jan Novak\" <jan@example.cz>\r\n"_ba << u"Jan Novak <jan@example.cz>"_s;
    QTest::newRow("name with comma stays quoted")
        << "From: =?utf-8?q?Nov=C3=A1k=2C_Jan?= <jan@example.cz>\r\n"_ba << u"\"Novák, Jan\" <jan@example.cz>"_s;
    QTest::newRow("raw windows-1250 name")
        << "From: Jan Nov\xe1k <jan@example.cz>\r\n"_ba << u"Jan Novák <jan@example.cz>"_s;
    QTest::newRow("raw utf-8 name") << "From: Jan Nov\xc3\xa1k <jan@example.cz>\r\n"_ba
                                    << u"Jan Novák <jan@example.cz>"_s;
    // Several addresses are unfolded and joined with ", ". A group keeps its name, colon and
    // semicolon.
    QTest::newRow("several addresses")
        << "From: Jan Novak <jan@example.cz>, petr@example.cz,\r\n =?utf-8?q?Eva_=C5=A0?= <eva@example.cz>\r\n"_ba
        << u"Jan Novak <jan@example.cz>, petr@example.cz, Eva Š <eva@example.cz>"_s;
    QTest::newRow("group") << "From: Kolegové: jan@example.cz, Petr <petr@example.cz>;\r\n"_ba
                           << u"Kolegové: jan@example.cz, Petr <petr@example.cz>;"_s;
    QTest::newRow("no address at all") << "From: nobody\r\n"_ba << u"nobody"_s;
    QTest::newRow("newline smuggled in the name")
        << "From: =?utf-8?q?Jan=0D=0ANov=C3=A1k?= <jan@example.cz>\r\n"_ba << u"Jan Novák <jan@example.cz>"_s;
    // Only From is read, never Sender.
    QTest::newRow("Sender is not From") << "Sender: jan@example.cz\r\nSubject: x\r\n"_ba << QString();
    QTest::newRow("no From") << "Subject: x\r\nDate: Tue, 1 Jul 2003 10:52:37 +0200\r\n"_ba << QString();
}

void TestHeaderDecoder::from()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, from);

    QCOMPARE(decodeHeader(raw).from, from);
    QCOMPARE(decodeSummary(raw).from, from);
}

void TestHeaderDecoder::date_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("date");

    // The date is shown as written, not parsed: folding is joined, the comment is kept, and
    // control characters like BEL are dropped.
    QTest::newRow("as it stands") << "Date: Tue, 1 Jul 2003 10:52:37 +0200\r\n"_ba
                                  << u"Tue, 1 Jul 2003 10:52:37 +0200"_s;
    QTest::newRow("folded, comment kept")
        << "Date: Tue, 1 Jul 2003\r\n 10:52:37 +0200 (CEST)\r\n"_ba << u"Tue, 1 Jul 2003 10:52:37 +0200 (CEST)"_s;
    QTest::newRow("not a date") << "Date: zitra\x07\r\n"_ba << u"zitra"_s;
    QTest::newRow("missing") << "Subject: x\r\n"_ba << QString();
}

void TestHeaderDecoder::date()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, date);

    QCOMPARE(decodeHeader(raw).date, date);
    QCOMPARE(decodeSummary(raw).date, date);
}

void TestHeaderDecoder::text_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("text");

    // The full text keeps folding but turns the tab into a single space. It drops the trailing CR
    // LF and everything from the empty line on.
    QTest::newRow("plain fields, folding kept")
        << "Received: from a.example.cz\r\n\tby b.example.cz; Tue, 1 Jul 2003\r\nSubject: Hi\r\n\r\n"_ba
        << u"Received: from a.example.cz\r\n by b.example.cz; Tue, 1 Jul 2003\r\nSubject: Hi"_s;
    // Encoded fields are decoded and unfolded onto one line, unlike plain folded fields.
    QTest::newRow("encoded field decoded on one line")
        << "From: =?utf-8?q?Jan_Nov=C3=A1k?= <jan@example.cz>\r\nSubject: =?utf-8?B?U2Noxa96a2E=?=\r\n"
           " =?UTF-8?B?IHYgcG9uZMSbbMOt?=\r\n"_ba
        << u"From: Jan Novák <jan@example.cz>\r\nSubject: Schůzka v pondělí"_s;
    QTest::newRow("raw windows-1250") << "Subject: \x8elu\x9dou\xe8k\xfd k\xf9\xf2\r\n"_ba
                                      << u"Subject: Žluťoučký kůň"_s;
    // In the full text, a smuggled CR LF becomes two spaces, so no forged "From:" line starts.
    QTest::newRow("smuggled newline forges no line")
        << "Subject: =?utf-8?q?Ahoj=0D=0AFrom:_boss@example.cz?=\r\nX-A: b\r\n"_ba
        << u"Subject: Ahoj  From: boss@example.cz\r\nX-A: b"_s;
    // ESC and DEL are removed, but the printable "[31m" that followed ESC stays.
    QTest::newRow("control characters and bidi removed") << "Subject: a\x1b[31mb\xe2\x80\xae"
                                                            "c\x7f\r\n"_ba
                                                         << u"Subject: a[31mbc"_s;
    QTest::newRow("NUL kept as space") << "X-A: a\0b\r\n"_ba << u"X-A: a b"_s;
    QTest::newRow("line that is no field kept")
        << "garbage line\r\nSubject: x\r\n"_ba << u"garbage line\r\nSubject: x"_s;
    QTest::newRow("bare LF becomes CR LF") << "A: 1\nB: 2\n"_ba << u"A: 1\r\nB: 2"_s;
    QTest::newRow("body not shown") << "A: 1\r\n\r\nbody\r\n"_ba << u"A: 1"_s;
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestHeaderDecoder::text()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, text);

    QCOMPARE(decodeHeader(raw).text, text);
}

void TestHeaderDecoder::longSubjectIsCut()
{
    // "slovo " is 6 bytes, repeated 102400 / 6 = 17066 times: 102396 bytes, far beyond
    // MAX_FIELD_LENGTH.
    const QByteArray words = QByteArray("slovo ").repeated(100 * 1024 / 6);
    const auto header = decodeHeader("From: a@b.cz\r\nSubject: " + words + "\r\n");

    // Kept whole as far as anyone means it, with a mark where even that is cut; cut again for reading.
    QCOMPARE(header.subject, QString::fromLatin1(words.left(MAX_FIELD_LENGTH)).trimmed() + u'…');
    QCOMPARE(posterak::displaytext::cutForReading(header.subject),
             QString::fromLatin1(words.left(500)).trimmed() + u'…');
    QCOMPARE(header.from, u"a@b.cz"_s);
    // The summary applies the same bound, giving the same subject and sender as the full decode.
    const auto summary = decodeSummary("From: a@b.cz\r\nSubject: " + words + "\r\n");
    QCOMPARE(summary.subject, header.subject);
    QCOMPARE(summary.from, header.from);
}

QTEST_GUILESS_MAIN(TestHeaderDecoder)
#include "tst_headerdecoder.moc"
