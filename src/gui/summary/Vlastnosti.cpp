/*
 * Shows the sender, date, subject and full header of one message, fetched by a header job that
 * runs on a session of its own. The constructor builds the controls and connects the job's loaded
 * and failed signals. load() starts the job for the copied row, or for no row at all. A loaded
 * header fills the fields and hides the busy notice, and a failure leaves the notice up with the
 * reason in it. Closing or destroying the window aborts the job.
 */
#include "gui/summary/Vlastnosti.h"

#include "Resources.h"
#include "base/summary/HeaderJob.h"
#include "gui/common/AnchorLayout.h"
#include "gui/common/BusyNotice.h"
#include "gui/common/RememberedWindow.h"
#include "gui/common/TextFit.h"
#include "gui/common/Twips.h"
#include "gui/common/WindowSetup.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <utility>

using namespace Qt::StringLiterals;

namespace posterak {

using twips::px;

Vlastnosti::Vlastnosti(const AccountTable& accounts, const std::optional<SummaryRow>& row,
                       std::unique_ptr<pop3::MailClient> session, WindowMemory* memory,
                       CredentialsProvider* credentials)
    : m_accounts(accounts), m_row(row), m_job(new HeaderJob(std::move(session), this))
{
    // A null provider is passed on as it is; the job then relies on the account's own password.
    m_job->setCredentialsProvider(credentials);
    setUpGrowingWindow(this, u"Vlastnosti"_s, tr("Vlastnosti zprávy"));
    // The window deletes itself when closed, which is what makes the host's guarded pointer turn
    // null.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(builtinIcon(u"program"_s));
    resize(px(5055), px(3900));
    setMinimumSize(size());
    buildControls();
    // Without a memory, the window keeps its designed size and place.
    if (memory) {
        new RememberedWindow(this, *memory);
    }

    connect(m_job, &HeaderJob::loaded, this, &Vlastnosti::showHeader);
    connect(m_job, &HeaderJob::failed, this, &Vlastnosti::showFailure);
}

Vlastnosti::~Vlastnosti()
{
    // The window stops listening before aborting, so nothing the job emits from now on reaches a
    // window that is half destroyed.
    m_job->disconnect(this);
    m_job->abort();
}

void Vlastnosti::buildControls()
{
    // Nothing reads the boxes back; they are read-only and look like the window, not like input fields.
    QPalette boxPalette = palette();
    // The read-only boxes take the button colour as their background, so they read as part of the
    // window.
    boxPalette.setColor(QPalette::Base, boxPalette.color(QPalette::Button));

    const auto addLabel = [this](const char* name, const QString& text, int top) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1StringView(name));
        // Sizes and places are in twips, turned into pixels by px.
        label->setGeometry(px(120), px(top), px(735), px(255));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    const auto addLine = [&](const char* name, int top) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QLatin1StringView(name));
        box->setGeometry(px(1080), px(top), px(3855), px(285));
        box->setReadOnly(true);
        box->setPalette(boxPalette);
        return box;
    };
    QLabel* label1 = addLabel("Label1", tr("Od:"), 240);
    m_text1 = addLine("Text1", 200);
    // The buddy makes each label's mnemonic move focus to its box.
    label1->setBuddy(m_text1);
    QLabel* label2 = addLabel("Label2", tr("Datum:"), 520);
    m_text2 = addLine("Text2", 480);
    label2->setBuddy(m_text2);
    QLabel* label3 = addLabel("Label3", tr("Předmět:"), 800);
    m_text3 = addLine("Text3", 760);
    label3->setBuddy(m_text3);
    textfit::shrinkFonts({label1, label2, label3});

    m_text4 = new QPlainTextEdit(this);
    m_text4->setObjectName(u"Text4"_s);
    m_text4->setGeometry(px(120), px(1200), px(4815), px(2565));
    m_text4->setReadOnly(true);
    m_text4->setAccessibleName(tr("Hlavička zprávy"));
    m_text4->setPalette(boxPalette);
    m_text4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text4->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A fixed-width font keeps the header's columns aligned.
    m_text4->setFont(designFont(u"Courier New"_s, 8.25));

    m_frame1 = new BusyNotice(this, 120, 2160, u"busy-header"_s, tr("Příjímám hlavičku zprávy"));
    // A reason why the header did not come may run to two lines.
    m_frame1->label()->setWordWrap(true);
    m_frame1->raise();

    // The fields widen with the window and the header takes the rest; the notice keeps to the middle.
    auto* layout = new AnchorLayout(this);
    // The one-line fields keep their height and only widen with the window.
    for (QLineEdit* line : {m_text1, m_text2, m_text3}) {
        layout->anchor(line, Anchor::Left | Anchor::Top | Anchor::Right);
    }
    layout->anchor(m_text4, Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom);
    layout->anchor(m_frame1, {});
}

void Vlastnosti::load()
{
    // Without a row, the job is given null and the failure handler is expected to report why.
    m_job->start(m_row ? &*m_row : nullptr, m_accounts);
}

void Vlastnosti::closeEvent(QCloseEvent* event)
{
    // Aborted on close as well as in the destructor, so no fetch goes on behind a window that is
    // closing.
    m_job->abort();
    QWidget::closeEvent(event);
}

void Vlastnosti::showHeader(const pop3::HeaderInfo& info)
{
    const auto show = [](QLineEdit* line, const QString& text) {
        line->setText(text);
        // Setting the cursor to 0 puts a long value's beginning in view rather than its end.
        line->setCursorPosition(0);
    };
    show(m_text1, SummaryList::shownSender(info.from));
    show(m_text2, HeaderJob::dateLine(info));
    show(m_text3, SummaryList::shownSubject(info.subject));
    QString header = info.header;
    // Header lines arrive ending in CRLF and are reduced to single line feeds before display.
    header.replace(u"\r\n"_s, u"\n"_s);
    m_text4->setPlainText(header);
    m_frame1->hide();
}

void Vlastnosti::showFailure(const QString& reason)
{
    // The notice stays up and shows the reason instead of the wait text.
    m_frame1->showReason(reason);
}

} // namespace posterak
