/*
 * Writes, checks and removes the autostart desktop entry that starts the program with noshow.
 * execArgument() turns one argument into an Exec value in two layers, shell-like quoting then
 * string escapes; content() joins the program path, optionally behind env with POSTERAK_DATA_DIR,
 * into the entry text that write() saves.
 */
#include "base/desktop/AutostartEntry.h"

#include "base/desktop/DesktopEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// The characters after which a shell-like split of the Exec line would read an argument differently
// (Desktop Entry Specification, "The Exec key").
bool isReserved(QChar c)
{
    return u" \t\n\"'\\><~|&;$*?#()`"_s.contains(c);
}

// Inside double quotes these four still need a backslash before them.
bool needsBackslashInQuotes(QChar c)
{
    return c == u'"' || c == u'`' || c == u'$' || c == u'\\';
}

} // namespace

QString AutostartEntry::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart/posterak.desktop"_s;
}

std::optional<QString> AutostartEntry::execArgument(const QString& argument)
{
    // Quotes are added only when a reserved character occurs: /usr/bin/posterak stays bare, while
    // /opt/my app/posterak gets double quotes around it.
    const bool quote = std::any_of(argument.begin(), argument.end(), isReserved);
    QString quoted;
    if (quote) {
        quoted += u'"';
    }
    for (const QChar c : argument) {
        // Any control character other than tab, LF and CR makes the argument unrepresentable, and
        // write() then refuses the whole entry.
        if (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r') {
            return std::nullopt;
        }
        // Example: a$b holds a reserved $, so it becomes "a\$b"; the pass below doubles that
        // backslash, giving "a\\$b" in the file.
        if (quote && needsBackslashInQuotes(c)) {
            quoted += u'\\';
        }
        // A lone "%" would start a field code such as %f.
        if (c == u'%') {
            quoted += u'%';
        }
        quoted += c;
    }
    if (quote) {
        quoted += u'"';
    }

    // The value is a string before it is a command line: a reader undoes these escapes first, then the quoting.
    QString escaped;
    escaped.reserve(quoted.size());
    // Tab and newline are reserved, so an argument holding them is already quoted; CR is not, so
    // it can be escaped as \r outside quotes.
    for (const QChar c : std::as_const(quoted)) {
        switch (c.unicode()) {
        case u'\\':
            escaped += u"\\\\"_s;
            break;
        case u'\n':
            escaped += u"\\n"_s;
            break;
        case u'\t':
            escaped += u"\\t"_s;
            break;
        case u'\r':
            escaped += u"\\r"_s;
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::optional<QByteArray> AutostartEntry::content(const QString& programPath, const QString& dataDir)
{
    std::optional<QString> command = execArgument(programPath);
    if (!command) {
        return std::nullopt;
    }
    if (!dataDir.isEmpty()) {
        const std::optional<QString> variable = execArgument(u"POSTERAK_DATA_DIR="_s + dataDir);
        if (!variable) {
            return std::nullopt;
        }
        // Example: env POSTERAK_DATA_DIR=/home/u/data /usr/bin/posterak; a data folder with a
        // space quotes the whole assignment.
        command = u"env "_s + *variable + u' ' + *command;
    }
    const QString entry = u"[Desktop Entry]\n"
                          u"Type=Application\n"
                          u"Name=POP3 Posterak\n"
                          u"Exec=%1 noshow\n"
                          u"X-GNOME-Autostart-enabled=true\n"_s.arg(*command);
    return entry.toUtf8();
}

Result<void> AutostartEntry::write(const QString& entryPath, const QString& programPath, const QString& dataDir)
{
    // An empty or relative program path is refused before any folder or file is touched.
    if (programPath.isEmpty() || !QFileInfo(programPath).isAbsolute()) {
        return Error{ErrorCode::InvalidInput,
                     QCoreApplication::translate("AutostartEntry", "Cestu k programu se nepodařilo zjistit.")};
    }
    const std::optional<QByteArray> bytes = content(programPath, dataDir);
    if (!bytes) {
        return Error{ErrorCode::InvalidInput,
                     QCoreApplication::translate("AutostartEntry",
                                                 "Cesta k programu %1 nebo ke složce dat %2 obsahuje řídicí znaky.")
                         .arg(QDir::toNativeSeparators(programPath), QDir::toNativeSeparators(dataDir))};
    }
    const QString shownPath = QDir::toNativeSeparators(entryPath);
    const QString folder = QFileInfo(entryPath).absolutePath();
    if (!QDir().mkpath(folder)) {
        return Error{ErrorCode::FileNotWritten,
                     QCoreApplication::translate("AutostartEntry", "Složku %1 nelze vytvořit.")
                         .arg(QDir::toNativeSeparators(folder))};
    }
    // QSaveFile replaces the entry only on commit(), so a failed or short write leaves any
    // previous entry whole.
    QSaveFile file(entryPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        return Error{ErrorCode::FileNotWritten,
                     QCoreApplication::translate("AutostartEntry", "Soubor %1 nelze zapsat: %2")
                         .arg(shownPath, file.errorString())};
    }
    return Result<void>::success();
}

bool AutostartEntry::isRegistered(const QString& entryPath)
{
    QFile file(entryPath);
    // A missing or unreadable file counts as not registered, as does one hidden or disabled.
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const DesktopEntry entry = DesktopEntry::parse(file.readAll());
    return entry.isApplication() && !entry.isHidden() && entry.autostartEnabled();
}

Result<void> AutostartEntry::remove(const QString& entryPath)
{
    QFile file(entryPath);
    // A file already gone counts as removed, so removing twice succeeds.
    if (!file.exists() || file.remove()) {
        return Result<void>::success();
    }
    return Error{ErrorCode::FileNotRemoved,
                 QCoreApplication::translate("AutostartEntry", "Soubor %1 nelze odstranit: %2")
                     .arg(QDir::toNativeSeparators(entryPath), file.errorString())};
}

} // namespace posterak
