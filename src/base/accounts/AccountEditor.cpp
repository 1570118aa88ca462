#include "base/accounts/AccountEditor.h"

#include "base/accounts/AccountFile.h"
#include "base/accounts/Interval.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace posterak {

AccountEditor::AccountEditor() : m_table(QCoreApplication::translate("AccountEditor", "Nepřístupné"))
{
}

AccountTable& AccountEditor::table()
{
    return m_table;
}

Result<void> AccountEditor::load(const QString& path)
{
    AccountReadResult result = AccountFile::read(path);
    m_table.setAccounts(result.accounts);
    m_readWhole = result.status.ok();
    return result.status;
}

Account AccountEditor::startAdd()
{
    m_pridat = true;
    Account fields;
    fields.server = u"pop3."_s;
    fields.interval = u"5"_s;
    return fields;
}

std::optional<Account> AccountEditor::startEdit(int row)
{
    if (row < 0 || row >= m_table.rowCount()) {
        return std::nullopt;
    }
    m_edit = true;
    return m_table.account(row);
}

Result<void> AccountEditor::apply(const Account& fields, int selectedRow)
{
    if (!m_pridat && !m_edit) {
        return Result<void>::success();
    }
    // The round only schedules what it can read as minutes; anything else would never be checked.
    if (!checkInterval(fields.interval)) {
        return Error{ErrorCode::InvalidInput,
                     QCoreApplication::translate("AccountEditor", "Prodleva musí být celé číslo minut od 1 do 32767.")};
    }
    if (m_edit && (selectedRow < 0 || selectedRow >= m_table.rowCount())) {
        return Error{
            ErrorCode::InvalidInput,
            QCoreApplication::translate("AccountEditor", "Vyberte v seznamu účet, do kterého se mají změny zapsat.")};
    }
    // Refused here, where the user still has the field in front of them, not only when the list is saved.
    Result<void> storable = AccountFile::check(m_pridat ? m_table.rowCount() : selectedRow, fields);
    if (!storable.ok()) {
        return storable;
    }
    if (m_pridat) {
        m_pridat = false;
        m_table.appendAccount(fields);
    }
    if (m_edit) {
        m_edit = false;
        m_table.updateAccount(selectedRow, fields);
    }
    return Result<void>::success();
}

void AccountEditor::remove(int row)
{
    m_table.removeAccount(row);
}

Result<void> AccountEditor::save(const QString& path) const
{
    // The accounts that could not be read from a damaged file are not in the table: keep them aside
    // before the file is replaced.
    if (!m_readWhole && QFile::exists(path)) {
        const QString backup = path + u".bak"_s;
        QFile::remove(backup);
        if (!QFile::copy(path, backup)) {
            return Error{ErrorCode::FileNotWritten,
                         QCoreApplication::translate(
                             "AccountEditor", "Poškozený soubor %1 se nepodařilo zálohovat do %2; účty nebyly uloženy.")
                             .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(backup))};
        }
    }
    return AccountFile::write(path, m_table.accounts());
}

bool AccountEditor::pridat() const
{
    return m_pridat;
}

bool AccountEditor::edit() const
{
    return m_edit;
}

} // namespace posterak
