/*
 * Holds the caption and two icon choices the main window shows; each setter stores its value and
 * emits changed(), and each getter returns what was last set.
 */
#include "base/tray/StatusDisplay.h"

#include <QCoreApplication>

namespace posterak {

using namespace Qt::StringLiterals;

// The label starts as the translated idle caption, and both icons start as the program's own.
StatusDisplay::StatusDisplay(QObject* parent)
    : QObject(parent), m_label(QCoreApplication::translate("StatusDisplay", "NEČINNÝ"))
{
}

QString StatusDisplay::label() const
{
    return m_label;
}

TrayIcon StatusDisplay::image() const
{
    return m_image;
}

TrayIcon StatusDisplay::windowIcon() const
{
    return m_windowIcon;
}

void StatusDisplay::setLabel(const QString& label)
{
    m_label = label;
    Q_EMIT changed();
}

void StatusDisplay::setImage(TrayIcon icon)
{
    m_image = icon;
    Q_EMIT changed();
}

void StatusDisplay::setWindowIcon(TrayIcon icon)
{
    m_windowIcon = icon;
    Q_EMIT changed();
}

} // namespace posterak
