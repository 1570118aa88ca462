#include "base/summary/SummaryList.h"

#include "base/summary/MailboxKey.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace posterak {

SummaryList::SummaryList(QObject* parent) : QAbstractTableModel(parent)
{
}

void SummaryList::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void SummaryList::append(const SummaryRow& row)
{
    const int position = static_cast<int>(m_rows.size());
    beginInsertRows({}, position, position);
    m_rows.append(row);
    endInsertRows();
}

const SummaryRow& SummaryList::row(int index) const
{
    static const SummaryRow none;
    if (index < 0 || index >= m_rows.size()) {
        return none;
    }
    return m_rows.at(index);
}

QList<SummaryRow> SummaryList::rows() const
{
    return m_rows;
}

void SummaryList::applyDeletion(const MailboxKey& mailbox, const QList<int>& deletedRows,
                                const QList<int>& deletedServerNumbers)
{
    if (deletedRows.isEmpty() && deletedServerNumbers.isEmpty()) {
        return;
    }
    for (int index : deletedRows) {
        if (index >= 0 && index < m_rows.size()) {
            m_rows[index] = SummaryRow{};
        }
    }
    for (SummaryRow& candidate : m_rows) {
        if (candidate.isEmptied() || MailboxKey::of(candidate) != mailbox) {
            continue;
        }
        const auto below = std::count_if(deletedServerNumbers.cbegin(), deletedServerNumbers.cend(),
                                         [&](int deleted) { return deleted < candidate.number; });
        candidate.number -= static_cast<int>(below);
    }
    if (!m_rows.isEmpty()) {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::DisplayRole});
    }
}

int SummaryList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SummaryList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SummaryList::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const SummaryRow& shown = m_rows.at(index.row());
    if (shown.isEmptied()) {
        return QString();
    }
    switch (index.column()) {
    case Ucet:
        return shown.account;
    case Od:
        return shown.from;
    case Predmet:
        return shown.subject;
    case IdVUctu:
        return QString::number(shown.number);
    default:
        return {};
    }
}

QVariant SummaryList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case Ucet:
        return u"Účet"_s;
    case Od:
        return u"Od"_s;
    case Predmet:
        return u"Předmět"_s;
    case IdVUctu:
        return u"ID v účtu"_s;
    default:
        return {};
    }
}

} // namespace posterak
