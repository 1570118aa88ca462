/*
 * The account editor window shows the account list above an edit frame that "Přidat" and
 * "Editovat" open and the frame's OK closes; the window's OK writes the account file. Controls are
 * placed in twips through px(), and the fixed window height switches between a list-only size and
 * one that includes the frame. The frame's login row is recomputed by updateLoginRow from the
 * chosen method, from whether credentials and settings were given, and from any running
 * OAuthSignIn. A successful sign-in is kept in m_signedIn until the frame's OK turns it into a
 * LoginChanges entry. The window's OK then either writes the file alone or, through
 * saveWithChanges, applies the changes and writes the file together, and the window cannot be
 * closed while that runs.
 */
#include "gui/editor/Ucty.h"

#include "base/auth/CredentialsProvider.h"
#include "base/auth/LoginChange.h"
#include "base/auth/OAuthSignIn.h"
#include "base/common/ErrorText.h"
#include "base/pop3/ServerAddress.h"
#include "base/pop3/SessionError.h"
#include "base/settings/IniSettings.h"
#include "gui/common/AccessibleComboBox.h"
#include "gui/common/ListView.h"
#include "gui/common/MessageBox.h"
#include "gui/common/OwnedWindow.h"
#include "gui/common/TextFit.h"
#include "gui/common/Twips.h"
#include "gui/common/WindowSetup.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeView>
#include <utility>

using namespace Qt::StringLiterals;

