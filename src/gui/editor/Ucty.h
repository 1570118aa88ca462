#pragma once

#include "base/accounts/AccountEditor.h"
#include "base/auth/LoginMethod.h"
#include "base/auth/TokenClient.h"

#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class QUrl;

namespace posterak {

class AccountCredentials;
class IniSettings;
class LoginChanges;
class OAuthSignIn;

// The account editor "Účty": shows the editor's working copy (AccountEditor) and its edit frame, and hands
// the buttons' clicks to it; the frame's "Certifikát serveru…" asks the owner's viewer to show the server as
// typed. The window is created for every opening and destroyed when closed, so a mode
// left pending ends with it. Only its OK saves; the owner is told through saved().
// The frame's last rows are the login method (LoginMethod) with "Přihlásit…", which signs in with Google or
// Microsoft in the browser (showing that it waits, the address to open by hand, and a way to cancel), and what
// the method needs said. The frame's OK notes the method and its secret as a change (LoginChanges) of the
// owner's AccountCredentials; the window's OK makes the changes together with ucty.dat, so that a password
// moved to the keyring leaves the file, and Storno leaves the keyring, posterak.ini and ucty.dat as they were.
class Ucty : public QWidget
{
    Q_OBJECT
public:
    // Reads the account file (ucty.dat) anew; its OK writes it. owner: the main window, which the editor stays
    // above.
    Ucty(QWidget* owner, const QString& accountFile);

    // Shows the owner's editor, opening one when it has none; returns it.
    static Ucty* open(QWidget* owner, const std::function<void()>& onSaved, const QString& accountFile,
                      AccountCredentials* credentials = nullptr, IniSettings* ini = nullptr);
    // Without them the login row stays disabled (the password of ucty.dat only).
    void setCredentials(AccountCredentials* credentials, IniSettings* ini);
    // How the sign-in opens the browser; by default xdg-open, whose failure the row shows.
    void setBrowser(std::function<bool(const QUrl&)> browser);

    // Opens the certificate window for an account's server, above `owner`. The main window gives it, as it
    // knows how the accounts' sessions connect; the editor never opens another folder's window itself.
    using CertificateViewer = std::function<void(QWidget* owner, const QString& accountName, const QString& server)>;

    AccountEditor& editor();
    // What "Certifikát serveru…" calls with the account's name and server as typed; none: the button does nothing.
    void setCertificateViewer(CertificateViewer viewer);

Q_SIGNALS:
    // The account file was written; the owner reloads it.
    void saved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildFrame();
    void setFrameShown(bool shown);
    void showFields(const Account& fields);
    int selectedRow() const;
    void updateButtons();
    void updateLoginRow();
    void showHint(const QString& hint);
    LoginMethod chosenMethod() const;
    void signIn();
    void showSignInAddress(const QUrl& url, bool browserStarted);
    void signInFinished(const Result<TokenGrant>& grant);
    bool openBrowser(const QUrl& url);
    void noteLoginChange(const Account& fields);
    void saveWithChanges();
    // What the login row says when the desktop has no keyring.
    static QString noKeyringText();

    void Command1_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void showCertificate();

    QString m_accountFile;
    AccountEditor m_editor;
    std::optional<Error> m_readError;
    CertificateViewer m_certificateViewer;

    QTreeView* m_listView1 = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
    QPushButton* m_command3 = nullptr;
    QPushButton* m_command4 = nullptr;
    QPushButton* m_command5 = nullptr;
    QFrame* m_frame1 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QLineEdit* m_text4 = nullptr;
    QComboBox* m_combo1 = nullptr;
    QCheckBox* m_check1 = nullptr;
    QPushButton* m_command6 = nullptr;
    QComboBox* m_combo2 = nullptr;
    QPushButton* m_command7 = nullptr;
    QLabel* m_label7 = nullptr;
    AccountCredentials* m_credentials = nullptr;
    IniSettings* m_ini = nullptr;
    OAuthSignIn* m_signIn = nullptr;
    QLineEdit* m_address = nullptr; // the sign-in's address, to open by hand
    std::function<bool(const QUrl&)> m_browser;
    // The last sign-in that succeeded, until the frame's OK notes it for its account.
    struct SignedIn
    {
        QString server;
        QString user;
        LoginMethod method;
        TokenGrant grant;
    };
    std::optional<SignedIn> m_signedIn;
    LoginChanges* m_changes = nullptr;
    bool m_saving = false;
    QPushButton* m_certificate = nullptr;
};

} // namespace posterak
