/*
 * Applies the summary's visible effects to the status display and the tray; each public step sets
 * labels and pictures, then rebuilds the tray.
 */
#include "base/summary/SummaryEffects.h"

#include "base/tray/StatusDisplay.h"
#include "base/tray/TrayController.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace posterak {

SummaryEffects::SummaryEffects(StatusDisplay& display, TrayController& tray) : m_display(display), m_tray(tray)
{
}

void SummaryEffects::openingSteps()
{
    // Only the tray's flag and Image1 change here; the window icon keeps what it showed.
    m_tray.setStahnout(false);
    m_display.setImage(TrayIcon::Error);
    refreshTray();
}

void SummaryEffects::downloadStarts()
{
    m_display.setLabel(QCoreApplication::translate("SummaryEffects", "STAHOVÁNÍ"));
    m_display.setImage(TrayIcon::Download);
    m_display.setWindowIcon(TrayIcon::Download);
    refreshTray();
}

void SummaryEffects::downloadEnded()
{
    m_display.setLabel(QCoreApplication::translate("SummaryEffects", "NEČINNÝ"));
    m_display.setImage(TrayIcon::Error);
    m_display.setWindowIcon(TrayIcon::Error);
    refreshTray();
}

void SummaryEffects::refreshTray()
{
    // Every step ends here, so the tray is rebuilt and sent only after the display has changed.
    m_tray.RefreshTray();
    m_tray.sendUnchanged();
}

} // namespace posterak
