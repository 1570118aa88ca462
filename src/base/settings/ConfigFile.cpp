#include "base/settings/ConfigFile.h"

#include "base/text/LineReader.h"
#include "base/text/Windows1250.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <optional>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// A number needs a few characters; anything much longer is not one, and is not worth holding in memory.
constexpr qsizetype MAX_LINE_LENGTH = 256;

// What one line of the file said. The empty text stands apart from other non-numbers: the balloon time
// converts it to 0, while the time-out refuses it.
struct LineValue
{
    std::optional<qint32> number;
    bool blank = true;
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

LineValue parseLine(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin))) {
        ++begin;
    }
    while (end > begin && isBlank(text.at(end - 1))) {
        --end;
    }
    const QStringView number = QStringView(text).sliced(begin, end - begin);
    if (number.isEmpty()) {
        return {};
    }
    const qsizetype digitsFrom = (number.front() == u'-' || number.front() == u'+') ? 1 : 0;
    const QStringView digits = number.sliced(digitsFrom);
    const bool allDigits =
        !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    const qint32 value = allDigits ? number.toInt(&ok, 10) : 0;
    if (!ok) {
        return {std::nullopt, false};
    }
    return {value, false};
}

struct FileValues
{
    LineValue first;
    LineValue second;
};

// Reads the two lines the way the program always has: a read past the end of the file leaves the text the
// read before it gave, so a one-line file gives its line twice and an empty file gives the empty text twice.
std::optional<FileValues> readValues(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    LineReader reader(file, MAX_LINE_LENGTH);
    LineValue last;
    const auto next = [&]() {
        QByteArray raw;
        switch (reader.readLine(raw)) {
        case LineReader::Result::Line: {
            const std::optional<QString> text = Windows1250::toUnicode(raw);
            last = text ? parseLine(*text) : LineValue{std::nullopt, false};
            break;
        }
        case LineReader::Result::TooLong:
            last = {std::nullopt, false};
            break;
        case LineReader::Result::End:
        case LineReader::Result::ReadError:
            break;
        }
        return last;
    };
    FileValues values;
    values.first = next();
    values.second = next();
    return values;
}

// A read-only config.cfg stays as it is. Writability is asked of the mode bits as well, because for the
// superuser every file is writable and QSaveFile would put a new file in place of a protected one.
bool mayReplace(const QFileInfo& info)
{
    if (!info.exists()) {
        return true;
    }
    if (!info.isWritable()) {
        return false;
    }
#if defined(Q_OS_UNIX)
    if (info.ownerId() == ::geteuid() && !info.permissions().testFlag(QFileDevice::WriteOwner)) {
        return false;
    }
#endif
    return true;
}

// The printed form of a number: the sign's place (a blank for a positive number), the digits, a blank.
QByteArray printedLine(qint32 value)
{
    QByteArray line = QByteArray::number(value);
    if (value >= 0) {
        line.prepend(' ');
    }
    line.append(" \r\n");
    return line;
}

} // namespace

Result<void> ConfigFile::write(const QString& path, qint32 first, qint32 second)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    if (!mayReplace(QFileInfo(path))) {
        return Error{ErrorCode::FileNotWritten,
                     QCoreApplication::translate("ConfigFile", "Soubor %1 je jen pro čtení.").arg(shownPath)};
    }
    QSaveFile file(path);
    const QByteArray content = printedLine(first) + printedLine(second);
    // Like every file of the data folder, the user's alone.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(content) != content.size() || !file.commit()) {
        return Error{
            ErrorCode::FileNotWritten,
            QCoreApplication::translate("ConfigFile", "Soubor %1 nelze zapsat: %2").arg(shownPath, file.errorString())};
    }
    return Result<void>::success();
}

void nacti_nastaveni(const QString& path, qint32& poptimeout, qint32& timeout)
{
    const std::optional<FileValues> values = readValues(path);
    if (!values) {
        return;
    }
    if (values->first.number) {
        poptimeout = *values->first.number;
    }
    if (values->second.blank) {
        timeout = 0;
    } else if (values->second.number) {
        timeout = *values->second.number;
    }
}

} // namespace posterak
