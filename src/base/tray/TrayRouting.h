#pragma once

namespace posterak {

// Why the desktop's tray called back, in the tray's own terms (the reasons QSystemTrayIcon reports).
enum class TrayActivation { Unknown, Context, DoubleClick, Trigger, MiddleClick };

// The mouse codes the program acts on, as the Windows tray reports them.
constexpr int WM_LBUTTONUP = 514;
constexpr int WM_RBUTTONUP = 517;

// A single click is a left-button release. A double click is a second release of the left button, and
// the desktop reports it after the click's own Trigger, so it acts once more. Anything else is no code
// the program acts on (0).
int trayEventCode(TrayActivation activation);

enum class TrayAction { None, ShowSummary, ShowMainWindow, PopupMenu };

// What a tray code asks for: the left button shows the summary while waiting mail has been announced
// (stahnout) and the main window otherwise; the right button opens the tray's menu.
TrayAction trayAction(int code, bool stahnout);

} // namespace posterak
