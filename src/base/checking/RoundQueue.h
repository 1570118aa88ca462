#pragma once

#include "base/checking/CheckSchedule.h"
#include "base/checking/RoundTypes.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

namespace posterak {

class AccountTable;
class MachineState;

// When a round starts, of which kind, and over which rows of the account table: the minute counter cas with
// Timer1, check now, the machine's network and sleep, and the accounts that back off or are owed a check. It
// only says "start a round of this kind over these rows" (roundDue) and learns when that round has ended; running
// the round and showing it are others' (RunningRound, RoundDisplay).
//
// Rounds never overlap: a tick or a check now that arrives while a round runs waits for it, and a waiting check
// now absorbs waiting ticks, since it checks every active account anyway. A round's rows are taken when it
// starts, so ticks that waited are judged against the rows as they are then.
//
// With a machine state, scheduled rounds follow the machine: while it has no network no connection is tried and
// the accounts that came due are owed a check, which they get as soon as it is back. Timer1 stops for a sleep, so
// the minutes slept are not ticked; WAKE_SETTLE_MS after the wake (once the network is back) the accounts whose
// interval passed on the clock are checked. An account that keeps failing backs off (CheckSchedule). Check now is
// the user's own: it checks every active account whatever the machine says, with Timer1 off for its run.
class RoundQueue : public QObject
{
    Q_OBJECT
public:
    // After a wake the network needs a moment even where the system already reports it.
    static constexpr int WAKE_SETTLE_MS = 3000;

    using Clock = std::function<QDateTime()>;

    // Timer1 and the machine may be null (no timer to switch; always online and awake); the clock gives the wall
    // time, for a backed-off account's next attempt and the intervals passed in a sleep (null: the system's).
    // Table, timer and machine must outlive the queue.
    RoundQueue(const AccountTable& table, QTimer* timer1, MachineState* machine, Clock clock,
               QObject* parent = nullptr);

    // One minute has passed (Timer1's timeout).
    void tick();
    // Every active account now, whatever its interval.
    void checkNow();
    // The round last started has ended; what waited meanwhile starts from the event loop.
    void roundEnded();

    // An account's check ended: failed when its server could not be reached or refused it (a check cut short
    // counts neither way).
    void checked(const Account& account, bool failed);
    // "Další pokus v 14:32." while the account backs off; empty while it keeps its schedule.
    QString nextAttemptText(const Account& account) const;

    qint64 cas() const;
    bool isRunning() const;

Q_SIGNALS:
    // Check now is about to take the rows: the summary's list is emptied first (creating its window runs the
    // window's own steps, which may come before anything of the round).
    void checkNowStarting();
    // Start a round of this kind over these rows (positions in the account table, in table order). A scheduled
    // round always has rows; check now may have none, and is still a round that ends.
    void roundDue(posterak::RoundKind kind, const QList<int>& rows);
    // Whether the machine has no network, said while no round runs: the label and the tray tell the user why
    // nothing is checked.
    void offlineChanged(bool offline);

private:
    void startScheduled(const QList<qint64>& ticks);
    void startOwed();
    void startCheckNow();
    bool hasPending() const;
    void startPending();
    bool isOffline() const;
    void onOnlineChanged(bool online);
    void onGoingToSleep();
    void onWokeUp();
    std::chrono::milliseconds minute() const;

    const AccountTable& m_table;
    QPointer<QTimer> m_timer1;
    QPointer<MachineState> m_machine;
    Clock m_clock;
    CheckSchedule m_schedule;
    QTimer m_wakeSettle;

    qint64 m_cas = 0;
    std::optional<RoundKind> m_running;
    QList<qint64> m_pendingTicks;
    bool m_checkNowPending = false;
    bool m_owedPending = false;
};

} // namespace posterak
