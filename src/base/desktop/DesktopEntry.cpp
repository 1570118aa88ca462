/*
 * Reads the parts of a desktop entry that starting a program needs, in two levels of unescaping.
 * parse keeps only the keys of the [Desktop Entry] group and undoes the string escapes before
 * storing a value. splitExec then applies the Exec quoting to that stored value, so callers go
 * parse, then exec(), then splitExec. locate finds the file of a desktop file ID by trying it as a
 * plain name first, then with its dashes read as folder separators.
 */
#include "base/desktop/DesktopEntry.h"

#include <QRegularExpression>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// The escapes of the "string" value type, which the Desktop Entry Specification applies before the Exec quoting.
QString unescapeString(QStringView value)
{
    // A backslash that ends the value has nothing to escape and is kept as it stands.
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            result.append(c);
            continue;
        }
        // Example: the stored text a\sb becomes "a b", while \" keeps its backslash so that
        // splitExec can read it as an escaped quote.
        switch (value.at(i + 1).unicode()) {
        case u's':
            result.append(u' ');
            break;
        case u'n':
            result.append(u'\n');
            break;
        case u't':
            result.append(u'\t');
            break;
        case u'r':
            result.append(u'\r');
            break;
        case u'\\':
            result.append(u'\\');
            break;
        default:
            // Not an escape of this level; the Exec quoting may still give it a meaning.
            result.append(c);
            continue;
        }
        // Skips the escape letter that was just consumed with its backslash.
        ++i;
    }
    return result;
}

bool isSeparator(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

} // namespace

DesktopEntry DesktopEntry::parse(const QByteArray& contents)
{
    DesktopEntry entry;
    bool inMainGroup = false;
    const QString text = QString::fromUtf8(contents);
    // trimmed() also removes the carriage return of a line ending in CR LF. When a key appears
    // twice in the group, the later one wins.
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            // Any other group header, such as a desktop action's, switches the main group off
            // again, so that group's keys are ignored.
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inMainGroup || equals < 0) {
            continue;
        }
        const QStringView key = line.left(equals).trimmed();
        // The split is at the first "=", so a value may itself contain "=".
        const QString value = unescapeString(line.mid(equals + 1).trimmed());
        if (key == u"Type") {
            entry.m_type = value;
        } else if (key == u"Exec") {
            entry.m_exec = value;
        } else if (key == u"Hidden") {
            // Only the exact text "true" hides an entry, and only the exact text "false" disables
            // autostart; any other text leaves the defaults.
            entry.m_hidden = value == u"true";
        } else if (key == u"X-GNOME-Autostart-enabled") {
            entry.m_autostartEnabled = value != u"false";
        }
    }
    return entry;
}

bool DesktopEntry::isApplication() const
{
    return m_type == u"Application";
}

QString DesktopEntry::locate(const QString& desktopFileId)
{
    // The pattern admits no slash and no leading dot. An ID is therefore a single file name until
    // the loop below turns its dashes into separators.
    static const QRegularExpression plainId(
        QRegularExpression::anchoredPattern(u"[A-Za-z0-9_][A-Za-z0-9._+-]*\\.desktop"_s));
    if (!plainId.match(desktopFileId).hasMatch()) {
        return {};
    }
    // An ID stands for a path below applications/ with its slashes written as dashes.
    QString relative = desktopFileId;
    for (;;) {
        const QString found = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, relative);
        if (!found.isEmpty()) {
            return found;
        }
        // Each round turns the leftmost remaining dash into a slash. For "a-b-c.desktop" the names
        // tried are a-b-c.desktop, a/b-c.desktop and a/b/c.desktop.
        const qsizetype dash = relative.indexOf(u'-');
        if (dash < 0) {
            return {};
        }
        relative[dash] = u'/';
    }
}

std::optional<QStringList> DesktopEntry::splitExec(const QString& exec)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    bool hadFieldCode = false;
    const auto finishArgument = [&] {
        // An argument that was nothing but field codes goes with them.
        if (inArgument && !(current.isEmpty() && hadFieldCode)) {
            arguments.append(current);
        }
        current.clear();
        inArgument = false;
        hadFieldCode = false;
    };
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        const QChar next = i + 1 < exec.size() ? exec.at(i + 1) : QChar();
        // A percent sign is read before the quote state, so %% gives a literal "%" and a field
        // code is dropped even inside quotes. The ++i skips the character after the "%".
        if (c == u'%') {
            inArgument = true;
            if (next == u'%') {
                current.append(u'%');
            } else {
                hadFieldCode = true;
            }
            ++i;
        } else if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && (next == u'"' || next == u'`' || next == u'$' || next == u'\\')) {
                current.append(next);
                ++i;
            } else {
                current.append(c);
            }
        } else if (isSeparator(c)) {
            finishArgument();
        } else if (c == u'"') {
            quoted = true;
            inArgument = true;
        } else {
            current.append(c);
            inArgument = true;
        }
    }
    // An unterminated quote makes the whole value malformed.
    if (quoted) {
        return std::nullopt;
    }
    finishArgument();
    // For example, Exec=%u leaves no argument, and Exec="" x leaves an empty program name; both
    // yield none.
    if (arguments.isEmpty() || arguments.constFirst().isEmpty()) {
        return std::nullopt;
    }
    return arguments;
}

} // namespace posterak
