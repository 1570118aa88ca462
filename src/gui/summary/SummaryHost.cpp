#include "gui/summary/SummaryHost.h"

#include "gui/summary/Summary.h"
#include "gui/summary/Vlastnosti.h"

namespace posterak {

SummaryHost::SummaryHost(const SummaryContext& context, QObject* parent) : QObject(parent), m_context(context)
{
}

SummaryHost::~SummaryHost()
{
    // Destroyed, not closed: at the end of the program no window's close handling runs.
    delete m_vlastnosti;
    delete m_summary;
}

Summary* SummaryHost::ensureSummary()
{
    if (!m_summary) {
        m_summary = new Summary(m_context, [this](const SummaryRow* row) { showProperties(row); });
        m_summary->openingSteps();
    }
    return m_summary;
}

void SummaryHost::showSummary()
{
    Summary* window = ensureSummary();
    window->show();
    window->raise();
    window->activateWindow();
}

void SummaryHost::showProperties(const SummaryRow* row)
{
    if (!m_vlastnosti) {
        m_vlastnosti = new Vlastnosti(m_context.accounts, row ? std::optional<SummaryRow>(*row) : std::nullopt,
                                      m_context.sessionOptions());
        m_vlastnosti->show();
        m_vlastnosti->load();
    }
    m_vlastnosti->show();
    m_vlastnosti->raise();
    m_vlastnosti->activateWindow();
}

Summary* SummaryHost::summary() const
{
    return m_summary;
}

Vlastnosti* SummaryHost::vlastnosti() const
{
    return m_vlastnosti;
}

} // namespace posterak
