#pragma once

#include "base/accounts/Account.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <array>

namespace posterak {

// The account table as a list shows it: the five columns, a check box per row for the active flag,
// a status cell, and a tooltip on the four cells after the name that keeps the text the row was built
// with. Passwords travel with the rows but are never a column. Rows count from 0 here.
// The main window builds its rows with the status "Nečinný", the account editor with "Nepřístupné".
class AccountTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        Nazev,
        Ucet,
        Uziv,
        Status,
        Prodleva,
        ColumnCount,
    };

    explicit AccountTable(const QString& initialStatus, QObject* parent = nullptr);

    // Replaces every row; each status becomes the initial status and each tooltip its cell's text.
    void setAccounts(const QList<Account>& accounts);
    // The rows with their current texts and check states.
    QList<Account> accounts() const;
    const Account& account(int row) const;

    // Appends a row built from the account (tooltips equal to the texts, status the initial status).
    void appendAccount(const Account& account);
    // Changes the texts, password and check state of a row; its tooltips keep the texts it was built with.
    void updateAccount(int row, const Account& account);
    void removeAccount(int row);

    QString status(int row) const;
    // The status cell's text; its tooltip changes only when a tooltip is given.
    void setStatus(int row, const QString& status, const QString& tooltip = {});

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row
    {
        Account account;
        QString status;
        // Indexed by column; the name cell has no tooltip.
        std::array<QString, ColumnCount> tooltips;
    };

    Row makeRow(const Account& account) const;
    bool isRow(int row) const;

    QString m_initialStatus;
    QList<Row> m_rows;
};

} // namespace posterak
