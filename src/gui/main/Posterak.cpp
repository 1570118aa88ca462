/*
 * Builds and drives the main window. The constructor makes the tray menu and hooks up the tray
 * port, the status display and the checker's summary provider. The controls and the menu bar are
 * built by buildWindow(): at once unless started with noshow, otherwise on the first show through
 * setVisible(). Menu and tray actions call into the Program, its checker, lifecycle and tray
 * settings. Closing or minimising sends the window to the tray unless the lifecycle has asked for
 * a real close. m_listView1 doubles as the flag that the controls exist, and both buildWindow()
 * and showStatus() test it.
 */
#include "gui/main/Posterak.h"

#include "base/tray/TrayRouting.h"
#include "gui/common/AnchorLayout.h"
#include "gui/common/ListView.h"
#include "gui/common/MessageBox.h"
#include "gui/common/RememberedWindow.h"
#include "gui/common/StretchingColumn.h"
#include "gui/common/TextFit.h"
#include "gui/common/Twips.h"
#include "gui/common/WindowSetup.h"
#include "gui/editor/Ucty.h"
#include "gui/main/IconLoader.h"
#include "gui/main/SystemTrayPort.h"
#include "gui/settings/AddStartup.h"
#include "gui/settings/Info.h"
#include "gui/settings/Konfigurace.h"
#include "gui/summary/Summary.h"
#include "gui/trust/AccountRowMenu.h"
#include "gui/trust/CertificateWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTreeView>
#include <exception>

namespace posterak {

using namespace Qt::StringLiterals;

namespace {

using twips::px;

// Maps Qt's activation reason onto the tray routing's own enum, so trayAction() needs no Qt types;
// Unknown comes out as TrayActivation::Unknown.
TrayActivation toTrayActivation(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Context:
        return TrayActivation::Context;
    case QSystemTrayIcon::DoubleClick:
        return TrayActivation::DoubleClick;
    case QSystemTrayIcon::Trigger:
        return TrayActivation::Trigger;
    case QSystemTrayIcon::MiddleClick:
        return TrayActivation::MiddleClick;
    case QSystemTrayIcon::Unknown:
        break;
    }
    return TrayActivation::Unknown;
}

// The object name is set from a plain C string; an empty key sequence leaves the item without a
// shortcut.
QAction* addItem(QMenu* menu, const char* objectName, const QString& caption, const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1StringView(objectName));
    action->setShortcut(shortcut);
    return action;
}

void addSeparator(QMenu* menu, const char* objectName)
{
    menu->addSeparator()->setObjectName(QLatin1StringView(objectName));
}

} // namespace

// Only an argument list that is exactly {"noshow"} starts hidden; "noshow" together with any other
// argument shows the window.
Posterak::Posterak(Program& program, IconLoader& icons, const QStringList& arguments, SystemTrayPort* systemTray,
                   QWidget* parent)
    : QMainWindow(parent), m_program(program), m_icons(icons), m_systemTray(systemTray),
      m_summaryHost(SummaryContext{program.accounts(), program.display(), program.tray(), program.pop(),
                                   &program.windowMemory(), &program.mailboxes(), &program.credentials()}),
      m_noshow(arguments == QStringList{u"noshow"_s}), m_quit([] { QCoreApplication::exit(0); })
{
    // Maximised, its list takes the screen: a long list of accounts is read whole.
    setUpGrowingWindow(this, u"Posterak"_s, u"POP3 Posterak"_s);

    buildPopupMenu();
    if (m_systemTray) {
        m_systemTray->setContextMenu(m_mnuPopup);
        connect(m_systemTray, &SystemTrayPort::activated, this, &Posterak::trayActivated);
        connect(m_systemTray, &SystemTrayPort::trayAppeared, this, &Posterak::onTrayAppeared);
        // The port is asked again at each hide, so a tray that appears after the start is used.
        m_trayAvailable = [this] { return m_systemTray->isTrayAvailable(); };
    } else {
        // Without a port, Qt's static check answers instead.
        m_trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
    }
    connect(&m_program.display(), &StatusDisplay::changed, this, &Posterak::showStatus);
    // The checker fetches the summary list through this window at check time; the lambda captures
    // this, so the destructor clears it.
    m_program.checker().setSummaryProvider([this] { return ensureSummary(); });
    // Started hidden, the program shows only its tray icon, maybe for the whole session: the window's controls,
    // their fonts and pictures are made when it is first shown.
    if (!m_noshow) {
        buildWindow();
    }
}

