#include "Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <array>

using namespace Qt::StringLiterals;

// Q_INIT_RESOURCE declares a function of the global namespace, so it cannot be used inside posterak.
static void registerPosterakResource()
{
    Q_INIT_RESOURCE(posterak);
}

namespace posterak {

namespace {

constexpr std::array BUILT_IN_SIZES{16, 32, 48, 64};

} // namespace

void initResources()
{
    static const bool registered = (registerPosterakResource(), true);
    Q_UNUSED(registered);
}

QIcon builtinIcon(const QString& name)
{
    initResources();
    // Drawn from the SVG at whatever size a screen asks for; the PNG copies only where Qt's SVG icon engine
    // is missing.
    QIcon drawing(u":/icons/%1.svg"_s.arg(name));
    if (!drawing.pixmap(BUILT_IN_SIZES.front()).isNull()) {
        return drawing;
    }
    QIcon icon;
    for (const int size : BUILT_IN_SIZES) {
        const QString path = u":/icons/%1-%2.png"_s.arg(name).arg(size);
        if (QFile::exists(path)) {
            icon.addFile(path, QSize(size, size));
        }
    }
    return icon;
}

QString installedDataPath(const QString& fileName)
{
    const QDir dataDir(QCoreApplication::applicationDirPath() + u'/' + QLatin1StringView(POSTERAK_BIN_TO_DATA_DIR));
    return QDir::cleanPath(dataDir.filePath(fileName));
}

} // namespace posterak
