#include "base/text/LineReader.h"

#include <QIODevice>

namespace posterak {

namespace {

constexpr qsizetype CHUNK_SIZE = 64 * 1024;

} // namespace

LineReader::LineReader(QIODevice& device, qsizetype maxLineLength) : m_device(device), m_maxLineLength(maxLineLength)
{
}

LineReader::Result LineReader::readLine(QByteArray& line)
{
    if (m_stuck != Result::Line) {
        return m_stuck;
    }
    // Offsets count from m_position, because fill() moves the unread bytes to the front of the buffer.
    qsizetype scanned = 0;
    for (;;) {
        const qsizetype cr = m_buffer.indexOf('\r', m_position + scanned);
        if (cr < 0) {
            scanned = m_buffer.size() - m_position;
            if (scanned > m_maxLineLength) {
                m_stuck = Result::TooLong;
                return m_stuck;
            }
            if (fill()) {
                continue;
            }
            if (m_failed) {
                m_stuck = Result::ReadError;
                return m_stuck;
            }
            if (scanned == 0) {
                return Result::End;
            }
            line = m_buffer.mid(m_position);
            m_position = m_buffer.size();
            return Result::Line;
        }
        const qsizetype length = cr - m_position;
        if (length > m_maxLineLength) {
            m_stuck = Result::TooLong;
            return m_stuck;
        }
        if (cr + 1 == m_buffer.size() && !m_deviceAtEnd) {
            // The CR may be the first half of a CR LF that the next read brings.
            scanned = length;
            fill();
            continue;
        }
        line = m_buffer.mid(m_position, length);
        m_position = cr + 1;
        if (m_position < m_buffer.size() && m_buffer.at(m_position) == '\n') {
            ++m_position;
        }
        return Result::Line;
    }
}

bool LineReader::fill()
{
    if (m_deviceAtEnd) {
        return false;
    }
    // Drop what has been handed out, so the buffer never holds much more than one line and one chunk.
    if (m_position > 0) {
        m_buffer.remove(0, m_position);
        m_position = 0;
    }
    const qsizetype before = m_buffer.size();
    m_buffer.resize(before + CHUNK_SIZE);
    const qint64 got = m_device.read(m_buffer.data() + before, CHUNK_SIZE);
    m_buffer.resize(before + (got > 0 ? got : 0));
    if (got <= 0) {
        m_deviceAtEnd = true;
        m_failed = got < 0;
        return false;
    }
    return true;
}

} // namespace posterak
