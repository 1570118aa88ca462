#include "Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

// Q_INIT_RESOURCE declares a function of the global namespace, so it cannot be used inside posterak.
static void registerPosterakResource()
{
    Q_INIT_RESOURCE(posterak);
}

namespace posterak {

namespace {

// The sizes of the PNG copies: the tray's (16 to 24 on most panels, 32 and 48 on doubled screens) and the windows'.
constexpr std::array BUILT_IN_SIZES{16, 22, 24, 32, 48, 64};

QString copyPath(const QString& name, int size)
{
    return u":/icons/%1-%2.png"_s.arg(name).arg(size);
}

// A built-in picture: its PNG copy at a size one was rendered at, its SVG drawing at any other. The tray asks for
// one of the rendered sizes, so a program that waits in the tray never loads Qt's SVG support (about 0.4 MB).
class BuiltinIconEngine : public QIconEngine
{
public:
    explicit BuiltinIconEngine(QString name) : m_name(std::move(name)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // A disabled picture is the style's greyed form of the drawing.
        if (mode != QIcon::Disabled && size.width() == size.height() &&
            std::ranges::find(BUILT_IN_SIZES, size.width()) != BUILT_IN_SIZES.end()) {
            const QPixmap copy = this->copy(size.width());
            if (!copy.isNull()) {
                return copy;
            }
        }
        return drawing().pixmap(size, mode, state);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state));
    }

    // Drawn at any size, as the drawing is.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int size : BUILT_IN_SIZES) {
            sizes.append(QSize(size, size));
        }
        return sizes;
    }

    QString key() const override { return u"posterak-builtin"_s; }
    QIconEngine* clone() const override { return new BuiltinIconEngine(m_name); }
    bool isNull() override { return false; }

private:
    QPixmap copy(int size)
    {
        auto known = m_copies.find(size);
        if (known == m_copies.end()) {
            // Read as PNG only: left to guess, Qt's image reader would load every format plugin to ask it first.
            QImageReader reader(copyPath(m_name, size), "png");
            reader.setAutoDetectImageFormat(false);
            known = m_copies.insert(size, QPixmap::fromImage(reader.read()));
        }
        return *known;
    }

    // The SVG drawing, made at the first size that has no copy; the copies alone where Qt's SVG icon engine is
    // missing.
    QIcon& drawing()
    {
        if (m_drawing.isNull()) {
            m_drawing = QIcon(u":/icons/%1.svg"_s.arg(m_name));
            if (m_drawing.pixmap(BUILT_IN_SIZES.front()).isNull()) {
                m_drawing = QIcon();
                for (const int size : BUILT_IN_SIZES) {
                    m_drawing.addFile(copyPath(m_name, size), QSize(size, size));
                }
            }
        }
        return m_drawing;
    }

    QString m_name;
    QHash<int, QPixmap> m_copies; // by size
    QIcon m_drawing;
};

} // namespace

void initResources()
{
    static const bool registered = (registerPosterakResource(), true);
    Q_UNUSED(registered);
}

QIcon builtinIcon(const QString& name)
{
    initResources();
    if (name.isEmpty() || !QFile::exists(u":/icons/%1.svg"_s.arg(name))) {
        return {};
    }
    return QIcon(new BuiltinIconEngine(name));
}

QString installedDataPath(const QString& fileName)
{
    const QDir dataDir(QCoreApplication::applicationDirPath() + u'/' + QLatin1StringView(POSTERAK_BIN_TO_DATA_DIR));
    return QDir::cleanPath(dataDir.filePath(fileName));
}

} // namespace posterak
