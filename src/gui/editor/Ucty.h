#pragma once

#include "base/accounts/AccountEditor.h"
#include "base/auth/LoginMethod.h"
#include "base/pop3/Pop3Types.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace posterak {

class AccountCredentials;
class IniSettings;
class OAuthSignIn;

// The account editor "Účty": shows the editor's working copy (AccountEditor) and its edit frame, and hands
// the buttons' clicks to it; the frame's "Certifikát serveru…" opens the certificate window for the server
// as typed. The window is created for every opening and destroyed when closed, so a mode
// left pending ends with it. Only its OK saves; the owner is told through saved().
// The frame's last row is the login method (LoginMethod) with "Přihlásit…", which signs in with Google or
// Microsoft or puts the password in the keyring through the owner's AccountCredentials; the method and the
// secrets are kept at once (posterak.ini, keyring), while ucty.dat changes only with OK.
class Ucty : public QWidget
{
    Q_OBJECT
public:
    // Reads the account file anew. owner: the main window, which the editor stays above.
    explicit Ucty(QWidget* owner);

    // Shows the owner's editor, opening one when it has none; returns it.
    static Ucty* open(QWidget* owner, const std::function<void()>& onSaved, AccountCredentials* credentials = nullptr,
                      IniSettings* ini = nullptr);
    // Without them the login row stays disabled (the password of ucty.dat only).
    void setCredentials(AccountCredentials* credentials, IniSettings* ini);

    AccountEditor& editor();
    // How the accounts' sessions connect; "Certifikát serveru…" looks at the typed server with them.
    void setSessionOptions(const pop3::SessionOptions& options);

Q_SIGNALS:
    // The account file was written; the owner reloads it.
    void saved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildFrame();
    void setFrameShown(bool shown);
    void showFields(const Account& fields);
    int selectedRow() const;
    void updateButtons();
    void updateLoginRow();
    LoginMethod chosenMethod() const;
    void signIn();
    void signedIn(const QString& error);

    void Command1_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void showCertificate();

    AccountEditor m_editor;
    pop3::SessionOptions m_sessionOptions;
    QString m_readError;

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
    QPushButton* m_certificate = nullptr;
};

} // namespace posterak
