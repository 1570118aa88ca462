/*
 * Implements the three test devices through QIODevice's readData and writeData hooks.
 * FailingDevice serves reads from a buffer and counts writes, both cut off at one byte limit.
 * TrickleDevice returns one byte per read, and EndlessDevice fills every read with 'A'. Each opens
 * itself in its constructor, so it is usable at once.
 */
#include "TestDevices.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace posterak::testing {

FailingDevice::FailingDevice(QByteArray source, qint64 limit) : m_source(std::move(source)), m_limit(limit)
{
    // Unbuffered, so each read and write reaches readData or writeData directly and the limit is
    // hit exactly.
    open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    setErrorString(u"simulated device failure"_s);
}

qint64 FailingDevice::readData(char* data, qint64 maxSize)
{
    // Bytes still allowed: the smaller of the limit and the source size, less what was already
    // read.
    const qint64 left = std::min<qint64>(m_limit, m_source.size()) - m_read;
    if (left <= 0) {
        // At the cutoff, a read fails with -1 while source bytes remain, or returns 0 (end of
        // data) when the limit covered the whole source. For example, 10 bytes with limit 4 give 4
        // bytes and then -1.
        return m_read < m_source.size() ? -1 : 0;
    }
    const qint64 n = std::min(left, maxSize);
    std::copy_n(m_source.constData() + m_read, n, data);
    m_read += n;
    return n;
}

qint64 FailingDevice::writeData(const char*, qint64 size)
{
    // A write that would cross the limit fails whole and pins the count at the limit, so every
    // later non-empty write fails too. For example, with limit 5, a write of 3 succeeds and the
    // next write of 3 fails.
    if (m_written + size > m_limit) {
        m_written = m_limit;
        return -1;
    }
    m_written += size;
    return size;
}

TrickleDevice::TrickleDevice(QByteArray source) : m_source(std::move(source))
{
    open(QIODevice::ReadOnly);
}

qint64 TrickleDevice::readData(char* data, qint64 maxSize)
{
    // Returns 0, meaning end of data, also when asked for no bytes.
    if (m_read == m_source.size() || maxSize == 0) {
        return 0;
    }
    data[0] = m_source.at(m_read++);
    return 1;
}

qint64 TrickleDevice::writeData(const char*, qint64)
{
    return -1;
}

EndlessDevice::EndlessDevice()
{
    open(QIODevice::ReadOnly);
}

qint64 EndlessDevice::readData(char* data, qint64 maxSize)
{
    // Every read is filled completely, so no read ever reports end of data.
    std::fill_n(data, maxSize, 'A');
    return maxSize;
}

qint64 EndlessDevice::writeData(const char*, qint64)
{
    return -1;
}

} // namespace posterak::testing