namespace posterak {

using twips::px;

namespace {

// Inner size without the frame: px(7215) = 481 and px(3030) = 202 pixels.
constexpr int CLIENT_WIDTH = 7215;
constexpr int CLIENT_HEIGHT = 3030;
// The window's outer height grows from 3510 to 4725 twips to show the frame below the buttons, and by three more
// rows: "Certifikát serveru…" beside the login method, the login method's hint, and the sign-in's address.
constexpr int FRAME_ROW = 420;
// 1215 + 1260 = 2475 twips, so with the frame the inner height is 3030 + 2475 = 5505 twips, which
// px() turns into 367 pixels.
constexpr int FRAME_EXTRA_HEIGHT = 4725 - 3510 + 3 * FRAME_ROW;

// Title of every message box this window shows, except the delete question.
const QString PROGRAM_TITLE = u"POP3 Posterak"_s;

} // namespace

Ucty::Ucty(QWidget* owner, const QString& accountFile) : QWidget(owner, Qt::Dialog), m_accountFile(accountFile)
{
    // The combo boxes are read by their labels, not by the item they show.
    AccessibleComboBox::install();
    setUpFixedWindow(this, u"Ucty"_s, tr("Účty"));
    buildControls();
    // Starts at list-only height. The frame is never hidden itself: it starts at 3120 twips (208
    // px), below the 202-pixel client area, so the fixed height alone takes it out of view.
    setFrameShown(false);

    // The constructor only stores the failure; open() reports it after show(), so the warning
    // appears above a visible window.
    if (const Result<void> loaded = m_editor.load(m_accountFile); !loaded.ok()) {
        m_readError = loaded.error();
    }
    connect(m_listView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &Ucty::updateButtons);
    // A deletion can remove the selected row without selectionChanged firing, and this keeps Edit
    // and Delete from staying enabled with no row.
    connect(&m_editor.table(), &QAbstractItemModel::rowsRemoved, this, &Ucty::updateButtons);
    updateButtons();
    m_listView1->setFocus();
}

// When the owner already has an editor, that editor is raised and returned as it is: onSaved, the
// account file and the credentials of this call are not applied to it.
Ucty* Ucty::open(QWidget* owner, const std::function<void()>& onSaved, const QString& accountFile,
                 AccountCredentials* credentials, IniSettings* ini)
{
    if (Ucty* existing = raiseOpenWindow<Ucty>(owner)) {
        return existing;
    }
    auto* ucty = new Ucty(owner, accountFile);
    // Credentials are set before show(), so the login row is correct the first time it is seen.
    ucty->setCredentials(credentials, ini);
    // The owner is the connection's context, so Qt drops the connection if the owner is destroyed
    // first.
    connect(ucty, &Ucty::saved, owner, onSaved);
    ucty->show();
    if (ucty->m_readError) {
        MessageBox::show(ucty, QMessageBox::Warning, PROGRAM_TITLE,
                         tr("%1\n\nZobrazeny jsou jen účty, které se podařilo přečíst. Při uložení zůstane "
                            "původní soubor zachován jako ucty.dat.bak.")
                             .arg(errorMessage(*ucty->m_readError)));
    }
    return ucty;
}

AccountEditor& Ucty::editor()
{
    return m_editor;
}

void Ucty::setCredentials(AccountCredentials* credentials, IniSettings* ini)
{
    m_credentials = credentials;
    m_ini = ini;
    delete m_changes;
    // Replacing the credentials deletes any pending login changes. Without both objects m_changes
    // stays null, and the window's OK writes the file alone.
    m_changes = credentials && ini ? new LoginChanges(*credentials, *ini, this) : nullptr;
    updateLoginRow();
}

void Ucty::setBrowser(std::function<bool(const QUrl&)> browser)
{
    m_browser = std::move(browser);
}

void Ucty::setCertificateViewer(CertificateViewer viewer)
{
    m_certificateViewer = std::move(viewer);
}

void Ucty::showCertificate()
{
    if (m_certificateViewer) {
        // Passes the name and server as they are typed in the frame, even when they have not been
        // applied or saved.
        m_certificateViewer(this, m_text1->text(), m_text2->text());
    }
}

void Ucty::buildControls()
{
    m_listView1 = createListView(this, &m_editor.table(), tr("Účty"), {1575, 2055, 1335, 1095, 840});
    m_listView1->setGeometry(0, 0, px(7215), px(2295));

    // Every button sits on the row at 2520 twips, 375 high. With autoDefault off, Enter in a text
    // box does not press a button; the boxes' returnPressed applies the frame instead.
    const auto addButton = [this](const char* name, const QString& caption, int left, int width) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QLatin1StringView(name));
        button->setGeometry(px(left), px(2520), px(width), px(375));
        button->setAutoDefault(false);
        return button;
    };
    m_command3 = addButton("Command3", tr("Přidat účet"), 120, 1335);
    m_command4 = addButton("Command4", tr("Editovat účet"), 1560, 1335);
    m_command5 = addButton("Command5", tr("Zrušit účet"), 3000, 1335);
    m_command1 = addButton("Command1", tr("OK"), 5400, 735);
    m_command2 = addButton("Command2", tr("Storno"), 6240, 855);
    // A longer caption (another language's) grows into the free room before OK.
    textfit::widen(m_command5, Qt::LeftEdge);
    connect(m_command1, &QPushButton::clicked, this, &Ucty::Command1_Click);
    // Storno only closes. Nothing has been written before the window's OK, and the window is
    // deleted on close, so its working copy is discarded.
    connect(m_command2, &QPushButton::clicked, this, &Ucty::close);
    connect(m_command3, &QPushButton::clicked, this, &Ucty::Command3_Click);
    connect(m_command4, &QPushButton::clicked, this, &Ucty::Command4_Click);
    connect(m_command5, &QPushButton::clicked, this, &Ucty::Command5_Click);

    // The frame is built after the buttons so that all of its controls exist when the tab order is
    // set below.
    buildFrame();

    QWidget* order[] = {m_listView1, m_command1, m_command2, m_command3,   m_command4, m_command5,
                        m_text1,     m_text2,    m_text3,    m_text4,      m_combo1,   m_check1,
                        m_command6,  m_combo2,   m_command7, m_certificate};
    // Links each widget to the next one: 16 entries give 15 setTabOrder calls, starting with the
    // list and the window's OK.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

