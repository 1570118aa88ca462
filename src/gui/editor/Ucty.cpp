#include "gui/editor/Ucty.h"

#include "base/auth/CredentialsProvider.h"
#include "base/auth/OAuthSignIn.h"
#include "base/common/ErrorText.h"
#include "base/settings/IniSettings.h"
#include "gui/common/ListView.h"
#include "gui/common/MessageBox.h"
#include "gui/common/OwnedWindow.h"
#include "gui/common/TextFit.h"
#include "gui/common/Twips.h"
#include "gui/common/WindowSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <utility>

using namespace Qt::StringLiterals;

namespace posterak {

using twips::px;

namespace {

constexpr int CLIENT_WIDTH = 7215;
constexpr int CLIENT_HEIGHT = 3030;
// The window's outer height grows from 3510 to 4725 twips to show the frame below the buttons, and by two more
// rows: "Certifikát serveru…" beside the login method, and the login method's hint.
constexpr int FRAME_ROW = 420;
constexpr int FRAME_EXTRA_HEIGHT = 4725 - 3510 + 2 * FRAME_ROW;

const QString PROGRAM_TITLE = u"POP3 Posterak"_s;

} // namespace

Ucty::Ucty(QWidget* owner, const QString& accountFile) : QWidget(owner, Qt::Dialog), m_accountFile(accountFile)
{
    setUpFixedWindow(this, u"Ucty"_s, tr("Účty"));
    buildControls();
    setFrameShown(false);

    if (const Result<void> loaded = m_editor.load(m_accountFile); !loaded.ok()) {
        m_readError = loaded.error();
    }
    connect(m_listView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &Ucty::updateButtons);
    connect(&m_editor.table(), &QAbstractItemModel::rowsRemoved, this, &Ucty::updateButtons);
    updateButtons();
    m_listView1->setFocus();
}

Ucty* Ucty::open(QWidget* owner, const std::function<void()>& onSaved, const QString& accountFile,
                 AccountCredentials* credentials, IniSettings* ini)
{
    if (Ucty* existing = raiseOpenWindow<Ucty>(owner)) {
        return existing;
    }
    auto* ucty = new Ucty(owner, accountFile);
    ucty->setCredentials(credentials, ini);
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
    updateLoginRow();
}

void Ucty::setCertificateViewer(CertificateViewer viewer)
{
    m_certificateViewer = std::move(viewer);
}

void Ucty::showCertificate()
{
    if (m_certificateViewer) {
        m_certificateViewer(this, m_text1->text(), m_text2->text());
    }
}

void Ucty::buildControls()
{
    m_listView1 = createListView(this, &m_editor.table(), tr("Účty"), {1575, 2055, 1335, 1095, 840});
    m_listView1->setGeometry(0, 0, px(7215), px(2295));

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
    connect(m_command2, &QPushButton::clicked, this, &Ucty::close);
    connect(m_command3, &QPushButton::clicked, this, &Ucty::Command3_Click);
    connect(m_command4, &QPushButton::clicked, this, &Ucty::Command4_Click);
    connect(m_command5, &QPushButton::clicked, this, &Ucty::Command5_Click);

    buildFrame();

    QWidget* order[] = {m_listView1, m_command1, m_command2, m_command3,   m_command4, m_command5,
                        m_text1,     m_text2,    m_text3,    m_text4,      m_combo1,   m_check1,
                        m_command6,  m_combo2,   m_command7, m_certificate};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

void Ucty::buildFrame()
{
    m_frame1 = new QFrame(this);
    m_frame1->setObjectName(u"Frame1"_s);
    m_frame1->setGeometry(px(120), px(3120), px(6975), px(975 + 2 * FRAME_ROW));
    m_frame1->setFrameShape(QFrame::Box);
    m_frame1->setFrameShadow(QFrame::Sunken);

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
        box->installEventFilter(this);
        connect(box, &QLineEdit::returnPressed, this, &Ucty::Command6_Click);
        return box;
    };
    QLabel* label1 = addLabel("Label1", tr("Název"), 120, 240, 675);
    m_text1 = addText("Text1", 840, 210, 1575);
    label1->setBuddy(m_text1);
    QLabel* label2 = addLabel("Label2", tr("POP3 server"), 2760, 240, 1035);
    m_text2 = addText("Text2", 3840, 210, 2055);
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
    m_combo1->setEditable(true);
    // Enter in the box applies nothing and must not add the typed text to the list either.
    m_combo1->setInsertPolicy(QComboBox::NoInsert);
    m_combo1->addItems(
        {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"10"_s, u"15"_s, u"20"_s, u"25"_s, u"30"_s, u"45"_s, u"60"_s});
    m_combo1->setCurrentText(u"5"_s);
    label5->setBuddy(m_combo1);

    m_check1 = new QCheckBox(tr("Aktivní"), m_frame1);
    m_check1->setObjectName(u"Check1"_s);
    m_check1->setGeometry(px(5520), px(630), px(855), px(255));
    m_check1->setChecked(true);
    QLabel* label6 = addLabel("Label6", tr("Přihlášení"), 120, 1020, 675);
    m_combo2 = new QComboBox(m_frame1);
    m_combo2->setObjectName(u"Combo2"_s);
    m_combo2->setGeometry(px(840), px(990), px(1575), px(315));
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
    connect(m_combo2, &QComboBox::currentIndexChanged, this, [this] {
        m_text2->setText(suggestedServer(chosenMethod(), m_text2->text()));
        updateLoginRow();
    });
    connect(m_text2, &QLineEdit::textChanged, this, &Ucty::updateLoginRow);
    connect(m_command7, &QPushButton::clicked, this, &Ucty::signIn);
    textfit::shrinkFonts({label1, label2, label3, label4, label5, m_check1, label6});

    m_command6 = new QPushButton(tr("OK"), m_frame1);
    m_command6->setObjectName(u"Command6"_s);
    m_command6->setGeometry(px(6360), px(600), px(495), px(255));
    m_command6->setAutoDefault(false);
    connect(m_command6, &QPushButton::clicked, this, &Ucty::Command6_Click);

    // Under the server it looks at.
    m_certificate = new QPushButton(tr("Certifikát serveru…"), m_frame1);
    m_certificate->setObjectName(u"Certificate"_s);
    m_certificate->setGeometry(px(3840), px(990), px(2055), px(285));
    m_certificate->setAutoDefault(false);
    textfit::widen(m_certificate, Qt::LeftEdge);
    connect(m_certificate, &QPushButton::clicked, this, &Ucty::showCertificate);
}

void Ucty::setFrameShown(bool shown)
{
    setFixedSize(px(CLIENT_WIDTH), px(CLIENT_HEIGHT + (shown ? FRAME_EXTRA_HEIGHT : 0)));
}

void Ucty::showFields(const Account& fields)
{
    const std::pair<QLineEdit*, QString> texts[] = {
        {m_text1, fields.name}, {m_text2, fields.server}, {m_text3, fields.user}, {m_text4, fields.password}};
    for (const auto& [box, text] : texts) {
        box->setText(text);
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
    const LoginMethod method = chosenMethod();
    const bool usable = m_credentials && m_ini;
    m_combo2->setEnabled(usable);
    m_command7->setEnabled(usable && method != LoginMethod::Password && !m_signIn);
    // A token account has no password of its own.
    m_text4->setEnabled(!isOAuth(method));
    m_label7->setText(usable ? applicationPasswordHint(m_text2->text(), method) : noKeyringText());
}

QString Ucty::noKeyringText()
{
    return tr("Klíčenka není k dispozici: heslo zůstává v souboru ucty.dat.");
}

void Ucty::signIn()
{
    const LoginMethod method = chosenMethod();
    const QString server = m_text2->text();
    const QString user = m_text3->text();
    if (!m_credentials || !m_ini || user.isEmpty()) {
        signedIn(tr("Vyplňte uživatele."));
        return;
    }
    const auto stored = [this](const Keyring::Answer& answer) {
        if (answer.status == Keyring::Answer::Status::NoKeyring) {
            signedIn(noKeyringText());
        } else if (answer.status != Keyring::Answer::Status::Ok) {
            signedIn(tr("Klíčenka heslo nepřijala: %1").arg(answer.detail));
        } else {
            signedIn({});
        }
    };
    if (method == LoginMethod::KeyringPassword) {
        // The password moves to the keyring: the account file keeps an empty line.
        const QString password = m_text4->text();
        m_credentials->storePassword(server, user, password, [this, stored](const Keyring::Answer& answer) {
            if (answer.status == Keyring::Answer::Status::Ok) {
                m_text4->clear();
            }
            stored(answer);
        });
        return;
    }
    const posterak::Result<OAuthProvider> provider = OAuthProvider::forMethod(method, m_ini->settings());
    if (!provider.ok()) {
        signedIn(provider.error().text);
        return;
    }
    m_signIn = new OAuthSignIn(this);
    m_signIn->setBrowser([](const QUrl& url) { return QDesktopServices::openUrl(url); });
    connect(m_signIn, &OAuthSignIn::authorizationUrl, this, [this](const QUrl& url, bool started) {
        if (!started) {
            MessageBox::show(
                this, QMessageBox::Information, PROGRAM_TITLE,
                tr("Prohlížeč nelze spustit. Otevřete v něm tuto adresu:\n\n%1").arg(url.toString(QUrl::FullyEncoded)));
        }
    });
    connect(m_signIn, &OAuthSignIn::finished, this,
            [this, server, user, method, stored](const posterak::Result<TokenGrant>& grant) {
                m_signIn->deleteLater();
                m_signIn = nullptr;
                if (!grant.ok()) {
                    signedIn(grant.error().text);
                    return;
                }
                m_text4->clear();
                m_credentials->storeSignIn(server, user, method, grant.value(), stored);
            });
    m_signIn->start(provider.value(), user);
    updateLoginRow();
}

void Ucty::signedIn(const QString& error)
{
    updateLoginRow();
    if (m_ini) {
        (void)m_ini->sync();
    }
    MessageBox::show(this, error.isEmpty() ? QMessageBox::Information : QMessageBox::Warning, PROGRAM_TITLE,
                     error.isEmpty() ? tr("Přihlášení je uloženo v klíčence.") : error);
}

int Ucty::selectedRow() const
{
    const QModelIndexList rows = m_listView1->selectionModel()->selectedRows();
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

void Ucty::Command1_Click()
{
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
    const Result<void> applied = m_editor.apply(fields, selectedRow());
    if (!applied.ok()) {
        MessageBox::show(this, QMessageBox::Warning, PROGRAM_TITLE, errorMessage(applied.error()));
        return;
    }
    setFrameShown(false);
}

} // namespace posterak
