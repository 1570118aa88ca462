/*
 * Shows the certificate a mail server presents and lets the user pin it. open() reuses or creates
 * the window, and inspect() records the server, clears the fields and starts the probe. The
 * probe's finished signal reaches showResult(), which writes the verdict, fills the leaf
 * certificate's fields and keeps the peer certificate for trustCertificate(). Pinning goes through
 * the pins store in the session options, after a confirmation when an authority already vouches
 * for the certificate or another fingerprint is already pinned. The retry and trust buttons stay
 * disabled while a probe runs.
 */
#include "gui/trust/CertificateWindow.h"

#include "Resources.h"
#include "base/common/ErrorText.h"
#include "base/pop3/CertificateProbe.h"
#include "base/pop3/SessionError.h"
#include "base/text/DisplayText.h"
#include "base/trust/CertificateDescription.h"
#include "base/trust/CertificatePins.h"
#include "gui/common/MessageBox.h"
#include "gui/common/OwnedWindow.h"
#include "gui/common/WindowSetup.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// Characters per line of the heading and the verdict: a server's words or a name may be one long word.
constexpr int LINE_LENGTH = 100;

QString title()
{
    return CertificateWindow::tr("Certifikát serveru");
}

QString shownTime(const QDateTime& time)
{
    // The C locale formats local time with the numeric pattern taken from the translation, so no
    // month names depend on the system language.
    return QLocale::c().toString(time.toLocalTime(), CertificateWindow::tr("d. M. yyyy H:mm"));
}

} // namespace

CertificateWindow* CertificateWindow::open(QWidget* owner, const QString& accountName, const QString& server,
                                           const pop3::SessionOptions& options)
{
    CertificateWindow* window = raiseOpenWindow<CertificateWindow>(owner);
    // When no window of this type is open under the owner, a new one is created and shown.
    if (!window) {
        window = new CertificateWindow(options, owner);
        window->show();
    }
    // A probe already running for the same server is left alone; another server, or an idle
    // window, starts a new inspection. Example: probing a.example and asked for b.example, it
    // switches to b.example.
    if (window->m_server != server || !window->m_probe->isBusy()) {
        window->inspect(accountName, server);
    }
    return window;
}

CertificateWindow::CertificateWindow(const pop3::SessionOptions& options, QWidget* owner)
    : QWidget(owner, Qt::Window), m_options(options), m_probe(new pop3::CertificateProbe(options, this))
{
    setUpGrowingWindow(this, u"CertificateWindow"_s, title());
    // Deleting on close means the next open() builds a fresh window with the options passed at
    // that time.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(builtinIcon(u"program"_s));
    buildControls();
    connect(m_probe, &pop3::CertificateProbe::finished, this, &CertificateWindow::showResult);
}

CertificateWindow::~CertificateWindow() = default;

