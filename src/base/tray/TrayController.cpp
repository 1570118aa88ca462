/*
 * Keeps one TrayRecord for the whole run and passes it to the TrayPort on every call, rebuilding
 * its tip and icon from the StatusDisplay. Between checks the caller sets bublina1 and text.
 * SetNidData then uses them up: it sends the envelope with the fitted text once, clears them, and
 * sets stahnout so that a later left click shows the summary. RefreshTray and refreshTip resend
 * the record without a balloon.
 */
#include "base/tray/TrayController.h"

#include "base/text/DisplayText.h"
#include "base/tray/BalloonText.h"

#include <QCoreApplication>

namespace posterak {

using namespace Qt::StringLiterals;

TrayController::TrayController(StatusDisplay& display, TrayPort& port) : m_display(display), m_port(port)
{
}

void TrayController::SetNidData()
{
    // stahnout is cleared first, so it stays true only after this call has sent a balloon.
    m_stahnout = false;
    rebuildIconAndTip();
    if (m_bublina1) {
        m_record.hIcon = TrayIcon::NewMail;
        m_record.uFlags = TrayRecord::NIF_MESSAGE | TrayRecord::NIF_ICON | TrayRecord::NIF_TIP | TrayRecord::NIF_INFO;
        // fit keeps the total and hint lines and drops whole account lines to stay within
        // INFO_LENGTH.
        m_record.szInfo = balloontext::fit(m_text, TrayRecord::INFO_LENGTH);
        m_record.szInfoTitle = QCoreApplication::translate("TrayController", "Nová zpráva");
        m_record.dwInfoFlags = TrayRecord::NIIF_INFO;
        m_record.uTimeout = m_timeout;
        // Clearing bublina1, pocet and text makes the balloon show once: the next SetNidData sends
        // only the tip and icon.
        m_bublina1 = false;
        m_pocet = 0;
        m_text.clear();
        m_stahnout = true;
    }
    send(TrayOperation::Modify);
}

void TrayController::RefreshTray()
{
    rebuildIconAndTip();
    send(TrayOperation::Modify);
}

void TrayController::refreshTip()
{
    m_record.szTip = displaytext::cutToLength(m_display.label(), TrayRecord::TIP_LENGTH);
    m_record.uFlags = TrayRecord::NIF_MESSAGE | TrayRecord::NIF_ICON | TrayRecord::NIF_TIP;
    send(TrayOperation::Modify);
}

void TrayController::sendUnchanged()
{
    send(TrayOperation::Modify);
}

void TrayController::add()
{
    send(TrayOperation::Add);
}

void TrayController::remove()
{
    send(TrayOperation::Delete);
}

const TrayRecord& TrayController::record() const
{
    return m_record;
}

// The balloon fields of an earlier balloon stay in the record, unused while the flags lack NIF_INFO.
void TrayController::rebuildIconAndTip()
{
    m_record.szTip = displaytext::cutToLength(m_display.label(), TrayRecord::TIP_LENGTH);
    m_record.hIcon = m_display.windowIcon();
    m_record.uFlags = TrayRecord::NIF_MESSAGE | TrayRecord::NIF_ICON | TrayRecord::NIF_TIP;
}

void TrayController::send(TrayOperation operation)
{
    m_port.notifyIcon(operation, m_record);
}

bool TrayController::stahnout() const
{
    return m_stahnout;
}

void TrayController::setStahnout(bool value)
{
    m_stahnout = value;
}

bool TrayController::bublina1() const
{
    return m_bublina1;
}

void TrayController::setBublina1(bool value)
{
    m_bublina1 = value;
}

qint64 TrayController::pocet() const
{
    return m_pocet;
}

void TrayController::setPocet(qint64 value)
{
    m_pocet = value;
}

QString TrayController::text() const
{
    return m_text;
}

void TrayController::setText(const QString& value)
{
    m_text = value;
}

qint32 TrayController::timeout() const
{
    return m_timeout;
}

void TrayController::setTimeout(qint32 value)
{
    m_timeout = value;
}

} // namespace posterak
