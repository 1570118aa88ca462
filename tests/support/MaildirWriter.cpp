#include "MaildirWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace posterak::testing {

namespace {

// Dovecot orders newly seen files by the time stamp at the start of their names; a counter shared by
// every writer of the process keeps names unique and in the order of add().
std::atomic<qint64> nextSequence{0};
constexpr qint64 FIRST_TIMESTAMP = 1700000000;

// The test servers run as the maildir's owner; Windows files have no owner to follow (the Windows build only
// reads sample mail).
QString chownLikeParent([[maybe_unused]] const QString& path, [[maybe_unused]] const QString& parent)
{
#if defined(Q_OS_UNIX)
    if (::geteuid() != 0) {
        return {};
    }
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(parent).constData(), &info) != 0) {
        return u"cannot read the owner of %1"_s.arg(parent);
    }
    if (::chown(QFile::encodeName(path).constData(), info.st_uid, info.st_gid) != 0) {
        return u"cannot give %1 to the maildir's owner"_s.arg(path);
    }
#endif
    return {};
}

} // namespace

MaildirWriter::MaildirWriter(const QString& maildir, LineEnds lineEnds) : m_dir(maildir), m_lineEnds(lineEnds)
{
}

QString MaildirWriter::create()
{
    for (const auto sub : {"cur"_L1, "new"_L1, "tmp"_L1}) {
        if (!QDir().mkpath(m_dir + u'/' + sub)) {
            return u"cannot create %1/%2"_s.arg(m_dir, sub);
        }
    }
    return {};
}

QString MaildirWriter::clear()
{
    for (const auto sub : {"cur"_L1, "new"_L1, "tmp"_L1}) {
        QDir dir(m_dir + u'/' + sub);
        const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : names) {
            if (!dir.remove(name)) {
                return u"cannot remove %1"_s.arg(dir.filePath(name));
            }
        }
    }
    return {};
}

QString MaildirWriter::add(const QByteArray& message)
{
    const qint64 sequence = nextSequence++;
    const QByteArray stored = m_lineEnds == LineEnds::Crlf ? message : QByteArray(message).replace("\r\n", "\n");
    // S= is the size on disk, W= the size POP3 reports (with CR LF); they spare the server reading the file.
    const QString base = u"%1.M%2P%3.posterak,S=%4,W=%5"_s.arg(FIRST_TIMESTAMP + sequence)
                             .arg(sequence, 6, 10, QLatin1Char('0'))
                             .arg(::getpid())
                             .arg(stored.size())
                             .arg(message.size());
    const QString temporary = m_dir + u"/tmp/"_s + base;
    const QString final = m_dir + u"/cur/"_s + base + u":2,"_s;
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly) || file.write(stored) != stored.size() || !file.flush()) {
        return u"cannot write %1"_s.arg(temporary);
    }
    file.close();
    if (QString error = chownLikeParent(temporary, m_dir + u"/cur"_s); !error.isEmpty()) {
        return error;
    }
    if (!QFile::rename(temporary, final)) {
        return u"cannot move %1 into cur"_s.arg(temporary);
    }
    return {};
}

} // namespace posterak::testing
