#pragma once

#include "base/accounts/Account.h"

#include <QList>
#include <QString>

class QIODevice;

namespace posterak {

// What a reader found: every record it could read, and why it stopped early (empty when it read to the end).
struct AccountReadResult
{
    QList<Account> accounts;
    QString error;
};

// The account file ucty.dat: six Windows-1250 lines per account, every field scrambled by encode(),
// CR LF line ends. Readers accept CR LF or a lone CR; the writer never leaves a half-written file.
class AccountFile
{
public:
    static AccountReadResult read(QIODevice& device);
    // A missing file is an empty list, not an error.
    static AccountReadResult read(const QString& path);

    // Both return an error text the caller can show, or an empty string on success.
    // The path form writes a new file beside the old one and puts it in place only when all went well.
    static QString write(const QString& path, const QList<Account>& accounts);
    static QString write(QIODevice& device, const QList<Account>& accounts);
    // The error write() would give for this account as the file's row (counted from 0), or an empty string.
    static QString check(qsizetype row, const Account& account);
};

} // namespace posterak
