#include "base/checking/CheckingSettings.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

const QString ANNOUNCE_ONLY_NEW = u"Checking/announceOnlyNew"_s;

} // namespace

bool CheckingSettings::announceOnlyNew(const QSettings& settings)
{
    return settings.value(ANNOUNCE_ONLY_NEW).toString() == "true"_L1;
}

void CheckingSettings::setAnnounceOnlyNew(QSettings& settings, bool onlyNew)
{
    settings.setValue(ANNOUNCE_ONLY_NEW, onlyNew);
}

} // namespace posterak
