/*
 * Turns a program state into a QIcon. The program and new-mail pictures are made once and kept by
 * name. The three file-backed pictures are read from disk at every call, and the icon stored for a
 * path is reused when the file's SHA-256 digest matches. icon() picks the source for each state,
 * fromFiles() tries the data folder and then the installed path, and builtin() fills the name
 * cache on first use.
 */
#include "gui/main/IconLoader.h"

#include "Resources.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <algorithm>

namespace posterak {

using namespace Qt::StringLiterals;

namespace {

// Every picture a file holds (an .ico holds several sizes); a null icon when it holds none, as a damaged
// copy in the data folder does.
QIcon iconFromBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QIcon icon;
    if (!reader.canRead()) {
        return icon;
    }
    // A reader may report a count of 0 for a format that holds a single picture; max keeps at
    // least one read in that case.
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        // The first image needs no jump. A failed jump ends the loop, keeping the images read so
        // far.
        if (i > 0 && !reader.jumpToImage(i)) {
            break;
        }
        const QImage image = reader.read();
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}

} // namespace

IconLoader::IconLoader(const QString& dataDir) : m_dataDir(dataDir)
{
}

QIcon IconLoader::icon(TrayIcon which)
{
    switch (which) {
    case TrayIcon::Program:
        return builtin(u"program"_s);
    case TrayIcon::NewMail:
        return builtin(u"newmail"_s);
    case TrayIcon::Check:
        return fromFiles(u"check.ico"_s, u"check"_s);
    case TrayIcon::Error:
        return fromFiles(u"error.ico"_s, u"error"_s);
    case TrayIcon::Download:
        return fromFiles(u"download.ico"_s, u"download"_s);
    }
    return {};
}

// A file that is missing or no picture falls through to the next place.
QIcon IconLoader::fromFiles(const QString& fileName, const QString& builtinName)
{
    for (const QString& path : {QDir(m_dataDir).filePath(fileName), installedDataPath(fileName)}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // A path that cannot be opened loses its stored entry, so m_files keeps only pictures
            // of files that exist now.
            m_files.remove(path);
            continue;
        }
        const QByteArray bytes = file.readAll();
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        const auto known = m_files.constFind(path);
        // The bytes are the same as at the last read, so the stored QIcon comes back and its
        // pixmaps keep their cache keys.
        if (known != m_files.cend() && known->digest == digest) {
            return known->icon;
        }
        const QIcon icon = iconFromBytes(bytes);
        if (icon.isNull()) {
            m_files.remove(path);
            continue;
        }
        m_files.insert(path, {digest, icon});
        return icon;
    }
    return builtin(builtinName);
}

QIcon IconLoader::builtin(const QString& name)
{
    auto known = m_builtin.find(name);
    if (known == m_builtin.end()) {
        known = m_builtin.insert(name, builtinIcon(name));
    }
    return *known;
}

} // namespace posterak
