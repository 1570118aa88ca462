#pragma once

#include "TrayRecord.h"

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
    void changed();
};

} // namespace posterak
