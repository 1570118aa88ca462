/*
 * Identifies a summary row's mailbox by account name, server and user, and finds that account
 * again in the account table by comparing all three fields.
 */
#include "base/summary/MailboxKey.h"

#include "base/accounts/AccountTable.h"
#include "base/summary/SummaryList.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace posterak {

MailboxKey MailboxKey::of(const SummaryRow& row)
{
    return {row.account, row.server, row.user};
}

std::optional<int> MailboxKey::findIn(const AccountTable& accounts) const
{
    // A linear scan in table order, so among equal entries the lowest index wins; an empty table
    // gives none.
    for (int i = 0; i < accounts.rowCount(); ++i) {
        const Account& candidate = accounts.account(i);
        if (candidate.name == account && candidate.server == server && candidate.user == user) {
            return i;
        }
    }
    return std::nullopt;
}

QString MailboxKey::notFoundText()
{
    return QCoreApplication::translate("MailboxKey",
                                       "Účet zprávy už v seznamu účtů není (byl přejmenován, změněn nebo odstraněn).");
}

} // namespace posterak
