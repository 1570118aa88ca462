#pragma once

#include "base/tray/TrayRecord.h"

#include <QObject>
#include <QString>

namespace posterak {

// What the main window shows of the program's state: Label1's caption (also the tray tooltip), the
// picture of Image1 and the window's own icon. The core changes it; the main window draws it.
class StatusDisplay : public QObject
{
    Q_OBJECT
public:
    explicit StatusDisplay(QObject* parent = nullptr);

    QString label() const;
    TrayIcon image() const;
    TrayIcon windowIcon() const;

    void setLabel(const QString& label);
    void setImage(TrayIcon icon);
    void setWindowIcon(TrayIcon icon);

Q_SIGNALS:
    // Fires on every set, an unchanged one too: the icon files are read anew at each change of state,
    // so a file replaced in the data folder shows at the next check.
    void changed();

private:
    QString m_label;
    TrayIcon m_image = TrayIcon::Program;
    TrayIcon m_windowIcon = TrayIcon::Program;
};

} // namespace posterak
