#pragma once

#include "base/pop3/MailClient.h"
#include "base/summary/SummaryList.h"

#include <QWidget>
#include <memory>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace posterak {

class AccountTable;
class BusyNotice;
class CredentialsProvider;
class HeaderJob;
class WindowMemory;

// The window "Vlastnosti zprávy": sender, date and size, subject and the whole header of one message,
// fetched on a session of its own. It keeps the message it loaded, whatever the summary does meanwhile.
// The header grows with the window; the one-line fields show the beginning of a long text.
class Vlastnosti : public QWidget
{
    Q_OBJECT
public:
    // row: the summary's current row as it was when the window was asked for; none when there was none.
    // memory: where the window remembers its place; none opens it at its designed place.
    Vlastnosti(const AccountTable& accounts, const std::optional<SummaryRow>& row,
               std::unique_ptr<pop3::MailClient> session, WindowMemory* memory = nullptr,
               CredentialsProvider* credentials = nullptr);
    ~Vlastnosti() override;

    // Starts fetching the header; the busy notice stays up until it comes, or gives way to the reason
    // it did not.
    void load();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void showHeader(const pop3::HeaderInfo& info);
    void showFailure(const QString& reason);

    const AccountTable& m_accounts;
    std::optional<SummaryRow> m_row;
    HeaderJob* m_job;

    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QPlainTextEdit* m_text4 = nullptr;
    BusyNotice* m_frame1 = nullptr;
};

} // namespace posterak