void Ucty::buildFrame()
{
    m_frame1 = new QFrame(this);
    m_frame1->setObjectName(u"Frame1"_s);
    // Its top at 3120 twips lies below the button row, which ends at 2520 + 375 = 2895. Its height
    // is 975 + 3 × 420 = 2235 twips.
    m_frame1->setGeometry(px(120), px(3120), px(6975), px(975 + 3 * FRAME_ROW));
    m_frame1->setFrameShape(QFrame::Box);
    m_frame1->setFrameShadow(QFrame::Sunken);
    m_frame1->setAccessibleName(tr("Údaje účtu"));

    const auto addLabel = [this](const char* name, const QString& text, int left, int top, int width) {
        auto* label = new QLabel(text, m_frame1);
        label->setObjectName(QLatin1StringView(name));
        label->setGeometry(px(left), px(top), px(width), px(255));
        return label;
    };
    const auto addText = [this](const char* name, int left, int top, int width) {
        auto* box = new QLineEdit(m_frame1);
        box->setObjectName(QLatin1StringView(name));
        box->setGeometry(px(left), px(top), px(width), px(285));
        // Each text box reports to eventFilter, which selects the whole text when the box gains
        // focus. Enter in any of them applies the frame.
        box->installEventFilter(this);
        connect(box, &QLineEdit::returnPressed, this, &Ucty::Command6_Click);
        return box;
    };
    QLabel* label1 = addLabel("Label1", tr("Název"), 120, 240, 675);
    m_text1 = addText("Text1", 840, 210, 1575);
    label1->setBuddy(m_text1);
    QLabel* label2 = addLabel("Label2", tr("POP3 server"), 2760, 240, 1035);
    m_text2 = addText("Text2", 3840, 210, 2055);
    // A new window's server box starts with this prefix; showFields overwrites it.
    m_text2->setText(u"pop3."_s);
    label2->setBuddy(m_text2);
    QLabel* label3 = addLabel("Label3", tr("Uživatel"), 120, 630, 675);
    m_text3 = addText("Text3", 840, 600, 1095);
    label3->setBuddy(m_text3);
    QLabel* label4 = addLabel("Label4", tr("Heslo"), 2160, 630, 555);
    m_text4 = addText("Text4", 2760, 600, 975);
    label4->setBuddy(m_text4);
    m_text4->setEchoMode(QLineEdit::Password);
    m_text4->setStyleSheet(u"lineedit-password-character: 88"_s);
    QLabel* label5 = addLabel("Label5", tr("Prodleva"), 3960, 630, 795);

    m_combo1 = new QComboBox(m_frame1);
    m_combo1->setObjectName(u"Combo1"_s);
    m_combo1->setGeometry(px(4800), px(600), px(615), px(315));
    // The interval is read back as currentText() in Command6_Click, so a typed value outside the
    // list is taken as typed.
    m_combo1->setEditable(true);
    // Enter in the box applies nothing and must not add the typed text to the list either.
    m_combo1->setInsertPolicy(QComboBox::NoInsert);
    m_combo1->addItems(
        {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"10"_s, u"15"_s, u"20"_s, u"25"_s, u"30"_s, u"45"_s, u"60"_s});
    m_combo1->setCurrentText(u"5"_s);
    label5->setBuddy(m_combo1);
    // The typed interval has the keyboard while the box has it, and is read by the same name.
    m_combo1->lineEdit()->setAccessibleName(tr("Prodleva"));

    m_check1 = new QCheckBox(tr("Aktivní"), m_frame1);
    m_check1->setObjectName(u"Check1"_s);
    m_check1->setGeometry(px(5520), px(630), px(855), px(255));
    m_check1->setChecked(true);
    QLabel* label6 = addLabel("Label6", tr("Přihlášení"), 120, 1020, 675);
    m_combo2 = new QComboBox(m_frame1);
    m_combo2->setObjectName(u"Combo2"_s);
    m_combo2->setGeometry(px(840), px(990), px(1575), px(315));
    // Each item carries int(method) as its data. chosenMethod() reads it back, and showFields
    // finds the item by it.
    for (const LoginMethod method : allMethods()) {
        m_combo2->addItem(methodLabel(method), int(method));
    }
    label6->setBuddy(m_combo2);
    m_command7 = new QPushButton(tr("Přihlásit…"), m_frame1);
    m_command7->setObjectName(u"Command7"_s);
    m_command7->setGeometry(px(2520), px(990), px(1095), px(315));
    m_command7->setAutoDefault(false);
    // The hint has the frame's last row to itself.
    m_label7 = new QLabel(m_frame1);
    m_label7->setObjectName(u"Label7"_s);
    m_label7->setGeometry(px(120), px(1380), px(6735), px(405));
    m_label7->setWordWrap(true);
    m_label7->setTextFormat(Qt::PlainText);
    // The longest method stands whole in its box; the buttons after it on the row make way.
    textfit::widen(m_combo2);
    textfit::widen(m_command7, Qt::LeftEdge);
    // While the browser sign-in runs: its address, to be copied into a browser by hand.
    m_address = new QLineEdit(m_frame1);
    m_address->setObjectName(u"Address"_s);
    m_address->setGeometry(px(120), px(1800), px(6735), px(285));
    m_address->setReadOnly(true);
    m_address->setAccessibleName(tr("Adresa přihlášení"));
    m_address->hide();
    // Choosing a method first lets suggestedServer rewrite the server box, then refreshes the row.
    // It also runs when showFields changes the method of a loaded account.
    connect(m_combo2, &QComboBox::currentIndexChanged, this, [this] {
        m_text2->setText(suggestedServer(chosenMethod(), m_text2->text()));
        updateLoginRow();
    });
    // The hint depends on the server (applicationPasswordHint and the signed-in match), so every
    // edit to it recomputes the row.
    connect(m_text2, &QLineEdit::textChanged, this, &Ucty::updateLoginRow);
    connect(m_command7, &QPushButton::clicked, this, &Ucty::signIn);
    textfit::shrinkFonts({label1, label2, label3, label4, label5, m_check1, label6});

    m_command6 = new QPushButton(tr("OK"), m_frame1);
    m_command6->setObjectName(u"Command6"_s);
    m_command6->setGeometry(px(6360), px(600), px(495), px(255));
    m_command6->setAutoDefault(false);
    // The frame's OK, on the second row at 6360 twips, applies the fields just as Enter in a text
    // box does.
    connect(m_command6, &QPushButton::clicked, this, &Ucty::Command6_Click);

    // Under the server it looks at.
    m_certificate = new QPushButton(tr("Certifikát serveru…"), m_frame1);
    m_certificate->setObjectName(u"Certificate"_s);
    m_certificate->setGeometry(px(3840), px(990), px(2055), px(285));
    m_certificate->setAutoDefault(false);
    textfit::widen(m_certificate, Qt::LeftEdge);
    textfit::makeWay({m_combo2, m_command7, m_certificate}, px(105));
    connect(m_certificate, &QPushButton::clicked, this, &Ucty::showCertificate);
}

