#pragma once

#include <QByteArray>
#include <QIODevice>

namespace posterak::testing {

// Devices that fail or dribble the way disks and pipes do, for readers and writers that take a QIODevice.

// Takes or gives the first `limit` bytes and then fails, like a full disk or a bad sector; its error string is
// "simulated device failure".
class FailingDevice : public QIODevice
{
public:
    FailingDevice(QByteArray source, qint64 limit);

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QByteArray m_source;
    qint64 m_limit;
    qint64 m_read = 0;
    qint64 m_written = 0;
};

// Hands out its bytes one at a time, so every line end, CR LF included, falls across reads.
class TrickleDevice : public QIODevice
{
public:
    explicit TrickleDevice(QByteArray source);

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QByteArray m_source;
    qsizetype m_read = 0;
};

// An endless stream of one byte that never ends a line: only a reader that caps line length comes back.
class EndlessDevice : public QIODevice
{
public:
    EndlessDevice();

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;
};

} // namespace posterak::testing
