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
    // The most accounts a round checks at once, 1 to MAX_PARALLEL_CHECKS (parallelChecks=...); 20 by default.
    // Within it the servers set the pace: one session per mailbox, SESSIONS_PER_SERVER per server (host and
    // port). No window sets it: a user who wants one login at a time writes 1. The ceiling keeps a round's
    // descriptors and TLS handshakes within what a small machine does at once.
    static constexpr int DEFAULT_PARALLEL_CHECKS = 20;
    static constexpr int MAX_PARALLEL_CHECKS = 20;
    // Sessions at once to one server, so that many accounts at one provider do not trip its limit of connections
    // from one address.
    static constexpr int SESSIONS_PER_SERVER = 4;
    static int parallelChecks(const QSettings& settings);
};

} // namespace posterak
