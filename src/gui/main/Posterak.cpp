#include "gui/main/Posterak.h"

#include "base/checking/CheckingSettings.h"
#include "base/memory/MemoryStore.h"
#include "base/settings/DataDir.h"
#include "base/tray/TrayRouting.h"
#include "base/trust/CertificatePins.h"
#include "base/trust/TlsMemory.h"
#include "gui/common/AnchorLayout.h"
#include "gui/common/ListView.h"
#include "gui/common/MessageBox.h"
#include "gui/common/RememberedWindow.h"
#include "gui/common/TextFit.h"
#include "gui/common/Twips.h"
#include "gui/common/WindowSetup.h"
#include "gui/editor/Ucty.h"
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

constexpr int TIMER1_INTERVAL_MS = 60000;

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

Posterak::Posterak(const QStringList& arguments, TrayPort* trayPort, QWidget* parent)
    : QMainWindow(parent), m_systemTray(trayPort ? nullptr : new SystemTrayPort(m_icons, this)),
      m_tray(m_display, trayPort ? *trayPort : *m_systemTray), m_accounts(tr("Nečinný")),
      m_lifecycle(m_tray, m_accounts), m_ini(DataDir::path()),
      m_mailboxes(DataDir::filePath(QString::fromLatin1(MemoryStore::FILE_NAME))),
      m_noshow(arguments == QStringList{u"noshow"_s}), m_quit([] { QCoreApplication::exit(0); })
{
    // Maximised, its list takes the screen: a long list of accounts is read whole.
    setUpGrowingWindow(this, u"Posterak"_s, u"POP3 Posterak"_s);

    buildControls();
    buildMenus();
    resize(px(4680), px(3090) + menuBar()->sizeHint().height());
    setMinimumSize(size());
    new RememberedWindow(this, m_memory, {m_listView1});

    if (m_systemTray) {
        m_systemTray->setContextMenu(m_mnuPopup);
        connect(m_systemTray, &SystemTrayPort::activated, this, &Posterak::trayActivated);
        connect(m_systemTray, &SystemTrayPort::trayAppeared, this, &Posterak::onTrayAppeared);
        m_trayAvailable = [this] { return m_systemTray->isTrayAvailable(); };
    } else {
        m_trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
    }
    connect(&m_display, &StatusDisplay::changed, this, &Posterak::showStatus);
    showStatus();

    m_pop.setObjectName(u"POP"_s);
    // The servers once seen with TLS and the certificates the user trusts, kept across restarts; every session
    // of the program shares them (the summary's sessions take the main window's options).
    pop3::SessionOptions options = m_pop.options();
    options.tlsMemory = trust::TlsMemory::open(DataDir::filePath(QString::fromLatin1(trust::TlsMemory::TLS_FILE_NAME)));
    options.pins =
        trust::CertificatePins::open(DataDir::filePath(QString::fromLatin1(trust::CertificatePins::PIN_FILE_NAME)));
    m_pop.setOptions(options);
    new AccountRowMenu(m_listView1, m_accounts, [this] { return m_pop.options(); });

    m_timer1.setObjectName(u"Timer1"_s);
    m_timer1.setInterval(TIMER1_INTERVAL_MS);
    m_timer1.start();
    connect(&m_timer1, &QTimer::timeout, &m_checker, &MailChecker::tick);
}

MailChecker::Settings Posterak::checkerSettings()
{
    MailChecker::Settings settings;
    settings.timer1 = &m_timer1;
    settings.summary = [this] { return ensureSummary(); };
    settings.memory = &m_mailboxes;
    settings.credentials = &m_credentials;
    settings.machine = &m_machine;
    settings.parallelChecks = CheckingSettings::parallelChecks(m_ini.settings());
    settings.announceOnlyNew = CheckingSettings::announceOnlyNew(m_ini.settings());
    return settings;
}

Posterak::~Posterak() = default;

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

    m_listView1 = createListView(surface, &m_accounts, tr("Účty"), {840, 1040, 840, 840, 540});
    m_listView1->setGeometry(px(120), px(720), px(4455), px(2295));
    textfit::widenColumns(m_listView1);

    surface->resize(px(4680), px(3090));
    auto* layout = new AnchorLayout(surface);
    layout->anchor(m_label1, Anchor::Left | Anchor::Top | Anchor::Right);
    layout->anchor(m_listView1, Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom);
}

