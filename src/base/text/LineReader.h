#pragma once

#include <QByteArray>

class QIODevice;

namespace posterak {

// Reads the lines of the program's own text files: a line ends at CR LF or at a lone CR (a lone LF is part of
// the line), and the last line needs no end. Lines longer than the cap are refused rather than gathered, so a
// damaged or hostile file costs a bounded amount of memory.
class LineReader
{
public:
    enum class Result {
        Line,
        End,
        TooLong,
        ReadError,
    };

    LineReader(QIODevice& device, qsizetype maxLineLength);

    // Line: the bytes of the next line, without its end. End: nothing is left. TooLong and ReadError stay
    // the answer for every later call.
    Result readLine(QByteArray& line);

private:
    // Appends what the device has to the buffer; false at its end or on an error (see m_failed).
    bool fill();

    QIODevice& m_device;
    qsizetype m_maxLineLength;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    bool m_deviceAtEnd = false;
    bool m_failed = false;
    Result m_stuck = Result::Line;
};

} // namespace posterak
