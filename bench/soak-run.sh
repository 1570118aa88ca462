#!/usr/bin/env bash
# The inside of bench/soak.sh, run within tests/support/desktop-rig.sh:
#   soak-run.sh POSTERAK DOVECOT_LOG ROUNDS WARMUP CHECK_NOW_EVERY MINUTE_MS [WRAP]
# Rounds are counted from the server's side: the log of the test Dovecot has one login of the first account
# (soak01) per round. Check-now rounds are counted as chosen from the tray's menu: the mailbox memory holds every
# header after the first, so the server's log no longer tells them from the others. The program runs in Czech,
# whose window titles the steps look for.
set -euo pipefail
# Screenshots of a step that gave up go with the other logs.
export RIG_ARTIFACTS=$RIG_LOG_DIR
# shellcheck source=../tests/support/rig-lib.sh
source "$(dirname "$0")/../tests/support/rig-lib.sh"

posterak=$1 log=$2 rounds=$3 warmup=$4 every=$5 minute=$6 wrap=${7:-}
SAMPLE_EVERY=50
TARGET_KB=2048

launched=
finish() {
    if [ -n "$launched" ] && kill -0 "$launched" 2>/dev/null; then
        kill "$launched"
    fi
}
trap finish EXIT

count() {
    grep -cE "$1" "$log" || true
}
rounds_done() {
    count 'Login: user=<soak01>'
}
check_nows=0

descendants() {
    local child
    for child in $(pgrep -P "$1" || true); do
        echo "$child"
        descendants "$child"
    done
}
# The program itself, also when a tool started it; empty while it is not (or no longer) there.
program_pid() {
    local pid
    for pid in "$launched" $(descendants "$launched"); do
        if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = posterak ]; then
            echo "$pid"
            return
        fi
    done
}
rss_kb() {
    local pid
    pid=$(program_pid)
    [ -n "$pid" ] && awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo n/a
}

# "Zkontrolovat hned" is the second item of the tray's menu; the open menu holds the keyboard.
choose_check_now() {
    open_tray_menu >/dev/null || return 1
    xdotool key Down Down Return
}

# shellcheck disable=SC2086
POSTERAK_LANG=cs POSTERAK_TIMER1_MS=$minute $wrap "$posterak" noshow >"$RIG_LOG_DIR/posterak.log" 2>&1 &
launched=$!
RIG_STEP_WAIT=60 wait_for_tray_icon >/dev/null || exit 2

printf '%8s %10s %10s\n' round check-now 'VmRSS kB'
start=$SECONDS
warm_rss='' next_sample=$warmup next_check_now=$every done_rounds=0 idle_since=$SECONDS last_seen=0
while [ "$done_rounds" -lt "$rounds" ]; do
    if ! kill -0 "$launched" 2>/dev/null; then
        echo "posterak ended during the run; its output is in $RIG_LOG_DIR/posterak.log" >&2
        launched=
        exit 2
    fi
    done_rounds=$(rounds_done)
    if [ "$done_rounds" -ne "$last_seen" ]; then
        last_seen=$done_rounds idle_since=$SECONDS
    elif [ $((SECONDS - idle_since)) -gt 120 ]; then
        echo "no round for two minutes; the program's output is in $RIG_LOG_DIR/posterak.log" >&2
        exit 2
    fi
    if [ "$done_rounds" -ge "$next_check_now" ]; then
        choose_check_now || exit 2
        check_nows=$((check_nows + 1))
        next_check_now=$((done_rounds + every))
    fi
    if [ "$done_rounds" -ge "$next_sample" ]; then
        last_rss=$(rss_kb)
        [ -n "$warm_rss" ] || warm_rss=$last_rss
        printf '%8d %10d %10s\n' "$done_rounds" "$check_nows" "$last_rss"
        next_sample=$((next_sample + SAMPLE_EVERY))
    fi
    sleep 0.2
done
last_rss=$(rss_kb)
elapsed=$((SECONDS - start))
printf '%8s %10d %10s\n' end "$check_nows" "$last_rss"

# A clean exit through the tray's menu, so that a tool wrapped around the program sees the end of the run. Once
# a check-now has filled "Souhrn", its item below the exit can be chosen too.
below_exit=0
[ "$check_nows" -eq 0 ] || below_exit=1
question=$(choose_tray_exit posterak "$below_exit") || exit 2
press_keys "$question" Return
RIG_STEP_WAIT=600 wait_for_exit "$launched" || exit 2
launched=

echo "rounds: $(rounds_done), $check_nows of them check-now, in ${elapsed} s;" \
    "logins: $(count 'pop3-login: Info: Login:') (20 a round when every check got through)"
if [ "$warm_rss" = n/a ] || [ -z "$warm_rss" ]; then
    echo "VmRSS: not measured (the program runs under a tool)"
    exit 0
fi
growth=$((last_rss - warm_rss))
echo "VmRSS after $warmup rounds: $warm_rss kB; at the end: $last_rss kB; growth: $growth kB (target < $TARGET_KB kB)"
[ "$growth" -lt "$TARGET_KB" ]
