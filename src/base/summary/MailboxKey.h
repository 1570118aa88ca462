#pragma once

#include <QString>
#include <optional>

namespace posterak {

class AccountTable;
struct SummaryRow;

// The mailbox a summary row came from. Account names need not be unique, so the name alone would
// let an action on one row reach every mailbox of that name; server and user pin it to one.
struct MailboxKey
{
    QString account;
    QString server;
    QString user;

    static MailboxKey of(const SummaryRow& row);

    // The first account of the table, as it stands now, whose name, server and user are these;
    // none when the account was renamed, changed or removed since the check.
    std::optional<int> findIn(const AccountTable& accounts) const;
    // Why a row whose mailbox findIn() misses is left alone.
    static QString notFoundText();

    friend bool operator==(const MailboxKey&, const MailboxKey&) = default;
};

} // namespace posterak
