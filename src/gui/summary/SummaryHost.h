#pragma once

#include "base/summary/FocusHistory.h"
#include "gui/summary/SummaryContext.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace posterak {

class DeleteJob;
class Summary;
class SummaryList;
class Vlastnosti;
struct SummaryRow;

// Keeps the summary and properties windows to one each, and owns what must outlive them: the last check
// now's rows, which "Souhrn" shows again when opened after it was closed, and a confirmed deletion, which goes
// on when "Souhrn" is closed and whose failures are then reported here. The main window owns it; the windows
// themselves are top-level windows without an owner and go away when closed.
class SummaryHost : public QObject
{
    Q_OBJECT
public:
    explicit SummaryHost(const SummaryContext& context, QObject* parent = nullptr);
    ~SummaryHost() override;

    // The summary, created hidden with its opening steps run when it does not exist.
    Summary* ensureSummary();
    // Shows the summary modeless, restored when minimised, in front, and runs its opening steps.
    void showSummary();
    // Opens the properties of a row (a copy is kept), or only brings the open properties window to the front.
    void showProperties(const SummaryRow* row);
    // Deletes the messages of those rows of the list; the job belongs to the host.
    DeleteJob* startDeletion(SummaryList& list, const QList<int>& rows);

    Summary* summary() const;
    Vlastnosti* vlastnosti() const;
    // The rows "Souhrn" shows, whether it is open or not.
    SummaryList& list();
    // Whether the summary lists messages: then it can be opened.
    bool holdsMessages() const;
    // The focus among the program's windows, followed from the start.
    FocusHistory& focusHistory();

Q_SIGNALS:
    void holdsMessagesChanged(bool holds);

private:
    void onDeletionFinished(DeleteJob* job, const Summary* origin);
    void watchList();

    SummaryContext m_context;
    SummaryList* m_list;
    QPointer<Summary> m_summary;
    QPointer<Vlastnosti> m_vlastnosti;
    FocusHistory m_focus;
    bool m_holdsMessages = false;
};

} // namespace posterak
