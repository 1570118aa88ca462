#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class QSettings;

namespace posterak {

// Where the windows that grow were left and how wide their lists' columns were, kept in posterak.ini in
// a section named after the window. What comes back from the file is checked, since the file may have
// been edited or written on another screen: a damaged value reads as none, and the window then opens at
// its designed place and size.
class WindowMemory
{
public:
    struct Placement
    {
        QRect geometry; // the window's normal place and size, without its frame
        bool maximized = false;
    };
    // A remembered placement fitted to the screens of now: the size at least the designed one and no
    // larger than the largest screen; the place only while enough of the window stays on a screen to
    // take hold of it, else none, and the desktop places the window.
    struct Fitted
    {
        QSize size;
        std::optional<QPoint> position;
    };

    // How much of a window's top edge must lie on a screen for its place to be kept.
    static constexpr int GRIP = 64;

    explicit WindowMemory(QSettings& settings);

    std::optional<Placement> placement(const QString& window) const;
    void rememberPlacement(const QString& window, const Placement& placement);
    // The widths, one per column, or none when nothing usable is remembered for that many columns.
    std::optional<QList<int>> columnWidths(const QString& window, int columns) const;
    void rememberColumnWidths(const QString& window, const QList<int>& widths);

    static Fitted fit(const QRect& remembered, const QSize& designed, const QList<QRect>& screens);

private:
    QSettings& m_settings;
};

} // namespace posterak
