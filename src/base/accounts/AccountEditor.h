#pragma once

#include "base/accounts/Account.h"
#include "base/accounts/AccountTable.h"
#include "base/common/Result.h"

#include <QString>
#include <optional>

namespace posterak {

// The account editor's working copy: its own table read from the account file (every status
// "Nepřístupné"), the two pending modes pridat (add) and edit, and the steps that move the frame's fields
// into the table. Nothing reaches the file before save(). The window shows the table and the fields.
class AccountEditor
{
public:
    AccountEditor();

    AccountTable& table();

    // Fills the table from the file. Fails when the file could not be read whole: what was read stands in the
    // table, and the next save() keeps a copy of the file it replaces.
    Result<void> load(const QString& path);

    // Starts adding: the fields' new texts (the active flag of the result is not meant for the fields).
    Account startAdd();
    // Starts editing a row: the fields' new texts and the row's active flag for "Aktivní"; none, and no mode
    // started, for a row that does not exist.
    std::optional<Account> startEdit(int row);

    // OK in the frame. With a mode pending the interval must be a whole number of minutes from 1 to 32767,
    // every field must be one the account file can store, and a pending edit needs a selected row; otherwise
    // it fails and nothing changes.
    // On success the add step (a new last row), then the edit step (on selectedRow) run and end their modes.
    Result<void> apply(const Account& fields, int selectedRow);

    void remove(int row);

    // Writes the table to the file; a failure leaves the old file as it was.
    Result<void> save(const QString& path) const;

    bool pridat() const;
    bool edit() const;

private:
    AccountTable m_table;
    bool m_pridat = false;
    bool m_edit = false;
    bool m_readWhole = true;
};

} // namespace posterak