Posterak::~Posterak()
{
    // Cleared so that the program, which outlives the window, never calls back into a destroyed
    // window.
    m_program.checker().setSummaryProvider({});
}

void Posterak::setVisible(bool visible)
{
    if (visible) {
        // buildWindow() returns at once after its first run, so every show may call it; it runs
        // before QMainWindow shows, so the window never appears without its controls.
        buildWindow();
    }
    QMainWindow::setVisible(visible);
}

void Posterak::buildWindow()
{
    if (m_listView1) {
        return;
    }
    buildControls();
    buildMenuBar();
    // The same 4680 by 3090 twips the surface gets in buildControls(), plus the menu bar's height
    // so the bar does not take room from the controls; the minimum keeps that size.
    resize(px(4680), px(3090) + menuBar()->sizeHint().height());
    setMinimumSize(size());
    new RememberedWindow(this, m_program.windowMemory(), {m_listView1});
    new AccountRowMenu(m_listView1, m_program.accounts(), [this] { return m_program.pop().options(); });
    // The label and image exist only now; before the first build, showStatus() returned without
    // doing anything.
    showStatus();
}

void Posterak::buildControls()
{
    auto* surface = new QWidget(this);
    setCentralWidget(surface);

    m_image1 = new QLabel(surface);
    m_image1->setObjectName(u"Image1"_s);
    m_image1->setGeometry(px(120), px(120), px(480), px(480));

    m_label1 = new QLabel(surface);
    m_label1->setObjectName(u"Label1"_s);
    m_label1->setGeometry(px(840), px(120), px(3735), px(495));
    m_label1->setTextFormat(Qt::PlainText);
    QFont labelFont = designFont(u"Arial Black"_s, 15.75);
    // Arial Black is a heavy face; where a lighter family stands in for it, the heaviest of that family.
    labelFont.setWeight(QFont::Black);
    m_label1->setFont(labelFont);

    m_listView1 = createListView(surface, &m_program.accounts(), tr("Účty"), {840, 1040, 840, 840, 540});
    m_listView1->setGeometry(px(120), px(720), px(4455), px(2295));
    textfit::widenColumns(m_listView1);
    // The names take the room a larger window gives the list.
    new StretchingColumn(m_listView1, AccountTable::Nazev);

    // The surface gets the design size that the geometries above assume before the anchors are
    // set.
    surface->resize(px(4680), px(3090));
    auto* layout = new AnchorLayout(surface);
    layout->anchor(m_label1, Anchor::Left | Anchor::Top | Anchor::Right);
    layout->anchor(m_listView1, Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom);
}

void Posterak::buildMenuBar()
{
    QMenu* check = menuBar()->addMenu(tr("&Posterak"));
    check->setObjectName(u"mnu_check"_s);
    connect(addItem(check, "mnu_define", tr("&Definovat účty"), Qt::Key_F5), &QAction::triggered, this,
            &Posterak::mnu_define_Click);
    connect(addItem(check, "mnu_checknow", tr("&Zkontrolovat hned"), Qt::Key_F6), &QAction::triggered, this,
            &Posterak::mnu_checknow_Click);
    addSeparator(check, "od1");
    connect(addItem(check, "mnu_info", tr("I&nformace"), Qt::Key_F1), &QAction::triggered, this,
            &Posterak::mnu_info_Click);
    addSeparator(check, "od2");
    connect(addItem(check, "mnu_exit", tr("&Konec"), QKeySequence(Qt::CTRL | Qt::Key_X)), &QAction::triggered, this,
            &Posterak::mnu_exit_Click);
    // After the items above, so they keep their places: the list of the last check now, while it holds messages.
    addSeparator(check, "od3");
    QAction* summary = addItem(check, "mnu_summary", tr("&Souhrn"));
    connect(summary, &QAction::triggered, this, &Posterak::showSummary);

    QMenu* setup = menuBar()->addMenu(tr("&Nastavení"));
    setup->setObjectName(u"mnusetup"_s);
    m_runAtStart = addItem(setup, "mnu_runatstart", AddStartup::caption());
    // Checkable only where AddStartup can also remove the entry; otherwise the item just runs the
    // registration and shows no check mark.
    m_runAtStart->setCheckable(AddStartup::canUnregister());
    connect(m_runAtStart, &QAction::triggered, this, &Posterak::mnu_runatstart_Click);
    // The entry may be removed by the desktop's own settings meanwhile.
    connect(setup, &QMenu::aboutToShow, this, &Posterak::updateRunAtStart);
    updateRunAtStart();
    addSeparator(setup, "od4");
    connect(addItem(setup, "configuration", tr("&Konfigurovat"), Qt::Key_F8), &QAction::triggered, this,
            &Posterak::configuration_Click);

    // The bar may be built long after the constructor, when the summary may already hold messages,
    // so the current state is read here rather than assumed off.
    summary->setEnabled(m_summaryHost.holdsMessages());
    connect(&m_summaryHost, &SummaryHost::holdsMessagesChanged, summary, &QAction::setEnabled);
}

