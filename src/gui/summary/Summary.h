#pragma once

#include "base/summary/SummaryEffects.h"
#include "base/summary/SummaryList.h"
#include "gui/summary/SummaryContext.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QTreeView;

namespace posterak {

class BusyNotice;
class DeleteJob;
class MailHandOver;
class SummaryHost;

// The window "Souhrn": the messages the latest check now found, and the three actions on them. It shows
// and forwards; deleting, fetching a header and handing over to the mail client are the core's jobs, and
// a deletion belongs to the host, so that closing the window does not stop it. Destroyed when closed; its rows
// are the host's and stay for the window's next opening, unless the mail went to the mail client.
class Summary : public QWidget
{
    Q_OBJECT
public:
    Summary(const SummaryContext& context, SummaryHost& host);
    ~Summary() override;

    SummaryList& list();
    // Acknowledges waiting mail: stahnout cleared, the idle picture, the tray rebuilt. Runs when the window
    // is created, when the program shows it, and when the user comes to it from another of the program's
    // windows (not when coming back from another program).
    void openingSteps();

public Q_SLOTS:
    void Command4_Click();
    void Command2_Click();
    void Command1_Click();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void setButtonsEnabled(bool enabled);
    void deletionFinished();
    void handOverFinished(bool started, const QString& problem);

    SummaryContext m_context;
    SummaryHost& m_host;
    SummaryEffects m_effects;
    SummaryList* m_list;
    QPointer<DeleteJob> m_deletion;
    MailHandOver* m_launcher;

    QTreeView* m_listView1 = nullptr;
    BusyNotice* m_frame1 = nullptr;
    QPushButton* m_command4 = nullptr;
    QPushButton* m_command2 = nullptr;
    QPushButton* m_command1 = nullptr;
};

} // namespace posterak
