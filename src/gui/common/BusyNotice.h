#pragma once

#include <QFrame>

class QLabel;

namespace posterak {

// The notice a window shows over its controls while a server works for it (Frame1): a sunken box with a busy
// picture (Image1) and a line of bold text (Label4). The window shows, hides and anchors it.
class BusyNotice : public QFrame
{
    Q_OBJECT
public:
    // At left and top, in twips, inside the window; icon names a built-in picture.
    BusyNotice(QWidget* window, int left, int top, const QString& icon, const QString& text);

    QLabel* label() const;

    // Nothing is busy any more: the picture goes and the reason takes the whole box, up to two lines.
    void showReason(const QString& reason);

private:
    QLabel* m_image1;
    QLabel* m_label4;
};

} // namespace posterak
