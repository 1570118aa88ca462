/*
 * Holds the summary's rows as a Qt table model, in the order they were appended. Check now clears
 * and appends rows, views read cells through data() and headerData(), and a finished deletion
 * removes rows and renumbers the rest of that mailbox. Every change is announced through the
 * model's begin/end calls or dataChanged, so attached views stay in step with the list.
 */
#include "base/summary/SummaryList.h"

#include "base/layout/ItemRoles.h"
#include "base/summary/MailboxKey.h"

#include <QCoreApplication>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace posterak {

SummaryList::SummaryList(QObject* parent) : QAbstractTableModel(parent)
{
}

void SummaryList::clear()
{
    // A reset rather than row removals, so a view drops every row in one step.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void SummaryList::append(const SummaryRow& row)
{
    // The new row's position is the old size, announced before the append as the insert protocol
    // requires.
    const int position = static_cast<int>(m_rows.size());
    beginInsertRows({}, position, position);
    m_rows.append(row);
    endInsertRows();
}

const SummaryRow& SummaryList::row(int index) const
{
    // One shared default row, so a bad index still returns a valid reference; its number is 0 and
    // its strings are empty.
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

bool SummaryList::holdsMessages() const
{
    return !m_rows.isEmpty();
}

QHash<MailboxId, QStringList> SummaryList::unseenByMailbox() const
{
    QHash<MailboxId, QStringList> unseen;
    for (const SummaryRow& row : m_rows) {
        if (row.unseen) {
            // Grouped by server and user only, so two accounts with different names on the same
            // mailbox share one entry.
            unseen[MailboxId{row.server, row.user}].append(row.uid);
        }
    }
    return unseen;
}

void SummaryList::applyDeletion(const MailboxKey& mailbox, const QList<int>& deletedRows,
                                const QList<int>& deletedServerNumbers)
{
    QList<int> leaving;
    for (int index : deletedRows) {
        // Indexes out of range or given twice are ignored, so each row is removed at most once.
        if (index >= 0 && index < m_rows.size() && !leaving.contains(index)) {
            leaving.append(index);
        }
    }
    // From the bottom up, so that the positions still to be removed stay where they were.
    std::sort(leaving.begin(), leaving.end(), std::greater<>());
    for (int index : std::as_const(leaving)) {
        beginRemoveRows({}, index, index);
        m_rows.removeAt(index);
        endRemoveRows();
    }
    // With no server numbers, the remaining rows keep their numbers.
    if (deletedServerNumbers.isEmpty()) {
        return;
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        SummaryRow& candidate = m_rows[i];
        if (MailboxKey::of(candidate) != mailbox) {
            continue;
        }
        // Counts the deleted numbers strictly below this row's: with 2 and 5 deleted, a row
        // numbered 7 becomes 5, one numbered 3 becomes 2, and one numbered 1 stays.
        const auto below = std::count_if(deletedServerNumbers.cbegin(), deletedServerNumbers.cend(),
                                         [&](int deleted) { return deleted < candidate.number; });
        if (below > 0) {
            candidate.number -= static_cast<int>(below);
            // Only the number cell changes, so only that cell is reported.
            const QModelIndex cell = index(static_cast<int>(i), IdVUctu);
            Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
        }
    }
}

QString SummaryList::shownSender(const QString& from)
{
    return from.trimmed().isEmpty() ? QCoreApplication::translate("SummaryList", "(bez odesílatele)") : from;
}

QString SummaryList::shownSubject(const QString& subject)
{
    return subject.trimmed().isEmpty() ? QCoreApplication::translate("SummaryList", "(bez předmětu)") : subject;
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
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const SummaryRow& shown = m_rows.at(index.row());
    // Emphasis is answered for every column, so the whole row stands out.
    if (role == itemroles::EMPHASIS) {
        return shown.unseen;
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
    case Ucet:
        return shown.account;
    case Od:
        return shownSender(shown.from);
    case Predmet:
        return shownSubject(shown.subject);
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
        return QCoreApplication::translate("SummaryList", "Účet");
    case Od:
        return QCoreApplication::translate("SummaryList", "Od");
    case Predmet:
        return QCoreApplication::translate("SummaryList", "Předmět");
    case IdVUctu:
        return QCoreApplication::translate("SummaryList", "ID v účtu");
    default:
        return {};
    }
}

} // namespace posterak