void Ucty::setFrameShown(bool shown)
{
    // For example, shown gives px(5505) = 367 pixels high, and hidden gives px(3030) = 202.
    setFixedSize(px(CLIENT_WIDTH), px(CLIENT_HEIGHT + (shown ? FRAME_EXTRA_HEIGHT : 0)));
}

void Ucty::showFields(const Account& fields)
{
    const std::pair<QLineEdit*, QString> texts[] = {
        {m_text1, fields.name}, {m_text2, fields.server}, {m_text3, fields.user}, {m_text4, fields.password}};
    for (const auto& [box, text] : texts) {
        box->setText(text);
        // Each box is scrolled back to its start, so a long name or server shows its beginning.
        box->setCursorPosition(0);
    }
    m_combo1->setCurrentText(fields.interval);
    const LoginMethod method =
        m_ini ? LoginMethods(m_ini->settings()).of(fields.server, fields.user) : LoginMethod::Password;
    m_combo2->setCurrentIndex(m_combo2->findData(int(method)));
    updateLoginRow();
}

LoginMethod Ucty::chosenMethod() const
{
    return LoginMethod(m_combo2->currentData().toInt());
}

void Ucty::updateLoginRow()
{
    // The cases are checked in order: a running sign-in, no credentials, keyring password, other
    // non-token methods, a token method without a provider, and a token method ready to sign in.
    const LoginMethod method = chosenMethod();
    const bool usable = m_credentials && m_ini;
    // A token account has no password of its own.
    m_text4->setEnabled(!isOAuth(method));
    m_combo2->setEnabled(usable && !m_signIn);
    if (m_signIn) {
        // The row belongs to the running sign-in: its words, its address and the way to cancel it.
        m_command7->setText(tr("Zrušit přihlášení"));
        m_command7->setEnabled(true);
        return;
    }
    m_command7->setText(tr("Přihlásit…"));
    m_address->hide();
    // Off by default; only the running case and the ready token case enable it.
    m_command7->setEnabled(false);
    if (!usable) {
        showHint(noKeyringText());
        return;
    }
    if (method == LoginMethod::KeyringPassword) {
        showHint(tr("Tlačítkem OK se heslo přesune do klíčenky; v souboru ucty.dat nezůstane."));
        return;
    }
    if (!isOAuth(method)) {
        showHint(applicationPasswordHint(m_text2->text(), method));
        return;
    }
    const posterak::Result<OAuthProvider> provider = OAuthProvider::forMethod(method, m_ini->settings());
    if (!provider.ok()) {
        // This copy has no registration with the provider: say so, and what to do, before anything is tried.
        showHint(pop3::faultSentence(provider.error().fault, OAuthProvider::preset(method).name));
        return;
    }
    m_command7->setEnabled(true);
    // The match uses the boxes as they are now, so changing the user after signing in removes the
    // "done" hint. noteLoginChange uses the same test.
    const bool signedIn = m_signedIn && m_signedIn->method == method && m_signedIn->server == m_text2->text() &&
                          m_signedIn->user == m_text3->text();
    showHint(signedIn ? tr("Přihlášení proběhlo; uloží se tlačítkem OK.") : QString());
}

