#pragma once

#include "base/memory/RememberedMailbox.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace posterak {

struct MailboxKey;

// One waiting message as check now listed it. Besides the four shown cells it remembers the mailbox it
// came from (server and user as well as the account's name) and the message's unique id, so that
// deletion and the properties window act on that mailbox and that message only.
struct SummaryRow
{
    QString account; // "Účet": the account's name
    QString from;    // "Od"
    QString subject; // "Předmět"
    int number = 0;  // "ID v účtu": the message's current number on its server
    QString server;
    QString user;
    QString uid;
    bool unseen = false; // no shown summary has listed it before: it stands out
};

// The summary's list: columns "Účet", "Od", "Předmět", "ID v účtu". Check now clears it and appends; a
// deletion takes the deleted messages' rows out. A message without sender or subject shows a placeholder
// in that cell, so that no row reads as empty. A message no shown summary has listed before stands out
// (itemroles::EMPHASIS).
class SummaryList : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Ucet, Od, Predmet, IdVUctu, ColumnCount };

    explicit SummaryList(QObject* parent = nullptr);

    void clear();
    void append(const SummaryRow& row);
    // The row at index; an empty row (number 0) for an index outside the list.
    const SummaryRow& row(int index) const;
    QList<SummaryRow> rows() const;
    // Whether any message is listed.
    bool holdsMessages() const;
    // The unique ids of the rows that stand out, by mailbox: what the user sees once the list is shown.
    QHash<MailboxId, QStringList> unseenByMailbox() const;

    // What one session of one mailbox reported: the messages of deletedRows are gone, and the server
    // deleted the messages that had deletedServerNumbers. Those rows leave the list; every other row of
    // that mailbox moves down by the count of deleted numbers below its own, since the server numbers
    // what is left without gaps. Rows of other mailboxes keep their number.
    void applyDeletion(const MailboxKey& mailbox, const QList<int>& deletedRows,
                       const QList<int>& deletedServerNumbers);

    // What the "Od" and "Předmět" cells show for a sender or a subject.
    static QString shownSender(const QString& from);
    static QString shownSubject(const QString& subject);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<SummaryRow> m_rows;
};

} // namespace posterak
