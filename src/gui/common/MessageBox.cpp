/*
 * Shows a modal message box, or answers it ahead. Every call records what was asked in
 * s_lastShown. An answer set by setNextAnswer is used by just one call, in place of showing the
 * box.
 */
#include "gui/common/MessageBox.h"

namespace posterak {

std::optional<QMessageBox::StandardButton> MessageBox::s_nextAnswer;
std::optional<MessageBox::Shown> MessageBox::s_lastShown;

QMessageBox::StandardButton MessageBox::show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                             const QString& text, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    s_lastShown = Shown{icon, caption, text, buttons, defaultButton};
    if (s_nextAnswer) {
        const QMessageBox::StandardButton answer = *s_nextAnswer;
        // Reset, so the answer covers only this box; the next box is shown again unless it is
        // answered ahead too.
        s_nextAnswer.reset();
        return answer;
    }
    QMessageBox box(icon, caption, text, buttons, parent);
    // Plain text, so a text that looks like markup shows as written.
    box.setTextFormat(Qt::PlainText);
    // NoButton leaves the default button to QMessageBox.
    if (defaultButton != QMessageBox::NoButton) {
        box.setDefaultButton(defaultButton);
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer)
{
    s_nextAnswer = answer;
}

std::optional<MessageBox::Shown> MessageBox::lastShown()
{
    return s_lastShown;
}

void MessageBox::clearLastShown()
{
    s_lastShown.reset();
}

} // namespace posterak
