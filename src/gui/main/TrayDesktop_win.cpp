#include "gui/main/TrayDesktop.h"

namespace posterak {

TrayDesktop::TrayDesktop(QObject* parent) : QObject(parent)
{
}

// The taskbar's notification area belongs to the shell and is there for every program the user starts.
bool TrayDesktop::isTrayPresent()
{
    return true;
}

void TrayDesktop::watch()
{
    Q_EMIT trayAppeared();
}

void TrayDesktop::notify(const QString& title, const QString& text, qint32 timeoutMs, const QImage&)
{
    // The balloon of the icon itself, with the envelope the tray port gives it.
    Q_EMIT balloonForTray(title, text, timeoutMs);
}

} // namespace posterak
