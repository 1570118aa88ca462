/*
 * Builds the sample mailboxes the test servers are filled from: fixed messages that each cover one
 * way a header can carry a sender and a subject, generated numbered messages, and a message padded
 * to an exact size. Each SampleMessage carries the raw bytes with CR LF line ends, together with
 * the sender and subject the program should show after decoding them. mailboxes() groups the
 * messages into named sets, and mailbox() searches those sets for one user.
 */
#include "SampleMail.h"

#include <array>
#include <cctype>

using namespace Qt::StringLiterals;

namespace posterak::testing {

namespace {

QByteArray compose(const QByteArrayList& fields, const QByteArray& body)
{
    // Every message starts with the same trace fields, the second folded onto a tab-led line. Each
    // given field is followed by CR LF and may carry folds of its own, and the header ends with
    // MIME-Version and a blank line.
    QByteArray message = "Return-Path: <bounce@example.cz>\r\n"
                         "Received: from mx.example.cz (mx.example.cz [192.0.2.25])\r\n"
                         "\tby pop.example.cz with ESMTPS id 4XYZ1234; Mon, 14 Oct 2024 09:15:02 +0200\r\n";
    for (const QByteArray& field : fields) {
        message += field + "\r\n";
    }
    message += "MIME-Version: 1.0\r\n\r\n";
    message += body;
    return message;
}

// Shared by the messages whose bodies are UTF-8; a body in any other charset gets a Content-Type
// of its own.
const QByteArray UTF8_TEXT = "Content-Type: text/plain; charset=utf-8\r\n"
                             "Content-Transfer-Encoding: 8bit";

SampleMessage dvorak()
{
    // Sender and subject are both UTF-8 encoded words, one in Q and one in B encoding, with the
    // expected shown texts beside them.
    return {compose({"From: =?UTF-8?Q?Ji=C5=99=C3=AD_Dvo=C5=99=C3=A1k?= <jiri.dvorak@example.cz>",
                     "To: jan.novak@example.cz", "Date: Mon, 14 Oct 2024 09:15:00 +0200", "Message-ID: <1@example.cz>",
                     "Subject: =?UTF-8?B?UMWZw61sacWhIMW+bHXFpW91xI1rw70ga8WvxYggw7pwxJtsIMSPw6FiZWxza8OpIMOzZHk=?=",
                     UTF8_TEXT},
                    "Dobrý den,\r\nposílám slíbené podklady.\r\n"),
            u"Jiří Dvořák <jiri.dvorak@example.cz>"_s, u"Příliš žluťoučký kůň úpěl ďábelské ódy"_s};
}

SampleMessage nemcova()
{
    // Encoded words in ISO-8859-2, with the charset name in upper case in one field and lower case
    // in the other, and a body of raw bytes in that charset.
    return {compose({"From: =?ISO-8859-2?Q?Bo=BEena_N=ECmcov=E1?= <bozena@example.cz>", "To: jan.novak@example.cz",
                     "Date: Tue, 15 Oct 2024 14:02:11 +0200", "Message-ID: <2@example.cz>",
                     "Subject: =?iso-8859-2?Q?Sch=F9ze_v=FDboru_v_=FAter=FD?=",
                     "Content-Type: text/plain; charset=iso-8859-2", "Content-Transfer-Encoding: 8bit"},
                    "Sch\xf9ze bude v 17 hodin.\r\n"),
            u"Božena Němcová <bozena@example.cz>"_s, u"Schůze výboru v úterý"_s};
}

SampleMessage horak()
{
    // Folded fields: the sender between name and address, the subject between two encoded words,
    // whose white space between them does not count (RFC 2047, section 6.2).
    return {compose({"From: =?utf-8?q?Pavel_Hor=C3=A1k?=\r\n <pavel.horak@example.cz>", "To: jan.novak@example.cz",
                     "Date: Wed, 16 Oct 2024 08:30:45 +0200", "Message-ID: <3@example.cz>",
                     "Subject: =?UTF-8?Q?Pozv=C3=A1nka_na?=\r\n =?UTF-8?Q?_sv=C4=9Btov=C3=BD_den?=", UTF8_TEXT},
                    "Zveme vás.\r\n"),
            u"Pavel Horák <pavel.horak@example.cz>"_s, u"Pozvánka na světový den"_s};
}

SampleMessage cerna()
{
    // Raw UTF-8 in the header, as many mailers send today without encoded words.
    return {compose({"From: Šárka Černá <sarka.cerna@example.cz>", "To: jan.novak@example.cz",
                     "Date: Thu, 17 Oct 2024 19:45:00 +0200", "Message-ID: <4@example.cz>",
                     "Subject: Účtenka č. 42 za září", UTF8_TEXT},
                    "Účtenka je v příloze.\r\n"),
            u"Šárka Černá <sarka.cerna@example.cz>"_s, u"Účtenka č. 42 za září"_s};
}

SampleMessage mala()
{
    // Raw windows-1250 in the header, as old Czech Windows mailers sent it.
    return {compose({"From: \x8e"
                     "ofie Mal\xe1 <zofie.mala@example.cz>",
                     "To: jan.novak@example.cz", "Date: Fri, 18 Oct 2024 07:05:00 +0200", "Message-ID: <5@example.cz>",
                     "Subject: \x8e\xe1"
                     "dost o dovolenou",
                     "Content-Type: text/plain; charset=windows-1250", "Content-Transfer-Encoding: 8bit"},
                    "Pros\xedm o dovolenou.\r\n"),
            u"Žofie Malá <zofie.mala@example.cz>"_s, u"Žádost o dovolenou"_s};
}

SampleMessage newsletter()
{
    // Plain ASCII with the subject folded inside its text; unfolding drops the CR LF and keeps the
    // single space before the next word.
    return {compose({"From: newsletter@example.com", "To: jan.novak@example.cz",
                     "Date: Sat, 19 Oct 2024 06:00:00 +0000", "Message-ID: <6@example.com>",
                     "Subject: Weekly report for the\r\n project team", "Content-Type: text/plain; charset=us-ascii"},
                    "Nothing new this week.\r\n"),
            u"newsletter@example.com"_s, u"Weekly report for the project team"_s};
}

// A message of exactly `size` bytes, so that its size in kB is the same however it is rounded.
SampleMessage sized(qint64 size)
{
    // Starts from the first sample only for its sender, replacing raw and subject; the new header
    // is followed by an empty body that the loop fills.
    SampleMessage message = dvorak();
    message.subject = u"Podklady k jednání"_s;
    message.raw =
        compose({"From: =?UTF-8?Q?Ji=C5=99=C3=AD_Dvo=C5=99=C3=A1k?= <jiri.dvorak@example.cz>",
                 "To: jan.novak@example.cz", "Date: Mon, 21 Oct 2024 10:00:00 +0200", "Message-ID: <7@example.cz>",
                 "Subject: =?UTF-8?Q?Podklady_k_jedn=C3=A1n=C3=AD?=", "Content-Type: text/plain; charset=us-ascii"},
                {});
    const QByteArray line = "Posilam podklady k jednani o rozpoctu na pristi rok, prosim o pripominky.\r\n";
    // Whole 75-byte lines go in while one more still leaves room for the closing two-byte line
    // end, then a line of dots fills the rest. E.g. for 3072 with the text at 3000, another line
    // would reach 3077, so 70 dots and CR LF end it at exactly 3072. The header must leave at
    // least two bytes.
    while (message.raw.size() + line.size() + 2 <= size) {
        message.raw += line;
    }
    message.raw += QByteArray(size - message.raw.size() - 2, '.') + "\r\n";
    return message;
}

QList<SampleMessage> numberedRange(int first, int last)
{
    QList<SampleMessage> messages;
    // Both ends are included, so numberedRange(1, 3) gives three messages.
    messages.reserve(last - first + 1);
    for (int n = first; n <= last; ++n) {
        messages.append(SampleMail::numbered(n));
    }
    return messages;
}

// RFC 2047 "Q" encoding of UTF-8 text, for the generated subjects.
QByteArray qEncoded(const QString& text)
{
    QByteArray encoded = "=?UTF-8?Q?";
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        // A space becomes an underscore; ASCII letters, digits, dots and hyphens stay as they are,
        // and every other byte, including each byte of a multi-byte UTF-8 character, becomes = and
        // two upper-case hex digits, e.g. the byte 0xC3 becomes =C3.
        if (byte == ' ') {
            encoded += '_';
        } else if (byte < 0x80 && (std::isalnum(byte) || byte == '.' || byte == '-')) {
            encoded += c;
        } else {
            encoded += '=' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
        }
    }
    return encoded + "?=";
}

} // namespace

