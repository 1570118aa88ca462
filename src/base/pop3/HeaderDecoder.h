#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace posterak::pop3 {

// A message header as the program shows it. Input is untrusted server bytes.
// Sender and subject keep up to this many characters (a cut one ends in "…"): the whole text as far as
// anyone means it, for machine-readable output; what people read is cut again with
// displaytext::cutForReading().
constexpr int MAX_FIELD_LENGTH = 4000;

struct DecodedHeader
{
    QString from;    // as a person reads it: "Jan Novák <jan@example.cz>"; one line, cleaned, up to MAX_FIELD_LENGTH
    QString subject; // one line, cleaned, up to MAX_FIELD_LENGTH
    QString date;    // the Date field as it stands, one line, cleaned
    QString text;    // the whole header, decoded, line breaks kept (CR LF), control characters removed
};

// Decodes a raw header block (the lines before the first empty line, as TOP n 0 gives them,
// byte-stuffing already undone) with GMime: RFC 2047 words in any charset, 8-bit text read as
// UTF-8, else windows-1250, else iso-8859-2.
DecodedHeader decodeHeader(const QByteArray& raw);
// from, subject and date as decodeHeader() gives them, without the whole text (left empty): for
// listing many messages, it reads only as far into the header as those fields need.
DecodedHeader decodeSummary(const QByteArray& raw);

// The header block of a TOP n 0 reply's lines: up to the first empty line, each line ended by CR LF.
QByteArray headerBlock(const QList<QByteArray>& lines);

} // namespace posterak::pop3