// A screen reader meets no empty label, and hears the hint with the method it belongs to.
void Ucty::showHint(const QString& hint)
{
    m_label7->setText(hint);
    m_label7->setVisible(!hint.isEmpty());
    m_combo2->setAccessibleDescription(hint);
}

QString Ucty::noKeyringText()
{
    return tr("Klíčenka není k dispozici: heslo zůstává v souboru ucty.dat.");
}

void Ucty::signIn()
{
    if (m_signIn) {
        // A second press cancels the running sign-in. m_signIn is cleared before updateLoginRow so
        // the row returns to its idle state, and the cancelled hint then replaces the hint that
        // updateLoginRow set.
        m_signIn->cancel();
        m_signIn->deleteLater();
        m_signIn = nullptr;
        updateLoginRow();
        showHint(tr("Přihlášení bylo zrušeno."));
        return;
    }
    const LoginMethod method = chosenMethod();
    const QString server = m_text2->text();
    const QString user = m_text3->text();
    // These silent returns match the cases where updateLoginRow has already disabled the button.
    if (!m_credentials || !m_ini || !isOAuth(method)) {
        return;
    }
    if (user.isEmpty()) {
        showHint(tr("Vyplňte uživatele."));
        return;
    }
    const posterak::Result<OAuthProvider> provider = OAuthProvider::forMethod(method, m_ini->settings());
    if (!provider.ok()) {
        return;
    }
    // A token goes to its provider's servers only: an account elsewhere is told before the browser opens.
    const pop3::Result<pop3::ServerAddress> address = pop3::ServerAddress::parse(server);
    // An unparsable server is refused here in the same way as a server outside the provider's POP3
    // hosts. The hint lists the provider's name and its hosts.
    if (!address.ok() || !provider.value().servesHost(address.value().host())) {
        showHint(pop3::faultSentence(Fault::TokenForeignServer,
                                     provider.value().name + u'\n' + provider.value().pop3Hosts.join(u", "_s)));
        return;
    }
    // An earlier success is dropped before the new attempt, so a failed or cancelled attempt
    // leaves no grant to be noted.
    m_signedIn.reset();
    m_signIn = new OAuthSignIn(this);
    // The browser is chosen at each call: an injected one if set, otherwise openBrowser.
    m_signIn->setBrowser([this](const QUrl& url) { return m_browser ? m_browser(url) : openBrowser(url); });
    connect(m_signIn, &OAuthSignIn::authorizationUrl, this, &Ucty::showSignInAddress);
    // Server, user and method are captured at the start, so the grant is recorded for the account
    // that was signed in, whatever the boxes hold by the time it finishes.
    connect(m_signIn, &OAuthSignIn::finished, this, [this, server, user, method](const Result<TokenGrant>& grant) {
        // m_signIn is cleared before signInFinished, so updateLoginRow sees no running sign-in.
        m_signIn->deleteLater();
        m_signIn = nullptr;
        if (grant.ok()) {
            m_signedIn = SignedIn{server, user, method, grant.value()};
        }
        signInFinished(grant);
    });
    // Switches the row to its cancel state before start() can report an address.
    updateLoginRow();
    m_signIn->start(provider.value(), user);
}

