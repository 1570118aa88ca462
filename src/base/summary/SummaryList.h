#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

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
    int number = 0;  // "ID v účtu": the message's current number on its server; 0 in an emptied row
    QString server;
    QString user;
    QString uid;

    bool isEmptied() const { return number == 0 && account.isEmpty(); }
};

// The summary's list: columns "Účet", "Od", "Předmět", "ID v účtu". Rows are never removed while the
// list lives, only emptied; check now clears it and appends.
class SummaryList : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Ucet, Od, Predmet, IdVUctu, ColumnCount };

    explicit SummaryList(QObject* parent = nullptr);

    void clear();
    void append(const SummaryRow& row);
    const SummaryRow& row(int index) const;
    QList<SummaryRow> rows() const;

    // What one session of one mailbox reported: the messages of deletedRows are gone, and the server
    // deleted the messages that had deletedServerNumbers. Those rows are emptied; every other numbered
    // row of that mailbox moves down by the count of deleted numbers below its own, since the server
    // numbers what is left without gaps. Rows of other mailboxes and rows not named keep their number.
    void applyDeletion(const MailboxKey& mailbox, const QList<int>& deletedRows,
                       const QList<int>& deletedServerNumbers);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<SummaryRow> m_rows;
};

} // namespace posterak
