#include "base/layout/WindowMemory.h"

#include <QSettings>
#include <QStringList>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// Sizes beyond any screen are damage, not a choice.
constexpr int LARGEST = 100000;
constexpr int NARROWEST_COLUMN = 8;

QString key(const QString& window, const QString& name)
{
    return window + u'/' + name;
}

std::optional<QList<int>> numbers(const QVariant& value, qsizetype count)
{
    const QStringList texts = value.toStringList();
    if (texts.size() != count) {
        return std::nullopt;
    }
    QList<int> result;
    for (const QString& text : texts) {
        bool ok = false;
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

WindowMemory::Fitted WindowMemory::fit(const QRect& remembered, const QSize& designed, const QList<QRect>& screens)
{
    QSize size = remembered.size().expandedTo(designed);
    if (!screens.isEmpty()) {
        QSize largest;
        for (const QRect& screen : screens) {
            largest = largest.expandedTo(screen.size());
        }
        size = size.boundedTo(largest).expandedTo(designed);
    }
    const QRect place(remembered.topLeft(), size);
    for (const QRect& screen : screens) {
        const int overlap = std::min(place.right(), screen.right()) - std::max(place.left(), screen.left()) + 1;
        const bool topOnScreen = place.top() >= screen.top() && place.top() <= screen.bottom() - GRIP;
        if (topOnScreen && overlap >= std::min(GRIP, size.width())) {
            return {size, place.topLeft()};
        }
    }
    return {size, std::nullopt};
}

} // namespace posterak
