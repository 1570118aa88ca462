#pragma once

#include "base/pop3/Pop3Types.h"

#include <QWidget>
#include <optional>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace posterak {

namespace pop3 {
class CertificateProbe;
}

// The window "Certifikát serveru": the certificate an account's server presents, as it presents it (subject,
// issuer, alternative names, validity, fingerprint, the chain), whether it is trusted and why not, and the
// button that trusts exactly this certificate for this server (a pin in SessionOptions::pins, shared with
// every session). It gets the certificate from a probe of its own, so the window never waits on the server;
// judging the certificate, its texts and the pins are the core's (CertificateProbe, CertificateDescription,
// CertificatePins, SessionError).
class CertificateWindow : public QWidget
{
    Q_OBJECT
public:
    // Opens the owner's certificate window for the account's server, or brings it forward and looks again
    // when it shows another server; options: how the account's sessions connect (time-out, authorities,
    // TLS memory, pins).
    static CertificateWindow* open(QWidget* owner, const QString& accountName, const QString& server,
                                   const pop3::SessionOptions& options);

    CertificateWindow(const pop3::SessionOptions& options, QWidget* owner);
    ~CertificateWindow() override;

    // Connects to the server and shows what it presents.
    void inspect(const QString& accountName, const QString& server);
    // Shows a probe's result: the certificate (accepted, or refused with the reason), or why there is none.
    void showResult(const pop3::Result<pop3::PeerCertificate>& result);

private:
    void buildControls();
    void setLabel(QLabel* label, const QString& text);
    void clearFields();
    void trustCertificate();

    pop3::SessionOptions m_options;
    pop3::CertificateProbe* m_probe = nullptr;
    QString m_server;
    std::optional<pop3::PeerCertificate> m_peer;

    QLabel* m_heading = nullptr;
    QLabel* m_verdict = nullptr;
    QFormLayout* m_form = nullptr;
    QLineEdit* m_subject = nullptr;
    QLineEdit* m_issuer = nullptr;
    QLineEdit* m_names = nullptr;
    QLineEdit* m_validFrom = nullptr;
    QLineEdit* m_validUntil = nullptr;
    QLineEdit* m_fingerprint = nullptr;
    QLineEdit* m_pinned = nullptr;
    QPlainTextEdit* m_chain = nullptr;
    QPlainTextEdit* m_detail = nullptr;
    QPushButton* m_trust = nullptr;
    QPushButton* m_again = nullptr;
};

} // namespace posterak
