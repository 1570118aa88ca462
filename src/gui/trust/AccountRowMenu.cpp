/*
 * Gives an account list view a one-item context menu. A right-click on a row remembers that row
 * and pops up the menu at the cursor; choosing the item opens the certificate window for that
 * row's account, with session options fetched only at that moment.
 */
#include "gui/trust/AccountRowMenu.h"

#include "base/accounts/AccountTable.h"
#include "gui/trust/CertificateWindow.h"

#include <QMenu>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace posterak {

AccountRowMenu::AccountRowMenu(QTreeView* view, const AccountTable& accounts,
                               std::function<pop3::SessionOptions()> options)
    : QObject(view), m_view(view), m_accounts(accounts), m_options(std::move(options)), m_menu(new QMenu(view)),
      m_certificate(m_menu->addAction(tr("Certifikát serveru…")))
{
    m_menu->setObjectName(u"mnuAccount"_s);
    m_certificate->setObjectName(u"mnuCertificate"_s);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QTreeView::customContextMenuRequested, this, &AccountRowMenu::popUp);
    connect(m_certificate, &QAction::triggered, this, [this] { showCertificate(m_row); });
}

void AccountRowMenu::popUp(const QPoint& position)
{
    const QModelIndex index = m_view->indexAt(position);
    // A click on empty space below the rows shows no menu.
    if (!index.isValid()) {
        return;
    }
    m_row = index.row();
    m_menu->popup(m_view->viewport()->mapToGlobal(position));
}

void AccountRowMenu::showCertificate(int row)
{
    // The table may have changed since the menu opened; an out-of-range row, including the initial
    // -1, does nothing.
    if (row < 0 || row >= m_accounts.rowCount()) {
        return;
    }
    const Account& account = m_accounts.account(row);
    // The options function is called now, so the window gets the session options as they are at
    // that moment.
    CertificateWindow::open(m_view->window(), account.name, account.server, m_options());
}

} // namespace posterak