SampleMessage SampleMail::numbered(int n)
{
    struct Sender
    {
        const char* field;
        const char16_t* shown;
    };
    static constexpr std::array<Sender, 4> senders{{
        {"=?UTF-8?Q?Jan_Nov=C3=A1k?= <jan.novak@example.cz>", u"Jan Novák <jan.novak@example.cz>"},
        {"=?ISO-8859-2?Q?Ji=F8ina_Kr=E1lov=E1?= <jirina@example.cz>", u"Jiřina Králová <jirina@example.cz>"},
        {"=?UTF-8?B?VG9tw6HFoSBLb3bDocWZ?= <tomas.kovar@example.cz>", u"Tomáš Kovář <tomas.kovar@example.cz>"},
        {"Petr Svoboda <petr.svoboda@example.cz>", u"Petr Svoboda <petr.svoboda@example.cz>"},
    }};
    static constexpr std::array topics{u"faktura", u"objednávka", u"porada v pondělí", u"připomínka"};
    // Sender and topic both cycle every four numbers, so messages four apart share both; e.g. n =
    // 6 takes the third sender and the third topic.
    const Sender& sender = senders[static_cast<std::size_t>(n) % senders.size()];
    // The subject is kept as Unicode for the expected value and Q-encoded for the header, so every
    // numbered message exercises decoding of UTF-8 encoded words.
    const QString subject = u"Zpráva č. %1 – %2"_s.arg(n).arg(topics[static_cast<std::size_t>(n) % topics.size()]);
    const QByteArray raw = compose(
        {"From: " + QByteArray(sender.field), "To: jan.novak@example.cz", "Date: Tue, 22 Oct 2024 12:00:00 +0200",
         "Message-ID: <gen-" + QByteArray::number(n) + "@example.cz>", "Subject: " + qEncoded(subject), UTF8_TEXT},
        "Dobrý den,\r\n\r\nv příloze posílám podklady.\r\n\r\nS pozdravem\r\n");
    return {raw, QString::fromUtf16(sender.shown), subject};
}

