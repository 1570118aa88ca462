#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace posterak {

// The parts of a freedesktop.org desktop entry that starting an application needs. The file is
// outside input: nothing of it but its Exec key ever reaches a command line, and that only as
// separate arguments for QProcess, never through a shell.
class DesktopEntry
{
public:
    // Reads the [Desktop Entry] group of a desktop file (UTF-8).
    static DesktopEntry parse(const QByteArray& contents);

    // The file of a desktop file ID ("thunderbird.desktop", "kde-kmail.desktop" for kde/kmail.desktop)
    // in the applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS; empty when there is none or the
    // ID is not a plain file name.
    static QString locate(const QString& desktopFileId);

    // Splits an Exec value into program and arguments by the quoting rules of the desktop entry
    // specification and drops the field codes (%u, %U, %f, ...), so the program starts without a
    // document or address. None when the value is malformed or names no program.
    static std::optional<QStringList> splitExec(const QString& exec);

    bool isApplication() const;
    bool isHidden() const { return m_hidden; }
    // False when the user switched an autostart entry off in the desktop's settings.
    bool autostartEnabled() const { return m_autostartEnabled; }
    const QString& exec() const { return m_exec; }

private:
    QString m_type;
    QString m_exec;
    bool m_hidden = false;
    bool m_autostartEnabled = true;
};

} // namespace posterak