// The tray's menu: never in the menu bar.
void Posterak::buildPopupMenu()
{
    m_mnuPopup = new QMenu(u"Popup"_s, this);
    m_mnuPopup->setObjectName(u"mnuPopup"_s);
    connect(addItem(m_mnuPopup, "mnuMaxim", tr("Maximalizovat")), &QAction::triggered, this, &Posterak::mnuMaxim_Click);
    connect(addItem(m_mnuPopup, "mnuHned", tr("Zkontrolovat hned")), &QAction::triggered, this,
            &Posterak::mnu_checknow_Click);
    addSeparator(m_mnuPopup, "mnuod1");
    connect(addItem(m_mnuPopup, "mnu_finish", tr("Ukončit POP3 Posterak")), &QAction::triggered, this,
            &Posterak::mnu_exit_Click);
    addSeparator(m_mnuPopup, "mnuod2");
    QAction* popupSummary = addItem(m_mnuPopup, "mnuSouhrn", tr("Souhrn"));
    connect(popupSummary, &QAction::triggered, this, &Posterak::showSummary);
    // The popup is built in the constructor, before any check could fill the summary, so the item
    // starts disabled and then follows holdsMessagesChanged.
    popupSummary->setEnabled(false);
    connect(&m_summaryHost, &SummaryHost::holdsMessagesChanged, popupSummary, &QAction::setEnabled);
}

void Posterak::updateRunAtStart()
{
    // A non-checkable item has no mark to update.
    if (m_runAtStart->isCheckable()) {
        m_runAtStart->setChecked(AddStartup::isRegistered());
    }
}

void Posterak::start()
{
    load();
    if (!m_noshow) {
        show();
    }
}

void Posterak::reload()
{
    load();
}

void Posterak::load()
{
    // For a hidden start the window goes to the tray, or is minimised, before the program loads.
    if (m_noshow) {
        hideToTray();
    }
    m_program.load();
}

void Posterak::setTrayAvailability(std::function<bool()> available)
{
    m_trayAvailable = std::move(available);
}

void Posterak::setQuitAction(std::function<void()> quit)
{
    m_quit = std::move(quit);
}

void Posterak::mnu_define_Click()
{
    // The callback repeats the whole load first and only then forgets the mailboxes of accounts no
    // longer present. The certificate viewer reads the POP options at the moment it is opened.
    Ucty::open(
        this,
        [this] {
            reload();
            m_program.forgetGoneMailboxes();
        },
        m_program.folder().accountFile(), &m_program.credentials(), &m_program.ini())
        ->setCertificateViewer([this](QWidget* owner, const QString& accountName, const QString& server) {
            CertificateWindow::open(owner, accountName, server, m_program.pop().options());
        });
}

void Posterak::mnu_checknow_Click()
{
    m_program.checker().checkNow();
}

void Posterak::mnu_info_Click()
{
    Info::open(this);
}