QList<SampleMailbox> SampleMail::mailboxes(const QString& set)
{
    // Each set is built anew on every call; an unknown set name gives an empty list.
    if (set == "tests"_L1) {
        return {
            {u"prazdna"_s, {}},
            {u"novak"_s, {dvorak(), nemcova(), horak(), cerna()}},
            {u"svoboda"_s, {mala(), newsletter()}},
            {u"hlavicka"_s, {sized(3072)}},
            {u"mazani-jedna"_s, numberedRange(1, 3)},
            {u"mazani-dve"_s, numberedRange(1, 4)},
            {u"mazani-cizi"_s, numberedRange(1, 3)},
            {u"cli"_s, {dvorak(), nemcova()}},
            {u"cli-mazani"_s, numberedRange(1, 3)},
            {u"duvera"_s, numberedRange(1, 3)},
        };
    }
    if (set == "demo"_L1) {
        return {
            {u"jana"_s, {dvorak(), nemcova(), mala()}},
            {u"petr"_s, {horak(), cerna()}},
        };
    }
    if (set == "bench"_L1) {
        return {
            {u"bench2000"_s, numberedRange(1, 2000)},
            {u"bench10000"_s, numberedRange(1, 10000)},
            {u"bench-mazani"_s, numberedRange(1, 2000)},
        };
    }
    if (set == "soak"_L1) {
        // Twenty mailboxes for the long-run benchmark: every other one empty, the others with the header
        // forms of the test set, so each check meets every decoding path and an empty mailbox alike.
        const QList<SampleMessage> mail{dvorak(), nemcova(), horak(), cerna(), mala(), newsletter()};
        QList<SampleMailbox> boxes;
        for (int n = 1; n <= 20; ++n) {
            // User names are zero-padded to two digits, soak01 to soak20.
            const QString user = u"soak%1"_s.arg(n, 2, 10, QLatin1Char('0'));
            // Even-numbered boxes take the first 1 + n % 6 samples, e.g. n = 2 gives 3, n = 6
            // gives 1 and n = 10 gives 5; odd-numbered boxes stay empty.
            boxes.append({user, n % 2 == 0 ? mail.mid(0, 1 + n % mail.size()) : QList<SampleMessage>{}});
        }
        return boxes;
    }
    return {};
}

SampleMailbox SampleMail::mailbox(const QString& user)
{
    // Sets are searched in this order and the first box with that user wins; a user found in none
    // gets an empty mailbox of that name.
    for (const auto set : {"tests"_L1, "demo"_L1, "bench"_L1, "soak"_L1}) {
        const QList<SampleMailbox> boxes = mailboxes(set);
        for (const SampleMailbox& box : boxes) {
            if (box.user == user) {
                return box;
            }
        }
    }
    return {user, {}};
}

} // namespace posterak::testing
