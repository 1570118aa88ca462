#pragma once

#include "base/tray/StatusDisplay.h"
#include "base/tray/TrayRecord.h"

#include <QString>

namespace posterak {

// The tray record and the main window's tray state (stahnout, bublina1, pocet, text, timeout),
// with SetNidData and RefreshTray. Every tray call of the program goes through here.
class TrayController
{
public:
    TrayController(StatusDisplay& display, TrayPort& port);

    void SetNidData();
    void RefreshTray();
    void sendUnchanged();
    // The tooltip alone follows Label1: the icon (the envelope too) stays, and no balloon is shown again.
    void refreshTip(); // NIM_MODIFY with the record exactly as the last call left it
    void add();        // NIM_ADD
    void remove();     // NIM_DELETE

    const TrayRecord& record() const;

    bool stahnout() const;
    void setStahnout(bool value);
    bool bublina1() const;
    void setBublina1(bool value);
    qint64 pocet() const;
    void setPocet(qint64 value);
    QString text() const;
    void setText(const QString& value);
    qint32 timeout() const;
    void setTimeout(qint32 value);

private:
    void rebuildIconAndTip();
    void send(TrayOperation operation);

    StatusDisplay& m_display;
    TrayPort& m_port;
    TrayRecord m_record;
    bool m_stahnout = false;
    bool m_bublina1 = false;
    qint64 m_pocet = 0;
    QString m_text;
    qint32 m_timeout = 0;
};

} // namespace posterak
