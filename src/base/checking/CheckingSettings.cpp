/*
 * Reads and writes the [Checking] keys, falling back to the defaults when a value is missing or
 * unusable.
 */
#include "base/checking/CheckingSettings.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

const QString ANNOUNCE_ONLY_NEW = u"Checking/announceOnlyNew"_s;
const QString PARALLEL_CHECKS = u"Checking/parallelChecks"_s;

} // namespace

bool CheckingSettings::announceOnlyNew(const QSettings& settings)
{
    // Only the exact text "true" turns it on; a missing key or any other text reads as off.
    return settings.value(ANNOUNCE_ONLY_NEW).toString() == "true"_L1;
}

void CheckingSettings::setAnnounceOnlyNew(QSettings& settings, bool onlyNew)
{
    settings.setValue(ANNOUNCE_ONLY_NEW, onlyNew);
}

int CheckingSettings::parallelChecks(const QSettings& settings)
{
    bool ok = false;
    const int count = settings.value(PARALLEL_CHECKS).toString().trimmed().toInt(&ok);
    // Text that is not a number, or "0" or "25", gives the default of 20.
    if (!ok || count < 1 || count > MAX_PARALLEL_CHECKS) {
        return DEFAULT_PARALLEL_CHECKS;
    }
    return count;
}

} // namespace posterak
