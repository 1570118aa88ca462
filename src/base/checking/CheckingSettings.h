#pragma once

class QSettings;

namespace posterak {

// The rounds' settings in posterak.ini, under [Checking]; a value that is missing or damaged gives the default.
class CheckingSettings
{
public:
    // "Upozorňovat jen na nové zprávy": the balloon counts only messages it has not counted before. Off by
    // default, so that every round announces all waiting mail.
    static bool announceOnlyNew(const QSettings& settings);
    static void setAnnounceOnlyNew(QSettings& settings, bool onlyNew);
};

} // namespace posterak