void Ucty::showSignInAddress(const QUrl& url, bool browserStarted)
{
    showHint(browserStarted ? tr("Čekám na přihlášení v prohlížeči. Neotevřel-li se, otevřete v něm tuto "
                                 "adresu:")
                            : tr("Prohlížeč se nepodařilo spustit. Otevřete v něm tuto adresu:"));
    // The full encoded form is shown so that it can be copied into a browser unchanged. Cursor 0
    // shows the start of a long address.
    m_address->setText(url.toString(QUrl::FullyEncoded));
    m_address->setCursorPosition(0);
    m_address->show();
}

void Ucty::signInFinished(const Result<TokenGrant>& grant)
{
    // On success, updateLoginRow finds the matching m_signedIn and shows the "done" hint. On
    // failure, the error replaces whatever hint it set.
    updateLoginRow();
    if (!grant.ok()) {
        showHint(errorMessage(grant.error()));
    }
}

// xdg-open answers only when it has handed the address on: a failure is known when it ends, and shown then.
bool Ucty::openBrowser(const QUrl& url)
{
    const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (opener.isEmpty()) {
        // Without xdg-open, the result of QDesktopServices is returned directly.
        return QDesktopServices::openUrl(url);
    }
    auto* process = new QProcess(this);
    connect(process, &QProcess::finished, this, [this, process, url](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        // A failure is reported only while a sign-in is still running; after a cancel it is
        // ignored.
        if ((exitCode != 0 || status != QProcess::NormalExit) && m_signIn) {
            showSignInAddress(url, false);
        }
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, url](QProcess::ProcessError error) {
        // A process that fails to start emits no finished(), so it is deleted here instead.
        if (error == QProcess::FailedToStart) {
            process->deleteLater();
            if (m_signIn) {
                showSignInAddress(url, false);
            }
        }
    });
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
    // Starting counts as success; a later failure arrives through the handlers above.
    return true;
}

