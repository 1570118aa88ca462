#pragma once

#include "base/pop3/Pop3Types.h"

#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QPoint;
class QTreeView;

namespace posterak {

class AccountTable;

// The menu of an account's row in the main window's list: "Certifikát serveru…" opens the certificate window
// (CertificateWindow) for the server of the row's account. The list, the accounts and the options of the
// account's sessions stay the main window's; this only reads them when the menu is used.
class AccountRowMenu : public QObject
{
    Q_OBJECT
public:
    AccountRowMenu(QTreeView* view, const AccountTable& accounts, std::function<pop3::SessionOptions()> options);

private:
    void popUp(const QPoint& position);
    // Opens the certificate window for the account of that row.
    void showCertificate(int row);

    QTreeView* m_view;
    const AccountTable& m_accounts;
    std::function<pop3::SessionOptions()> m_options;
    QMenu* m_menu;
    QAction* m_certificate;
    int m_row = -1;
};

} // namespace posterak
