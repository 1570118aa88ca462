#pragma once

#include "base/accounts/Account.h"
#include "base/common/Result.h"

#include <QList>
#include <QString>

class QIODevice;

namespace posterak {

// What a reader found: every record it could read, and whether it read to the end (else why it stopped early).
struct AccountReadResult
{
    QList<Account> accounts;
    Result<void> status;
};

// The account file ucty.dat: six Windows-1250 lines per account, every field scrambled by encode(),
// CR LF line ends. Readers accept CR LF or a lone CR; the writer never leaves a half-written file.
class AccountFile
{
public:
    static AccountReadResult read(QIODevice& device);
    // A missing file is an empty list, not an error.
    static AccountReadResult read(const QString& path);

    // The path form writes a new file beside the old one and puts it in place only when all went well.
    static Result<void> write(const QString& path, const QList<Account>& accounts);
    static Result<void> write(QIODevice& device, const QList<Account>& accounts);
    // What write() would say of this account as the file's row (counted from 0).
    static Result<void> check(qsizetype row, const Account& account);
};

} // namespace posterak