void Posterak::buildMenus()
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
    m_runAtStart->setCheckable(AddStartup::canUnregister());
    connect(m_runAtStart, &QAction::triggered, this, &Posterak::mnu_runatstart_Click);
    // The entry may be removed by the desktop's own settings meanwhile.
    connect(setup, &QMenu::aboutToShow, this, &Posterak::updateRunAtStart);
    updateRunAtStart();
    addSeparator(setup, "od4");
    connect(addItem(setup, "configuration", tr("&Konfigurovat"), Qt::Key_F8), &QAction::triggered, this,
            &Posterak::configuration_Click);

    // The tray's menu: never in the menu bar.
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

    for (QAction* item : {summary, popupSummary}) {
        item->setEnabled(false);
        connect(&m_summaryHost, &SummaryHost::holdsMessagesChanged, item, &QAction::setEnabled);
    }
}

void Posterak::updateRunAtStart()
{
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
    if (m_noshow) {
        hideToTray();
    }
    qint32 poptimeout = this->poptimeout();
    m_lifecycle.load(poptimeout);
    setPoptimeout(poptimeout);
}

qint32 Posterak::poptimeout() const
{
    return m_pop.options().timeoutMs;
}

void Posterak::setPoptimeout(qint32 value)
{
    pop3::SessionOptions options = m_pop.options();
    options.timeoutMs = value;
    m_pop.setOptions(options);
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
    Ucty::open(
        this,
        [this] {
            reload();
            // The memory keeps only the mailboxes of accounts that remain.
            m_mailboxes.keepOnly(MailboxId::of(m_accounts.accounts()));
        },
        &m_credentials, &m_ini)
        ->setCertificateViewer([this](QWidget* owner, const QString& accountName, const QString& server) {
            CertificateWindow::open(owner, accountName, server, m_pop.options());
        });
}

void Posterak::mnu_checknow_Click()
{
    m_checker.checkNow();
}

void Posterak::mnu_info_Click()
{
    Info::open(this);
}

void Posterak::mnu_exit_Click()
{
    const QMessageBox::StandardButton answer =
        MessageBox::show(this, QMessageBox::Question, tr("Konec"), tr("Opravdu chcete POP3 Posterak ukončit?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) {
        return;
    }
    m_lifecycle.exit();
    m_quit();
}

void Posterak::mnu_runatstart_Click()
{
    // The click has toggled the check mark already; what counts is whether the entry was there before it.
    if (AddStartup::canUnregister() && AddStartup::isRegistered()) {
        AddStartup::unregister(this);
    } else {
        AddStartup::run(this);
    }
    updateRunAtStart();
}

void Posterak::configuration_Click()
{
    Konfigurace::open(
        this, m_ini,
        [this](qint32 poptimeout, qint32 timeout) {
            setPoptimeout(poptimeout);
            m_tray.setTimeout(timeout);
        },
        [this](bool onlyNew) { m_checker.setAnnounceOnlyNew(onlyNew); });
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
        switch (trayAction(trayEventCode(toTrayActivation(reason)), m_tray.stahnout())) {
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
    if (m_lifecycle.closeRequested()) {
        event->accept();
        return;
    }
    event->ignore();
    hideToTray();
}

void Posterak::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || m_hiding) {
        return;
    }
    if (!m_lifecycle.closeRequested()) {
        hideToTray();
    }
}

void Posterak::showStatus()
{
    m_label1->setText(m_display.label());
    m_image1->setPixmap(m_icons.icon(m_display.image()).pixmap(m_image1->size()));
    setWindowIcon(m_icons.icon(m_display.windowIcon()));
}

// Without a tray on the desktop a hidden window could never be brought back, so it goes to the task bar.
void Posterak::hideToTray()
{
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
    if (isMinimized() && !m_lifecycle.closeRequested()) {
        hideToTray();
    }
}

void Posterak::bringBack()
{
    setWindowState(Qt::WindowNoState);
    show();
    raise();
    activateWindow();
}

} // namespace posterak
