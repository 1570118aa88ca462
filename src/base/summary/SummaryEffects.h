#pragma once

namespace posterak {

class StatusDisplay;
class TrayController;

// What the summary does to the main window's state and the tray: the opening steps, which acknowledge
// an announcement of waiting mail, and the two switches around handing the mail to the mail client.
class SummaryEffects
{
public:
    SummaryEffects(StatusDisplay& display, TrayController& tray);

    // stahnout cleared, Image1 the idle picture (the window icon stays), the tray rebuilt and sent again.
    void openingSteps();
    // "STAHOVÁNÍ" with the download picture in Image1 and as the window icon; the tray follows.
    void downloadStarts();
    // "NEČINNÝ" with the idle picture in Image1 and as the window icon; the tray follows.
    void downloadEnded();

private:
    void refreshTray();

    StatusDisplay& m_display;
    TrayController& m_tray;
};

} // namespace posterak
