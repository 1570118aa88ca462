#pragma once

#include "base/summary/SummaryEffects.h"
#include "base/summary/SummaryList.h"
#include "gui/summary/SummaryContext.h"

#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTreeView;

namespace posterak {

class DeleteJob;
class MailClientLauncher;

// The window "Souhrn": the messages the latest check now found, and the three actions on them. It shows
// and forwards; deleting, fetching a header and handing over to the mail client are the core's jobs.
// Destroyed when closed, and its rows with it.
class Summary : public QWidget
{
    Q_OBJECT
public:
    // showProperties opens (or brings up) the properties window for the current row, null when none.
    Summary(const SummaryContext& context, std::function<void(const SummaryRow*)> showProperties);
    ~Summary() override;

    SummaryList& list();
    // Acknowledges waiting mail: stahnout cleared, the idle picture, the tray rebuilt. Runs when the window
    // is created and each time it becomes active.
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
    std::function<void(const SummaryRow*)> m_showProperties;
    SummaryEffects m_effects;
    SummaryList* m_list;
    DeleteJob* m_deleteJob;
    MailClientLauncher* m_launcher;

    QTreeView* m_listView1 = nullptr;
    QFrame* m_frame1 = nullptr;
    QPushButton* m_command4 = nullptr;
    QPushButton* m_command2 = nullptr;
    QPushButton* m_command1 = nullptr;
};

} // namespace posterak
