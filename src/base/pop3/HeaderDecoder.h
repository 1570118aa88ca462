#pragma once

#include <QByteArray>
#include <QString>

namespace posterak::pop3 {

// A message header as the program shows it. Input is untrusted server bytes.
struct DecodedHeader
{
    QString from;    // as a person reads it: "Jan Novák <jan@example.cz>"; one line, cleaned, cut
    QString subject; // one line, cleaned, cut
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

// One line fit for a list cell, tooltip or notification: control characters, bidi overrides and
// line breaks removed, cut to maxLength characters.
QString cleanDisplayText(const QString& text, int maxLength = 500);

} // namespace posterak::pop3
