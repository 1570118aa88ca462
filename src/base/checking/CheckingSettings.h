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
    // How many accounts a round checks at once, 1 to MAX_PARALLEL_CHECKS (parallelChecks=...); 4 by default.
    // No window sets it: a user whose servers dislike several logins at once from one address writes 1, one with
    // many accounts at different providers may let the whole round run at once.
    static constexpr int DEFAULT_PARALLEL_CHECKS = 4;
    static constexpr int MAX_PARALLEL_CHECKS = 20;
    static int parallelChecks(const QSettings& settings);
};

} // namespace posterak
