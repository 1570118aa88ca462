/*
 * Stores each window's placement and column widths in QSettings as lists of number texts under
 * keys of the form "window/name", and reads them back through numbers(). numbers() drops a list
 * with the wrong number of entries or with any entry that is not a number within ±LARGEST.
 * placement() and columnWidths() add their own checks on top, a positive size and no column
 * narrower than NARROWEST_COLUMN, so a damaged entry comes back as nothing. fit() does not touch
 * the settings: it takes a geometry as placement() gives it, together with the screens' free areas
 * of now, and returns a size and perhaps a position.
 */
#include "base/layout/WindowMemory.h"

#include <QSettings>
#include <QStringList>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// Sizes beyond any screen are damage, not a choice.
constexpr int LARGEST = 100000;
// A remembered set with even one width below this is dropped whole, not just that column.
constexpr int NARROWEST_COLUMN = 8;

QString key(const QString& window, const QString& name)
{
    return window + u'/' + name;
}

// A stored list whose length differs from what is asked for counts as damaged, e.g. three widths
// remembered for a list that now has four columns.
std::optional<QList<int>> numbers(const QVariant& value, qsizetype count)
{
    const QStringList texts = value.toStringList();
    if (texts.size() != count) {
        return std::nullopt;
    }
    QList<int> result;
    for (const QString& text : texts) {
        bool ok = false;
        // Trimmed first, so a hand-edited " 120" still reads as 120.
        const int number = text.trimmed().toInt(&ok);
        if (!ok || number < -LARGEST || number > LARGEST) {
            return std::nullopt;
        }
        result.append(number);
    }
    return result;
}

QStringList texts(const QList<int>& numbers)
{
    QStringList result;
    for (int number : numbers) {
        result.append(QString::number(number));
    }
    return result;
}

} // namespace

WindowMemory::WindowMemory(QSettings& settings) : m_settings(settings)
{
}

std::optional<WindowMemory::Placement> WindowMemory::placement(const QString& window) const
{
    const std::optional<QList<int>> place = numbers(m_settings.value(key(window, u"geometry"_s)), 4);
    // Only width and height must be positive; x and y may be negative, as on a screen left of or
    // above the primary one.
    if (!place || place->at(2) <= 0 || place->at(3) <= 0) {
        return std::nullopt;
    }
    return Placement{QRect(place->at(0), place->at(1), place->at(2), place->at(3)),
                     m_settings.value(key(window, u"maximized"_s)).toBool()};
}

void WindowMemory::rememberPlacement(const QString& window, const Placement& placement)
{
    const QRect& place = placement.geometry;
    m_settings.setValue(key(window, u"geometry"_s), texts({place.x(), place.y(), place.width(), place.height()}));
    m_settings.setValue(key(window, u"maximized"_s), placement.maximized);
}

std::optional<QList<int>> WindowMemory::columnWidths(const QString& window, int columns) const
{
    std::optional<QList<int>> widths = numbers(m_settings.value(key(window, u"columns"_s)), columns);
    if (!widths || std::any_of(widths->cbegin(), widths->cend(), [](int w) { return w < NARROWEST_COLUMN; })) {
        return std::nullopt;
    }
    return widths;
}

void WindowMemory::rememberColumnWidths(const QString& window, const QList<int>& widths)
{
    m_settings.setValue(key(window, u"columns"_s), texts(widths));
}

WindowMemory::Fitted WindowMemory::fit(const QRect& remembered, const QSize& designed, const QList<QRect>& screens,
                                       const QMargins& frame)
{
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    // The remembered top left is the frame's corner, so the whole outer rectangle is that corner
    // plus the inside size plus the frame.
    const QRect outer(remembered.topLeft(), remembered.size() + frameSize);
    const QRect* home = nullptr;
    qint64 mostOverlap = 0;
    for (const QRect& screen : screens) {
        const QRect overlap = outer.intersected(screen);
        const qint64 area = qint64(overlap.width()) * overlap.height();
        // Only a strictly larger area replaces the choice, so of screens that overlap equally the
        // earlier one wins.
        if (area > mostOverlap) {
            mostOverlap = area;
            home = &screen;
        }
    }
    // Without a home screen the size is still bounded, by the first screen, which is the primary
    // one.
    const QRect* room = home ? home : (screens.isEmpty() ? nullptr : &screens.first());
    QSize size = remembered.size();
    if (room) {
        // Bounding comes before expanding, so the designed size wins over the screen: e.g.
        // remembered 1800x1000 on a free area of 1280x720 with a frame adding 16x40 gives
        // 1264x680; with a designed size of 1300x600 it then grows back to 1300x680.
        size = size.boundedTo(room->size() - frameSize);
    }
    size = size.expandedTo(designed);
    if (!home) {
        return {size, std::nullopt};
    }
    // Right and bottom first, so that a window larger than the screen keeps its title bar and left edge on it.
    const QSize outerSize = size + frameSize;
    QPoint position = remembered.topLeft();
    // right() is the last pixel, so right()+1 is the first one past the screen: on a screen
    // 0..1919 with an outer width of 1000 and a remembered x of 1500, min(1500, 920) gives 920;
    // with an outer width of 2500 the min gives -580 and max brings it back to 0.
    position.setX(std::max(home->left(), std::min(position.x(), home->right() + 1 - outerSize.width())));
    position.setY(std::max(home->top(), std::min(position.y(), home->bottom() + 1 - outerSize.height())));
    return {size, position};
}

} // namespace posterak