void CertificateWindow::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    m_heading = new QLabel(this);
    m_heading->setObjectName(u"heading"_s);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    m_verdict = new QLabel(this);
    m_verdict->setObjectName(u"verdict"_s);
    // The verdict can be selected, so a server's message can be copied.
    m_verdict->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel* label : {m_heading, m_verdict}) {
        // Plain text, so a server or account name is never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        layout->addWidget(label);
    }

    m_form = new QFormLayout();
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const auto addField = [this](const char* name, const QString& label) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QLatin1StringView(name));
        field->setReadOnly(true);
        // The accessible name is the label without its trailing colon, for example "Vydán pro"
        // from "Vydán pro:".
        field->setAccessibleName(label.chopped(1));
        m_form->addRow(label, field);
        return field;
    };
    m_subject = addField("subject", tr("Vydán pro:"));
    m_issuer = addField("issuer", tr("Vydal:"));
    m_names = addField("alternativeNames", tr("Alternativní jména:"));
    m_validFrom = addField("validFrom", tr("Platný od:"));
    m_validUntil = addField("validUntil", tr("Platný do:"));
    m_fingerprint = addField("fingerprint", tr("Otisk SHA-256:"));
    m_pinned = addField("pinnedFingerprint", tr("Důvěřovaný otisk:"));
    for (QLineEdit* field : {m_fingerprint, m_pinned}) {
        field->setFont(fixed);
        // A whole fingerprint stays in sight, to be compared with what the server's administrator says.
        field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QString(95, u'D')) + 16);
    }
    const auto addText = [this](const char* name, const QString& label) {
        auto* text = new QPlainTextEdit(this);
        text->setObjectName(QLatin1StringView(name));
        text->setReadOnly(true);
        text->setAccessibleName(label.chopped(1));
        // The text boxes stop at four lines plus 12 pixels of frame and scroll beyond that.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 4 + 12);
        m_form->addRow(label, text);
        return text;
    };
    m_chain = addText("chain", tr("Vydavatelé:"));
    m_detail = addText("detail", tr("Podrobnosti:"));
    layout->addLayout(m_form);

    auto* buttons = new QHBoxLayout();
    m_again = new QPushButton(tr("Zkusit znovu"), this);
    m_again->setObjectName(u"again"_s);
    m_trust = new QPushButton(tr("Důvěřovat tomuto certifikátu"), this);
    m_trust->setObjectName(u"trust"_s);
    auto* close = new QPushButton(tr("Zavřít"), this);
    close->setObjectName(u"close"_s);
    for (QPushButton* button : {m_again, m_trust, close}) {
        // With no auto-default button, Enter pressed in a field presses no button.
        button->setAutoDefault(false);
    }
    buttons->addWidget(m_again);
    buttons->addStretch();
    buttons->addWidget(m_trust);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // A retry uses the server remembered by inspect(); clearFields disables the button, so a
    // second click cannot start a probe while one runs.
    connect(m_again, &QPushButton::clicked, this, [this] {
        clearFields();
        m_probe->start(m_server);
    });
    connect(m_trust, &QPushButton::clicked, this, &CertificateWindow::trustCertificate);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void CertificateWindow::inspect(const QString& accountName, const QString& server)
{
    // Stored before the probe starts, so open() can compare a later request against it.
    m_server = server;
    m_heading->setText(tr("Účet „%1“, server %2")
                           .arg(displaytext::cleanDisplayText(accountName), displaytext::cleanDisplayText(server)));
    clearFields();
    m_probe->start(server);
}

// A window with a wrapping label does not grow on its own when the text grows: the label asks for the height
// its text takes at the narrowest the window can be.
void CertificateWindow::setLabel(QLabel* label, const QString& text)
{
    label->setText(displaytext::wrap(text, LINE_LENGTH));
    // The label's minimum height is its text's height at the fingerprint field's minimum width,
    // which the window cannot get narrower than.
    label->setMinimumHeight(label->heightForWidth(m_fingerprint->minimumWidth()));
}

void CertificateWindow::clearFields()
{
    // With no peer kept, trustCertificate() does nothing until a result arrives.
    m_peer.reset();
    setLabel(m_verdict, tr("Připojuji se k serveru…"));
    for (QLineEdit* field : {m_subject, m_issuer, m_names, m_validFrom, m_validUntil, m_fingerprint, m_pinned}) {
        field->clear();
    }
    m_chain->clear();
    m_detail->clear();
    // The row for the pinned fingerprint stays hidden unless a result shows a different pin.
    m_form->setRowVisible(m_pinned, false);
    m_trust->setEnabled(false);
    m_again->setEnabled(false);
}

