#!/usr/bin/env bash
# The real program on a desktop with a tray host and a notification service; run inside
# tests/support/desktop-rig.sh:   e2e-startup.sh PATH-OF-POSTERAK
# Start hidden in the tray without core files, a data folder others may write to refused, the tray icon's
# tooltip, a left click bringing the main window, a second start refused, the tray's popup menu and the exit
# question answered both ways. Screenshots of each step are kept
# in RIG_ARTIFACTS (e2e-*.png).
set -euo pipefail
# shellcheck source=../support/rig-lib.sh
source "$(dirname "$0")/../support/rig-lib.sh"

posterak=$1
make_scratch_home

first=
finish() {
    if [ -n "$first" ] && kill -0 "$first" 2>/dev/null; then
        kill "$first"
    fi
    rm -rf "$RIG_SCRATCH"
}
trap finish EXIT

step() {
    echo "== $*"
}

fail() {
    rig_fail "$@"
    exit 1
}

still_running() {
    kill -0 "$first" 2>/dev/null || fail "posterak ended: $1"
}

# choose_exit: the last item of the tray's popup menu, "Ukončit POP3 Posterak"; prints the question's id.
choose_exit() {
    # The open menu holds the keyboard; Up from no current item goes to the last one.
    xdotool key Up Return
    wait_for_window "Konec" || exit 1
}

step "start hidden with noshow: only the tray icon shows"
"$posterak" noshow &
first=$!
wait_for_tray_icon >/dev/null || exit 1
if window_named "POP3 Posterak" >/dev/null; then
    fail "noshow showed the main window"
fi
screenshot e2e-start.png

step "no core file: a crash writes none of the secrets the program holds"
grep -Eq '^Max core file size +0 +0 ' "/proc/$first/limits" ||
    fail "core files allowed: $(grep 'Max core file size' "/proc/$first/limits")"

step "a data folder others may write to is refused with a sentence, before anything is read from it"
shared=$(mktemp -d)
chmod 0777 "$shared"
POSTERAK_DATA_DIR=$shared "$posterak" &
refused=$!
refusal=$(wait_for_window "Nelze spustit") || exit 1
screenshot e2e-shared-folder.png
press_keys "$refusal" Return
status=0
wait_for_exit "$refused" || status=$?
rm -rf "$shared"
[ "$status" -eq 1 ] || fail "the start on a shared data folder ended with $status"

step "pointing at the tray icon shows its tooltip"
before=$(visible_windows posterak)
hover_tray
wait_for_new_window posterak "$before" >/dev/null || exit 1
screenshot e2e-tooltip.png
xdotool mousemove 512 600

step "a left click on the tray icon brings the main window back"
click_tray 1
wait_for_window "POP3 Posterak" >/dev/null || exit 1
screenshot e2e-main-window.png

step "a second start is refused and leaves the first running"
"$posterak" &
second=$!
refusal=$(wait_for_window "Nelze spustit") || exit 1
screenshot e2e-second-start.png
press_keys "$refusal" Return
status=0
wait_for_exit "$second" || status=$?
[ "$status" -eq 0 ] || fail "the refused second start ended with $status"
still_running "after the refused second start"
tray_icon >/dev/null || fail "the tray icon vanished after the refused second start"

step "the tray's popup menu: exit answered No changes nothing"
open_tray_menu >/dev/null || exit 1
screenshot e2e-popup-menu.png
question=$(choose_exit)
screenshot e2e-exit-question.png
press_keys "$question" Escape
wait_for_no_window "Konec" || exit 1
sleep 0.5
still_running "after answering No to the exit question"
tray_icon >/dev/null || fail "the tray icon vanished after answering No"
window_named "POP3 Posterak" >/dev/null || fail "the main window went away after answering No"

step "exit answered Yes ends the program and takes the icon out of the tray"
open_tray_menu >/dev/null || exit 1
question=$(choose_exit)
press_keys "$question" Return
status=0
wait_for_exit "$first" || status=$?
first=
[ "$status" -eq 0 ] || fail "posterak ended with $status after the confirmed exit"
no_tray_icon() {
    ! tray_icon >/dev/null
}
rig_wait_until no_tray_icon || fail "the tray icon stayed after the exit"
screenshot e2e-after-exit.png
echo "== passed"
