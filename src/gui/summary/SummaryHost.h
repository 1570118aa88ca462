#pragma once

#include "gui/summary/SummaryContext.h"

#include <QObject>
#include <QPointer>

namespace posterak {

class Summary;
class SummaryList;
class Vlastnosti;
struct SummaryRow;

// Keeps the summary and properties windows to one each. The main window owns it; the windows themselves
// are top-level windows without an owner and go away when closed.
class SummaryHost : public QObject
{
    Q_OBJECT
public:
    explicit SummaryHost(const SummaryContext& context, QObject* parent = nullptr);
    ~SummaryHost() override;

    // The summary, created hidden with its opening steps run when it does not exist.
    Summary* ensureSummary();
    // Shows the summary modeless and brings it to the front.
    void showSummary();
    // Opens the properties of a row (a copy is kept), or only brings the open properties window to the front.
    void showProperties(const SummaryRow* row);

    Summary* summary() const;
    Vlastnosti* vlastnosti() const;

private:
    SummaryContext m_context;
    QPointer<Summary> m_summary;
    QPointer<Vlastnosti> m_vlastnosti;
};

} // namespace posterak