void CertificateWindow::showResult(const pop3::Result<pop3::PeerCertificate>& result)
{
    // Retry is possible after either outcome; trust is decided further down.
    m_again->setEnabled(true);
    if (result.ok()) {
        m_peer = result.value();
        // An empty pin on success means the system's authorities accepted the certificate.
        setLabel(m_verdict, m_peer->pinned.isEmpty()
                                ? tr("Certifikát je platný: ověřila ho certifikační autorita, které systém důvěřuje; "
                                     "důvěřovat mu zvlášť není potřeba.")
                                : tr("Tomuto certifikátu důvěřujete."));
    } else {
        // A failure may still carry the server's certificate; it is copied, so its fields can be
        // shown and it can be pinned.
        m_peer = result.error().certificate ? std::optional(*result.error().certificate) : std::nullopt;
        // The fingerprints have fields of their own.
        setLabel(m_verdict,
                 m_peer ? pop3::certificateVerdict(result.error().fault, *m_peer) : errorMessage(result.error()));
        // The technical detail is filled only on failure and stays empty after a success.
        m_detail->setPlainText(result.error().detail);
    }
    // Without a certificate or with an empty chain, the fields stay cleared and trust stays
    // disabled.
    if (!m_peer || m_peer->chain.isEmpty()) {
        return;
    }
    const trust::CertificateDescription& leaf = m_peer->chain.first();
    m_subject->setText(leaf.subject);
    m_issuer->setText(leaf.issuer);
    m_names->setText(leaf.alternativeNames.join(u", "_s));
    m_validFrom->setText(shownTime(leaf.validFrom));
    m_validUntil->setText(shownTime(leaf.validUntil));
    m_fingerprint->setText(leaf.fingerprint);
    // Example: with "A" pinned and a leaf of "B", the row appears and shows "A"; with nothing
    // pinned, or "B" pinned, it stays hidden.
    const bool changed = !m_peer->pinned.isEmpty() && m_peer->pinned != leaf.fingerprint;
    m_pinned->setText(changed ? m_peer->pinned : QString());
    m_form->setRowVisible(m_pinned, changed);
    QStringList issuers;
    // Index 0 is the server's own certificate, so the issuers start at 1.
    for (qsizetype i = 1; i < m_peer->chain.size(); ++i) {
        issuers.append(m_peer->chain.at(i).subject);
    }
    m_chain->setPlainText(issuers.isEmpty() ? tr("(server poslal jen svůj certifikát)") : issuers.join(u'\n'));
    // Long names show their beginning rather than their end.
    for (QLineEdit* field : {m_subject, m_issuer, m_names}) {
        field->setCursorPosition(0);
    }
    // Trust is offered only when a pins store exists and the leaf is not already the pinned one.
    m_trust->setEnabled(m_options.pins && m_peer->pinned != leaf.fingerprint);
}

void CertificateWindow::trustCertificate()
{
    // The button can only be pressed when these hold; the guard covers a call made in any other
    // way.
    if (!m_peer || m_peer->chain.isEmpty() || !m_options.pins) {
        return;
    }
    const QString fingerprint = m_peer->chain.first().fingerprint;
    const QString server = trust::CertificatePins::serverName(m_peer->host, m_peer->port);
    const std::optional<QString> old = m_options.pins->find(m_peer->host, m_peer->port);
    // Pinning what an authority vouches for is seldom wanted: the user hears what it costs before it is done.
    if (!old && m_peer->authoritiesVouch) {
        const QMessageBox::StandardButton answer =
            MessageBox::show(this, QMessageBox::Question, title(),
                             pop3::vouchedPinWarning() + u"\n\n"_s + tr("Přesto důvěřovat jen tomuto certifikátu?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            return;
        }
    }
    // Replacing an existing pin with another fingerprint needs its own confirmation, with No as
    // the default.
    if (old && *old != fingerprint) {
        const QMessageBox::StandardButton answer = MessageBox::show(
            this, QMessageBox::Warning, title(),
            tr("Serveru %1 už důvěřujete s jiným certifikátem.\n\nDosavadní otisk: %2\nNový otisk: %3\n\n"
               "Důvěřovat místo něj tomuto certifikátu?")
                .arg(server, *old, fingerprint),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            return;
        }
    }
    // When storing fails, the window keeps its state, so the user can try again.
    if (const Result<void> pinned = m_options.pins->pin(m_peer->host, m_peer->port, fingerprint); !pinned.ok()) {
        MessageBox::show(this, QMessageBox::Warning, title(),
                         tr("Certifikát se nepodařilo uložit: %1").arg(errorMessage(pinned.error())));
        return;
    }
    // The kept pin is updated, so the window now agrees with the store and trust stays disabled.
    m_peer->pinned = fingerprint;
    m_form->setRowVisible(m_pinned, false);
    m_trust->setEnabled(false);
    setLabel(m_verdict, tr("Tomuto certifikátu teď důvěřujete; příští kontrola účtu ho přijme."));
}

} // namespace posterak
