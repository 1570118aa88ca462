#pragma once

#include <QList>
#include <QMargins>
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
    // A remembered placement fitted to the screens of now, which may be smaller, fewer or at another scale than
    // when it was remembered: the window opens on the screen that holds the most of its remembered frame, no
    // larger than that screen's free area and no smaller than designed, moved as little as needed for the whole
    // frame to stand on that screen. A window that was on no screen of now gets no position: the desktop places
    // it, no larger than the first screen.
    struct Fitted
    {
        QSize size;
        std::optional<QPoint> position;
    };

    explicit WindowMemory(QSettings& settings);

    std::optional<Placement> placement(const QString& window) const;
    void rememberPlacement(const QString& window, const Placement& placement);
    // The widths, one per column, or none when nothing usable is remembered for that many columns.
    std::optional<QList<int>> columnWidths(const QString& window, int columns) const;
    void rememberColumnWidths(const QString& window, const QList<int>& widths);

    // remembered: the frame's top left corner and the size inside the frame, as placement() gives them; screens:
    // the free areas of the screens, the primary first; frame: what the window's frame adds around its inside.
    static Fitted fit(const QRect& remembered, const QSize& designed, const QList<QRect>& screens,
                      const QMargins& frame);

private:
    QSettings& m_settings;
};

} // namespace posterak
