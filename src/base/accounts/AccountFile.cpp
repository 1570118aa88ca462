#include "base/accounts/AccountFile.h"

#include "base/accounts/Kryptovani.h"
#include "base/text/LineReader.h"
#include "base/text/Windows1250.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <array>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// The scrambler counts a field's positions and the writer counts rows with 16-bit counters.
constexpr qsizetype MAX_FIELD_LENGTH = 32767;
constexpr qsizetype MAX_ACCOUNTS = 32767;
constexpr int LINES_PER_RECORD = 6;
constexpr auto ACTIVE_WORD = "check"_L1;
constexpr auto INACTIVE_LINE = "no"_L1;

enum Line {
    NameLine,
    ServerLine,
    UserLine,
    PasswordLine,
    IntervalLine,
    FlagLine,
};

Error damaged(qsizetype lineNumber, const QString& reason)
{
    return {ErrorCode::FileDamaged,
            u"Soubor účtů je poškozený: řádek %1 %2"_s.arg(QString::number(lineNumber), reason)};
}

Account accountFromLines(const std::array<QString, LINES_PER_RECORD>& lines)
{
    Account account;
    account.name = encode(lines[NameLine]);
    account.server = encode(lines[ServerLine]);
    account.user = encode(lines[UserLine]);
    account.password = encode(lines[PasswordLine]);
    account.interval = encode(lines[IntervalLine]);
    account.active = encode(lines[FlagLine]) == ACTIVE_WORD;
    return account;
}

QString describeAccount(qsizetype row, const Account& account)
{
    if (account.name.trimmed().isEmpty()) {
        return u"Účet č. %1"_s.arg(row + 1);
    }
    return u"Účet č. %1 („%2“)"_s.arg(QString::number(row + 1), account.name);
}

Error refusedField(qsizetype row, const Account& account, const QString& label, const QString& what)
{
    return {ErrorCode::InvalidInput, u"%1: pole „%2“ %3"_s.arg(describeAccount(row, account), label, what)};
}

// The record's six lines as bytes, or an error naming the account and the field. Nothing about the
// password's content goes into the message.
Result<void> encodeRecord(qsizetype row, const Account& account, QByteArray& out)
{
    const std::array<std::pair<const QString*, QString>, 5> fields{{
        {&account.name, u"název"_s},
        {&account.server, u"server"_s},
        {&account.user, u"uživatel"_s},
        {&account.password, u"heslo"_s},
        {&account.interval, u"prodleva"_s},
    }};
    for (const auto& [text, label] : fields) {
        if (text->size() > MAX_FIELD_LENGTH) {
            return refusedField(row, account, label, u"je delší než %1 znaků."_s.arg(MAX_FIELD_LENGTH));
        }
        // A CR would end the line early and shift every later line of the file into the wrong field.
        if (text->contains(u'\r')) {
            return refusedField(row, account, label, u"obsahuje konec řádku."_s);
        }
        const std::optional<QByteArray> bytes = Windows1250::fromUnicode(encode(*text));
        if (!bytes) {
            return refusedField(row, account, label, u"obsahuje znak, který nelze uložit v kódování Windows-1250."_s);
        }
        out += *bytes;
        out += "\r\n";
    }
    out += account.active ? encode(ACTIVE_WORD).toLatin1() : QByteArray(INACTIVE_LINE.data(), INACTIVE_LINE.size());
    out += "\r\n";
    return Result<void>::success();
}

} // namespace

AccountReadResult AccountFile::read(QIODevice& device)
{
    AccountReadResult result{{}, Result<void>::success()};
    LineReader reader(device, MAX_FIELD_LENGTH);
    qsizetype lineNumber = 0;
    for (;;) {
        std::array<QString, LINES_PER_RECORD> lines;
        int linesRead = 0;
        bool allEmpty = true;
        while (linesRead < LINES_PER_RECORD) {
            QByteArray raw;
            const LineReader::Result status = reader.readLine(raw);
            if (status == LineReader::Result::End) {
                break;
            }
            ++lineNumber;
            if (status == LineReader::Result::TooLong) {
                result.status = damaged(lineNumber, u"je delší než %1 znaků."_s.arg(MAX_FIELD_LENGTH));
                return result;
            }
            if (status == LineReader::Result::ReadError) {
                result.status =
                    Error{ErrorCode::FileUnreadable, u"Soubor účtů nelze dočíst: %1"_s.arg(device.errorString())};
                return result;
            }
            const std::optional<QString> text = raw.contains('\0') ? std::nullopt : Windows1250::toUnicode(raw);
            if (!text) {
                result.status = damaged(lineNumber, u"není text v kódování Windows-1250."_s);
                return result;
            }
            allEmpty = allEmpty && text->isEmpty();
            lines[linesRead++] = *text;
        }
        // A record cut short by the end of the file stands as an inactive account with empty cells, unless
        // all it holds is a stray blank line.
        if (linesRead == 0 || (linesRead < LINES_PER_RECORD && allEmpty)) {
            return result;
        }
        if (result.accounts.size() == MAX_ACCOUNTS) {
            result.status = Error{ErrorCode::FileDamaged,
                                  u"Soubor účtů má víc než %1 účtů; další nebyly načteny."_s.arg(MAX_ACCOUNTS)};
            return result;
        }
        result.accounts.append(accountFromLines(lines));
        if (linesRead < LINES_PER_RECORD) {
            return result;
        }
    }
}

AccountReadResult AccountFile::read(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        return {{}, Result<void>::success()};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return {{},
                Error{ErrorCode::FileUnreadable,
                      u"Soubor %1 nelze otevřít: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString())}};
    }
    AccountReadResult result = read(file);
    if (!result.status.ok()) {
        const Error& error = result.status.error();
        result.status = Error{error.code, u"%1: %2"_s.arg(QDir::toNativeSeparators(path), error.text)};
    }
    return result;
}

Result<void> AccountFile::check(qsizetype row, const Account& account)
{
    QByteArray unused;
    return encodeRecord(row, account, unused);
}

Result<void> AccountFile::write(QIODevice& device, const QList<Account>& accounts)
{
    if (accounts.size() > MAX_ACCOUNTS) {
        return Error{ErrorCode::InvalidInput, u"Účtů je víc než %1; soubor účtů je neuloží."_s.arg(MAX_ACCOUNTS)};
    }
    // Every record is checked before the first byte goes out, so a refused field writes nothing.
    QByteArray content;
    for (qsizetype row = 0; row < accounts.size(); ++row) {
        Result<void> encoded = encodeRecord(row, accounts.at(row), content);
        if (!encoded.ok()) {
            return encoded;
        }
    }
    if (device.write(content) != content.size()) {
        return Error{ErrorCode::FileNotWritten, u"Soubor účtů se nepodařilo zapsat: %1"_s.arg(device.errorString())};
    }
    return Result<void>::success();
}

Result<void> AccountFile::write(const QString& path, const QList<Account>& accounts)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return Error{ErrorCode::FileNotWritten, u"Soubor %1 nelze zapsat: %2"_s.arg(shownPath, file.errorString())};
    }
    // Passwords are in the file: only its owner may read it, also while the new copy is being written.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        return Error{ErrorCode::FileNotWritten,
                     u"Souboru %1 nelze nastavit práva: %2"_s.arg(shownPath, file.errorString())};
    }
    Result<void> written = write(file, accounts);
    if (!written.ok()) {
        return written;
    }
    if (!file.commit()) {
        return Error{ErrorCode::FileNotWritten, u"Soubor %1 nelze zapsat: %2"_s.arg(shownPath, file.errorString())};
    }
    return Result<void>::success();
}

} // namespace posterak
