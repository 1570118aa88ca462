/*
 * Reads and writes the account file one record at a time. read() takes six lines per account
 * through LineReader, decodes each from Windows-1250, runs it through encode() and stops at the
 * first damaged line, keeping the records read before it. write() runs every account through
 * encodeRecord() into one buffer before the device sees a byte; the path form wraps this in a
 * QSaveFile that is readable only by its owner. check() runs the same encodeRecord() into a buffer
 * it throws away, so the editor refuses exactly what write() would refuse.
 */
#include "base/accounts/AccountFile.h"

#include "base/accounts/Kryptovani.h"
#include "base/text/LineReader.h"
#include "base/text/Windows1250.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <array>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// The scrambler counts a field's positions and the writer counts rows with 16-bit counters.
constexpr qsizetype MAX_FIELD_LENGTH = 32767;
// The row limit is tested before each append when reading, so a file with 32768 records keeps the
// first 32767 and reports damage.
constexpr qsizetype MAX_ACCOUNTS = 32767;
constexpr int LINES_PER_RECORD = 6;
// The flag line holds this word run through encode() for an active account. Reading runs the line
// through encode() again and compares the result with the plain word.
constexpr auto ACTIVE_WORD = "check"_L1;
// Written as it stands, without encode(). On reading, any flag line that does not come back as the
// active word counts as inactive, this one included.
constexpr auto INACTIVE_LINE = "no"_L1;

// Each name is the field's position within a six-line record and indexes the lines array.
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
    return {ErrorCode::FileDamaged, QCoreApplication::translate("AccountFile", "Soubor účtů je poškozený: řádek %1 %2")
                                        .arg(QString::number(lineNumber), reason)};
}

// encode() works in both directions. It XORs each alphabet symbol's index with a keystream that
// always starts from the same seed, and the result stays in the alphabet, so the same keystream
// positions line up again. Running it on a line read from the file therefore gives back the text
// that was written. The exception is an all-space field, which comes back empty.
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

// Rows count from 0 in the code, but the message shows them from 1, so row 0 reads "Účet č. 1". A
// name made only of blanks leaves the quoted name out.
QString describeAccount(qsizetype row, const Account& account)
{
    if (account.name.trimmed().isEmpty()) {
        return QCoreApplication::translate("AccountFile", "Účet č. %1").arg(row + 1);
    }
    return QCoreApplication::translate("AccountFile", "Účet č. %1 („%2“)").arg(QString::number(row + 1), account.name);
}

// The record's six lines as bytes, or an error naming the account and the field. Nothing about the
// password's content goes into the message.
Result<void> encodeRecord(qsizetype row, const Account& account, QByteArray& out)
{
    // Each field is paired with the label the error message uses for it. The flag line is not in
    // this list because it is built from the boolean below.
    const std::array<std::pair<const QString*, QString>, 5> fields{{
        {&account.name, QCoreApplication::translate("AccountFile", "název")},
        {&account.server, u"server"_s},
        {&account.user, QCoreApplication::translate("AccountFile", "uživatel")},
        {&account.password, QCoreApplication::translate("AccountFile", "heslo")},
        {&account.interval, QCoreApplication::translate("AccountFile", "prodleva")},
    }};
    for (const auto& [text, label] : fields) {
        // The length is measured in UTF-16 units, before encode() runs. encode() keeps the length
        // the same or empties the field.
        if (text->size() > MAX_FIELD_LENGTH) {
            return Error{ErrorCode::InvalidInput,
                         QCoreApplication::translate("AccountFile", "%1: pole „%2“ je delší než %3 znaků.")
                             .arg(describeAccount(row, account), label, QString::number(MAX_FIELD_LENGTH))};
        }
        // A CR would end the line early and shift every later line of the file into the wrong field.
        if (text->contains(u'\r')) {
            return Error{ErrorCode::InvalidInput,
                         QCoreApplication::translate("AccountFile", "%1: pole „%2“ obsahuje konec řádku.")
                             .arg(describeAccount(row, account), label)};
        }
        // A character that Windows-1250 cannot represent yields no bytes here. The refusal names
        // the field but never quotes its text, so a password does not show up in a message.
        const std::optional<QByteArray> bytes = Windows1250::fromUnicode(encode(*text));
        if (!bytes) {
            return Error{ErrorCode::InvalidInput,
                         QCoreApplication::translate(
                             "AccountFile", "%1: pole „%2“ obsahuje znak, který nelze uložit v kódování Windows-1250.")
                             .arg(describeAccount(row, account), label)};
        }
        // Records are appended to the caller's buffer. If a later field is refused, the bytes
        // already appended stay in the buffer, but write() discards the whole buffer on any error.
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
    // The limit makes LineReader report an overlong line as TooLong, so one huge line cannot fill
    // memory. The same limit bounds a field on writing.
    LineReader reader(device, MAX_FIELD_LENGTH);
    // Counts lines across the whole file from 1, so an error names the line as a text editor would
    // show it.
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
                result.status =
                    damaged(lineNumber,
                            QCoreApplication::translate("AccountFile", "je delší než %1 znaků.").arg(MAX_FIELD_LENGTH));
                return result;
            }
            if (status == LineReader::Result::ReadError) {
                result.status = Error{ErrorCode::FileUnreadable,
                                      QCoreApplication::translate("AccountFile", "Soubor účtů nelze dočíst: %1")
                                          .arg(device.errorString())};
                return result;
            }
            // A NUL byte is treated as damage before decoding.
            const std::optional<QString> text = raw.contains('\0') ? std::nullopt : Windows1250::toUnicode(raw);
            if (!text) {
                result.status = damaged(
                    lineNumber, QCoreApplication::translate("AccountFile", "není text v kódování Windows-1250."));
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
            result.status = Error{
                ErrorCode::FileDamaged,
                QCoreApplication::translate("AccountFile", "Soubor účtů má víc než %1 účtů; další nebyly načteny.")
                    .arg(MAX_ACCOUNTS)};
            return result;
        }
        result.accounts.append(accountFromLines(lines));
        // A short record can only come from reaching the end of the file, so reading stops after
        // it is stored.
        if (linesRead < LINES_PER_RECORD) {
            return result;
        }
    }
}

