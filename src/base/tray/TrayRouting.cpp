/*
 * Maps tray activations to Windows mouse codes, and those codes to the program's actions.
 */
#include "base/tray/TrayRouting.h"

namespace posterak {

int trayEventCode(TrayActivation activation)
{
    switch (activation) {
    case TrayActivation::Trigger:
    case TrayActivation::DoubleClick:
        return WM_LBUTTONUP;
    case TrayActivation::Context:
        return WM_RBUTTONUP;
    case TrayActivation::Unknown:
    case TrayActivation::MiddleClick:
        break;
    }
    // Unknown and MiddleClick fall through to 0, which trayAction turns into None.
    return 0;
}

TrayAction trayAction(int code, bool stahnout)
{
    switch (code) {
    case WM_LBUTTONUP:
        // For example, a Trigger gives 514, and with stahnout true that gives ShowSummary.
        return stahnout ? TrayAction::ShowSummary : TrayAction::ShowMainWindow;
    case WM_RBUTTONUP:
        return TrayAction::PopupMenu;
    default:
        return TrayAction::None;
    }
}

} // namespace posterak
