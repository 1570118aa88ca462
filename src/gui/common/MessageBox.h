#pragma once

#include <QMessageBox>
#include <QString>
#include <optional>

namespace posterak {

// The program's message boxes. A test answers the next box ahead with setNextAnswer(): that box is then
// not shown, only recorded, so a test never waits on a modal box. lastShown() tells what was asked.
class MessageBox
{
public:
    struct Shown
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString caption;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    static QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                            const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    static void setNextAnswer(QMessageBox::StandardButton answer);
    static std::optional<Shown> lastShown();
    static void clearLastShown();

private:
    static std::optional<QMessageBox::StandardButton> s_nextAnswer;
    static std::optional<Shown> s_lastShown;
};

} // namespace posterak
