#include "gui/summary/Summary.h"

#include "Resources.h"
#include "base/desktop/MailHandOver.h"
#include "base/pop3/SessionFactory.h"
#include "base/summary/DeleteJob.h"
#include "gui/common/AnchorLayout.h"
#include "gui/common/BusyNotice.h"
#include "gui/common/ListView.h"
#include "gui/common/MessageBox.h"
#include "gui/common/RememberedWindow.h"
#include "gui/common/StretchingColumn.h"
#include "gui/common/TextFit.h"
#include "gui/common/Twips.h"
#include "gui/common/WindowSetup.h"
#include "gui/summary/SummaryHost.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTreeView>
#include <QWindow>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace posterak {

using twips::px;

Summary::Summary(const SummaryContext& context, SummaryHost& host)
    : m_context(context), m_host(host), m_effects(context.display, context.tray), m_list(&host.list()),
      m_launcher(new MailHandOver(this))
{
    // Minimised and maximised like any window that holds a long list; the tray click brings it back.
    setUpGrowingWindow(this, u"Summary"_s, tr("Souhrn"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(builtinIcon(u"summary"_s));
    resize(px(6705), px(4335));
    setMinimumSize(size());
    buildControls();
    if (context.memory) {
        new RememberedWindow(this, *context.memory, {m_listView1});
    }

    connect(m_launcher, &MailHandOver::finished, this, &Summary::handOverFinished);
}

Summary::~Summary() = default;

void Summary::buildControls()
{
    m_listView1 = createListView(this, m_list, tr("Čekající zprávy"), {1440, 1940, 1940, 1040},
                                 QAbstractItemView::ExtendedSelection);
    m_listView1->setGeometry(px(120), px(120), px(6495), px(3615));
    // The subjects take the room a larger window gives the list.
    new StretchingColumn(m_listView1, SummaryList::Predmet);

    m_frame1 = new BusyNotice(this, 960, 1680, u"busy-delete"_s, tr("Mažu zprávu, čekejte prosím ..."));
    m_frame1->hide();

    m_command4 = new QPushButton(tr("Vla&stnosti"), this);
    m_command4->setObjectName(u"Command4"_s);
    m_command4->setGeometry(px(120), px(3840), px(1455), px(375));
    connect(m_command4, &QPushButton::clicked, this, &Summary::Command4_Click);

    m_command2 = new QPushButton(tr("&Odstranit vybrané"), this);
    m_command2->setObjectName(u"Command2"_s);
    m_command2->setGeometry(px(3240), px(3840), px(1455), px(375));
    connect(m_command2, &QPushButton::clicked, this, &Summary::Command2_Click);

    m_command1 = new QPushButton(tr("&Vše stáhnout"), this);
    m_command1->setObjectName(u"Command1"_s);
    m_command1->setGeometry(px(5160), px(3840), px(1455), px(375));
    connect(m_command1, &QPushButton::clicked, this, &Summary::Command1_Click);

    // The outer buttons hold to the window's edges; the middle one has its room on the left.
    textfit::widen(m_command4, Qt::LeftEdge);
    textfit::widen(m_command2, Qt::RightEdge);
    textfit::widen(m_command1, Qt::RightEdge);

    // The list takes what the window grows by; the buttons keep to their edges, the notice to the middle.
    auto* layout = new AnchorLayout(this);
    layout->anchor(m_listView1, Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom);
    layout->anchor(m_frame1, {});
    layout->anchor(m_command4, Anchor::Left | Anchor::Bottom);
    layout->anchor(m_command2, Anchor::Bottom);
    layout->anchor(m_command1, Anchor::Right | Anchor::Bottom);
}

SummaryList& Summary::list()
{
    return *m_list;
}

void Summary::openingSteps()
{
    m_effects.openingSteps();
}

bool Summary::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate &&
        m_host.focusHistory().cameFromOwnWindow(reinterpret_cast<FocusHistory::WindowId>(windowHandle()))) {
        openingSteps();
    }
    return QWidget::event(event);
}

void Summary::closeEvent(QCloseEvent* event)
{
    // The hand-over's answer will not come once the window is gone; the main window must not stay "STAHOVÁNÍ".
    if (m_launcher->isRunning()) {
        m_effects.downloadEnded();
    }
    QWidget::closeEvent(event);
}

void Summary::setButtonsEnabled(bool enabled)
{
    m_command1->setEnabled(enabled);
    m_command2->setEnabled(enabled);
    m_command4->setEnabled(enabled);
}

void Summary::Command4_Click()
{
    const QModelIndex current = m_listView1->currentIndex();
    m_host.showProperties(current.isValid() ? &m_list->row(current.row()) : nullptr);
}

void Summary::Command2_Click()
{
    const QMessageBox::StandardButton answer =
        MessageBox::show(this, QMessageBox::Question, tr("Smazat zprávy"), tr("Opravdu chcete vybrané zprávy smazat?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) {
        return;
    }
    QList<int> rows;
    for (const QModelIndex& selected : m_listView1->selectionModel()->selectedRows()) {
        rows.append(selected.row());
    }
    std::sort(rows.begin(), rows.end());
    m_frame1->show();
    m_frame1->raise();
    setButtonsEnabled(false);
    m_deletion = m_host.startDeletion(*m_list, rows);
    connect(m_deletion, &DeleteJob::finished, this, &Summary::deletionFinished);
}

void Summary::deletionFinished()
{
    m_frame1->hide();
    setButtonsEnabled(true);
    if (!m_deletion) {
        return;
    }
    const QString report = DeleteJob::report(m_deletion->failures());
    if (!report.isEmpty()) {
        MessageBox::show(this, QMessageBox::Warning, tr("Smazat zprávy"), report);
    }
}

void Summary::Command1_Click()
{
    m_context.mainPop.abort();
    m_effects.downloadStarts();
    // Asking the desktop takes a moment; a second hand-over or a deletion meanwhile would meet a closing window.
    setButtonsEnabled(false);
    m_launcher->start();
}

void Summary::handOverFinished(bool started, const QString& problem)
{
    m_effects.downloadEnded();
    if (!started) {
        setButtonsEnabled(true);
        MessageBox::show(this, QMessageBox::Warning, u"POP3 Posterak"_s, problem);
        return;
    }
    // The mail is the mail client's now: the rows go with the window.
    m_list->clear();
    close();
}

} // namespace posterak