void Posterak::mnu_exit_Click()
{
    // Yes is the default button; any other answer leaves the program running.
    const QMessageBox::StandardButton answer =
        MessageBox::show(this, QMessageBox::Question, tr("Konec"), tr("Opravdu chcete POP3 Posterak ukončit?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) {
        return;
    }
    // The lifecycle's exit, which removes the tray icon as the class comment says, runs before
    // m_quit leaves the event loop.
    m_program.lifecycle().exit();
    m_quit();
}

void Posterak::mnu_runatstart_Click()
{
    // The click has toggled the check mark already; what counts is whether the entry was there before it.
    if (AddStartup::canUnregister() && AddStartup::isRegistered()) {
        AddStartup::unregister(this);
    } else {
        AddStartup::run(this, m_program.folder().chosen ? m_program.folder().path : QString());
    }
    // The mark is set from the registration as it now stands, not from the toggle the click made.
    updateRunAtStart();
}

void Posterak::configuration_Click()
{
    // Konfigurace gets the current values. The first callback applies the POP and tray timeouts
    // and the second applies the announce-only-new choice, each to the running program.
    Konfigurace::open(
        this, m_program.ini(), m_program.folder().configFile(), m_program.poptimeout(), m_program.tray().timeout(),
        [this](qint32 poptimeout, qint32 timeout) {
            m_program.setPoptimeout(poptimeout);
            m_program.tray().setTimeout(timeout);
        },
        [this](bool onlyNew) { m_program.checker().setAnnounceOnlyNew(onlyNew); });
}

void Posterak::mnuMaxim_Click()
{
    bringBack();
}

void Posterak::showSummary()
{
    m_summaryHost.showSummary();
}

SummaryList* Posterak::ensureSummary()
{
    return &m_summaryHost.ensureSummary()->list();
}

void Posterak::trayActivated(QSystemTrayIcon::ActivationReason reason)
{
    try {
        // trayEventCode turns the activation into the routing's event code, and trayAction decides
        // from it and the tray's stahnout() state.
        switch (trayAction(trayEventCode(toTrayActivation(reason)), m_program.tray().stahnout())) {
        case TrayAction::ShowSummary:
            showSummary();
            break;
        case TrayAction::ShowMainWindow:
            bringBack();
            break;
        case TrayAction::PopupMenu:
            // The tray opens mnuPopup itself at the mouse (QSystemTrayIcon::setContextMenu), where the desktop
            // wants its menus; opening it here as well would show it twice.
        case TrayAction::None:
            break;
        }
    } catch (const std::exception&) {
        MessageBox::show(this, QMessageBox::NoIcon, u"POP3 Posterak"_s, tr("Chyba"));
    }
}

void Posterak::closeEvent(QCloseEvent* event)
{
    // Only a close the lifecycle has requested is accepted; any other close, such as the title
    // bar's button, is ignored and the window hides to the tray.
    if (m_program.lifecycle().closeRequested()) {
        event->accept();
        return;
    }
    event->ignore();
    hideToTray();
}

void Posterak::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Only a change into the minimised state counts. m_hiding skips the state change that
    // hideToTray() itself causes through showMinimized(), which would otherwise start the hide
    // again.
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || m_hiding) {
        return;
    }
    if (!m_program.lifecycle().closeRequested()) {
        hideToTray();
    }
}

void Posterak::showStatus()
{
    if (!m_listView1) {
        return;
    }
    const StatusDisplay& display = m_program.display();
    m_label1->setText(display.label());
    // The pixmap is drawn at the label's size. IconLoader gives the same QIcon for unchanged
    // pictures, so repeated status changes reuse the cached pixmaps.
    m_image1->setPixmap(m_icons.icon(display.image()).pixmap(m_image1->size()));
    setWindowIcon(m_icons.icon(display.windowIcon()));
}

// Without a tray on the desktop a hidden window could never be brought back, so it goes to the task bar.
void Posterak::hideToTray()
{
    // Set around the hide so that changeEvent() ignores the minimise this may cause.
    m_hiding = true;
    if (m_trayAvailable()) {
        hide();
    } else {
        showMinimized();
    }
    m_hiding = false;
}

// A window minimised to the task bar for want of a tray goes where it would have gone had the tray been there.
void Posterak::onTrayAppeared()
{
    if (isMinimized() && !m_program.lifecycle().closeRequested()) {
        hideToTray();
    }
}

void Posterak::bringBack()
{
    // The state is cleared first, so a minimised window is restored rather than shown while still
    // minimised.
    setWindowState(Qt::WindowNoState);
    show();
    raise();
    activateWindow();
}

} // namespace posterak
