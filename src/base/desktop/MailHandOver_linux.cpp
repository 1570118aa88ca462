/*
 * The Linux mail hand-over passes every call to a MailClientLauncher held in Work.
 */
#include "base/desktop/MailHandOver.h"
#include "base/desktop/MailClientLauncher.h"

namespace posterak {

struct MailHandOver::Work
{
    explicit Work(MailHandOver* owner) : launcher(owner) {}

    MailClientLauncher launcher;
};

MailHandOver::MailHandOver(QObject* parent) : QObject(parent), m_work(std::make_unique<Work>(this))
{
    // The launcher's finished signal is forwarded as this object's own, so callers see one signal
    // per start().
    connect(&m_work->launcher, &MailClientLauncher::finished, this, &MailHandOver::finished);
}

MailHandOver::~MailHandOver() = default;

void MailHandOver::start()
{
    m_work->launcher.start();
}

bool MailHandOver::isRunning() const
{
    return m_work->launcher.isRunning();
}

} // namespace posterak
