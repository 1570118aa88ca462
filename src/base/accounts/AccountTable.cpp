/*
 * A Qt table model over a list of rows. Each row holds an Account, a status text and per-column
 * tooltips. The tooltips are set from the account's texts when the row is built and change
 * afterwards only through setStatus(), so after updateAccount() a cell's tooltip can differ from
 * its text. Every change to the rows goes through the model's begin/end or dataChanged signals, so
 * attached views follow it. Row indexes out of range are ignored by the mutators and give empty
 * values from the getters.
 */
#include "base/accounts/AccountTable.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace posterak {

AccountTable::AccountTable(const QString& initialStatus, QObject* parent)
    : QAbstractTableModel(parent), m_initialStatus(initialStatus)
{
}

AccountTable::Row AccountTable::makeRow(const Account& account) const
{
    // The tooltips start empty, and the Nazev slot stays empty because data() never reads it.
    Row row{account, m_initialStatus, {}};
    row.tooltips[Ucet] = account.server;
    row.tooltips[Uziv] = account.user;
    row.tooltips[Status] = m_initialStatus;
    row.tooltips[Prodleva] = account.interval;
    return row;
}

bool AccountTable::isRow(int row) const
{
    return row >= 0 && row < m_rows.size();
}

void AccountTable::setAccounts(const QList<Account>& accounts)
{
    // A full reset rather than row signals, because every row is replaced at once.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(accounts.size());
    for (const Account& account : accounts) {
        m_rows.append(makeRow(account));
    }
    endResetModel();
}

QList<Account> AccountTable::accounts() const
{
    QList<Account> result;
    result.reserve(m_rows.size());
    for (const Row& row : m_rows) {
        result.append(row.account);
    }
    return result;
}

const Account& AccountTable::account(int row) const
{
    // Out-of-range rows get a reference to this shared default account instead of failing. It is
    // inactive, and all its texts are empty.
    static const Account none;
    return isRow(row) ? m_rows.at(row).account : none;
}

void AccountTable::appendAccount(const Account& account)
{
    // The new row's index is the current count, so the insert signals name exactly one row at the
    // end.
    const int row = static_cast<int>(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.append(makeRow(account));
    endInsertRows();
}

void AccountTable::updateAccount(int row, const Account& account)
{
    if (!isRow(row)) {
        return;
    }
    m_rows[row].account = account;
    // All five columns are reported changed because the texts and the check box may all differ.
    // The tooltips are left as they were.
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void AccountTable::removeAccount(int row)
{
    if (!isRow(row)) {
        return;
    }
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

QString AccountTable::status(int row) const
{
    return isRow(row) ? m_rows.at(row).status : QString();
}

void AccountTable::setStatus(int row, const QString& status, const QString& tooltip)
{
    if (!isRow(row)) {
        return;
    }
    Row& target = m_rows[row];
    target.status = status;
    // An empty tooltip means "keep the old one", so a status change never clears the status
    // tooltip.
    if (!tooltip.isEmpty()) {
        target.tooltips[Status] = tooltip;
    }
    const QModelIndex cell = index(row, Status);
    // Only the status cell changes, and only its display text and tooltip roles.
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole});
}

int AccountTable::rowCount(const QModelIndex& parent) const
{
    // The table is flat: only the invisible root has rows, and every real index has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int AccountTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AccountTable::data(const QModelIndex& index, int role) const
{
    // checkIndex rejects indexes from other models and indexes out of range, so the at() and the
    // column lookups below stay in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Nazev:
            return row.account.name;
        case Ucet:
            return row.account.server;
        case Uziv:
            return row.account.user;
        case Status:
            return row.status;
        case Prodleva:
            return row.account.interval;
        default:
            return {};
        }
    case Qt::ToolTipRole:
        if (index.column() == Nazev) {
            return {};
        }
        return row.tooltips[index.column()];
    case Qt::CheckStateRole:
        if (index.column() != Nazev) {
            return {};
        }
        // The check state is returned as an int, the form Qt views use for CheckStateRole.
        return static_cast<int>(row.account.active ? Qt::Checked : Qt::Unchecked);
    default:
        return {};
    }
}

bool AccountTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != Nazev ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return false;
    }
    // Only Qt::Checked sets the flag; any other value, PartiallyChecked included, clears it.
    m_rows[index.row()].account.active = value.toInt() == Qt::Checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags AccountTable::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only the name column carries the check box, and no cell is editable as text.
    if (index.column() == Nazev) {
        result |= Qt::ItemIsUserCheckable;
    }
    return result;
}

QVariant AccountTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display text is provided; vertical headers and other roles get an empty
    // value.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case Nazev:
        return QCoreApplication::translate("AccountTable", "Název");
    case Ucet:
        return QCoreApplication::translate("AccountTable", "Účet");
    case Uziv:
        return QCoreApplication::translate("AccountTable", "Uživ.");
    case Status:
        return QCoreApplication::translate("AccountTable", "Status");
    case Prodleva:
        return QCoreApplication::translate("AccountTable", "Prodleva");
    default:
        return {};
    }
}

} // namespace posterak