int Ucty::selectedRow() const
{
    const QModelIndexList rows = m_listView1->selectionModel()->selectedRows();
    // The first selected row, or -1 when nothing is selected.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void Ucty::updateButtons()
{
    const bool hasRow = selectedRow() >= 0;
    m_command4->setEnabled(hasRow);
    m_command5->setEnabled(hasRow);
}

bool Ucty::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched)) {
            // All of it selected, from the end back to the beginning, so a long text shows its beginning.
            box->setSelection(static_cast<int>(box->text().size()), -static_cast<int>(box->text().size()));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Ucty::closeEvent(QCloseEvent* event)
{
    // Half made, a change of login could leave a secret in two places: the window stays until it is done.
    if (m_saving) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void Ucty::Command1_Click()
{
    // Pending login changes take the asynchronous path, which writes the file itself. Otherwise
    // the file is written here, and on failure the window stays open with its edits.
    if (m_changes && !m_changes->isEmpty()) {
        saveWithChanges();
        return;
    }
    const Result<void> written = m_editor.save(m_accountFile);
    if (!written.ok()) {
        MessageBox::show(this, QMessageBox::Warning, PROGRAM_TITLE,
                         tr("Účty se nepodařilo uložit.\n\n%1\n\nPůvodní soubor zůstal beze změny.")
                             .arg(errorMessage(written.error())));
        return;
    }
    Q_EMIT saved();
    close();
}

void Ucty::saveWithChanges()
{
    m_saving = true;
    // OK and Storno stay disabled, and m_saving blocks closing, until apply calls back.
    for (QPushButton* button : {m_command1, m_command2}) {
        button->setEnabled(false);
    }
    m_changes->apply(
        [this](const LoginChanges::PlaceSecrets& place) -> Result<void> {
            const QList<Account> before = m_editor.table().accounts();
            // place() returns the accounts with their secrets moved. If the write fails, the
            // previous list is put back, so the table again matches the file that was left
            // unchanged.
            m_editor.table().setAccounts(place(before));
            const Result<void> written = m_editor.save(m_accountFile);
            if (!written.ok()) {
                m_editor.table().setAccounts(before);
            }
            return written;
        },
        [this](const Result<void>& result, const QString& notice) {
            m_saving = false;
            for (QPushButton* button : {m_command1, m_command2}) {
                button->setEnabled(true);
            }
            if (!result.ok()) {
                MessageBox::show(this, QMessageBox::Warning, PROGRAM_TITLE,
                                 tr("Účty se nepodařilo uložit.\n\n%1\n\nPůvodní soubor zůstal beze změny.")
                                     .arg(errorMessage(result.error())));
                return;
            }
            // The save succeeded. A notice is still shown as a warning before the owner is told
            // and the window closes.
            if (!notice.isEmpty()) {
                MessageBox::show(this, QMessageBox::Warning, PROGRAM_TITLE, notice);
            }
            Q_EMIT saved();
            close();
        });
}

void Ucty::Command3_Click()
{
    showFields(m_editor.startAdd());
    setFrameShown(true);
}

void Ucty::Command4_Click()
{
    const std::optional<Account> fields = m_editor.startEdit(selectedRow());
    if (!fields) {
        return;
    }
    showFields(*fields);
    // showFields does not set the active box, so editing sets it from the account. Adding leaves
    // it as it was.
    m_check1->setChecked(fields->active);
    setFrameShown(true);
}

void Ucty::Command5_Click()
{
    const int row = selectedRow();
    if (row < 0) {
        return;
    }
    const QString name = m_editor.table().account(row).name;
    const QMessageBox::StandardButton answer = MessageBox::show(this, QMessageBox::Question, tr("Zrušení účtu"),
                                                                tr("Opravdu chcete zrušit účet '%1'?").arg(name),
                                                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
        m_editor.remove(row);
    }
}

void Ucty::Command6_Click()
{
    // A token account keeps no password in the account file.
    const QString password = isOAuth(chosenMethod()) ? QString() : m_text4->text();
    Account fields{m_text1->text(), m_text2->text(),         m_text3->text(),
                   password,        m_combo1->currentText(), m_check1->isChecked()};
    // selectedRow() is passed along with the fields. If apply fails, the error is shown and the
    // frame stays open with what was typed.
    const Result<void> applied = m_editor.apply(fields, selectedRow());
    if (!applied.ok()) {
        MessageBox::show(this, QMessageBox::Warning, PROGRAM_TITLE, errorMessage(applied.error()));
        return;
    }
    // A login change is recorded only after the editor has accepted the fields.
    noteLoginChange(fields);
    setFrameShown(false);
}

// The method chosen in the frame, and its secret, wait for the window's OK.
void Ucty::noteLoginChange(const Account& fields)
{
    // Without credentials and settings nothing is recorded, and the password stays only in the
    // account file.
    if (!m_changes) {
        return;
    }
    const LoginMethod method = chosenMethod();
    // Keeping the password method for an account that already uses it records no change.
    if (method == LoginMethod::Password &&
        LoginMethods(m_ini->settings()).of(fields.server, fields.user) == LoginMethod::Password) {
        return;
    }
    // The password is taken from the box, cleared for token methods, and the grant is attached
    // only when the last sign-in matches this method, server and user.
    LoginChanges::Change change{fields.server, fields.user, method, m_text4->text(), std::nullopt};
    if (isOAuth(method)) {
        change.password.clear();
        if (m_signedIn && m_signedIn->method == method && m_signedIn->server == fields.server &&
            m_signedIn->user == fields.user) {
            change.grant = m_signedIn->grant;
        }
    }
    m_changes->set(change);
}

} // namespace posterak