AccountReadResult AccountFile::read(const QString& path)
{
    QFile file(path);
    // A missing file yields an empty list with a success status, so the first run starts with no
    // accounts.
    if (!file.exists()) {
        return {{}, Result<void>::success()};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return {
            {},
            Error{ErrorCode::FileUnreadable, QCoreApplication::translate("AccountFile", "Soubor %1 nelze otevřít: %2")
                                                 .arg(QDir::toNativeSeparators(path), file.errorString())}};
    }
    AccountReadResult result = read(file);
    if (!result.status.ok()) {
        const Error& error = result.status.error();
        // The device-level message gets the file's path in front of it, in the platform's
        // separator style.
        result.status = Error{error.code, u"%1: %2"_s.arg(QDir::toNativeSeparators(path), error.text)};
    }
    return result;
}

Result<void> AccountFile::check(qsizetype row, const Account& account)
{
    QByteArray unused;
    // The encoded bytes are discarded; only the verdict matters, so the editor and the writer
    // apply the same rules.
    return encodeRecord(row, account, unused);
}

Result<void> AccountFile::write(QIODevice& device, const QList<Account>& accounts)
{
    if (accounts.size() > MAX_ACCOUNTS) {
        return Error{ErrorCode::InvalidInput,
                     QCoreApplication::translate("AccountFile", "Účtů je víc než %1; soubor účtů je neuloží.")
                         .arg(MAX_ACCOUNTS)};
    }
    // Every record is checked before the first byte goes out, so a refused field writes nothing.
    QByteArray content;
    for (qsizetype row = 0; row < accounts.size(); ++row) {
        Result<void> encoded = encodeRecord(row, accounts.at(row), content);
        if (!encoded.ok()) {
            return encoded;
        }
    }
    // A short write is reported as a failure. In the path form this leaves the QSaveFile
    // uncommitted.
    if (device.write(content) != content.size()) {
        return Error{ErrorCode::FileNotWritten,
                     QCoreApplication::translate("AccountFile", "Soubor účtů se nepodařilo zapsat: %1")
                         .arg(device.errorString())};
    }
    return Result<void>::success();
}

Result<void> AccountFile::write(const QString& path, const QList<Account>& accounts)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file. Any return before commit() discards that file and
    // leaves the existing file untouched.
    if (!file.open(QIODevice::WriteOnly)) {
        return Error{ErrorCode::FileNotWritten, QCoreApplication::translate("AccountFile", "Soubor %1 nelze zapsat: %2")
                                                    .arg(shownPath, file.errorString())};
    }
    // Passwords are in the file: only its owner may read it, also while the new copy is being written.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        return Error{ErrorCode::FileNotWritten,
                     QCoreApplication::translate("AccountFile", "Souboru %1 nelze nastavit práva: %2")
                         .arg(shownPath, file.errorString())};
    }
    Result<void> written = write(file, accounts);
    if (!written.ok()) {
        return written;
    }
    // commit() moves the new file into place only after every record has been written.
    if (!file.commit()) {
        return Error{ErrorCode::FileNotWritten, QCoreApplication::translate("AccountFile", "Soubor %1 nelze zapsat: %2")
                                                    .arg(shownPath, file.errorString())};
    }
    return Result<void>::success();
}

} // namespace posterak
