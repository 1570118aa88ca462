#!/usr/bin/env bash
# Runs a command on a private desktop and returns its exit code: an X server (Xvfb, 1024x768, no TCP; -noreset,
# since a server that resets when its last client leaves refuses the next one for a moment), a tray
# host (trayer, top right, 24 px high), a notification service (dunst) and a D-Bus session of its own, so the
# program under test never meets the user's desktop or session bus.
#
#   desktop-rig.sh COMMAND [ARG...]
#
# Environment:
#   RIG_TRAY_OWNER   the posterak-tray-owner program built from tests/support (required)
#   RIG_WAIT         seconds to wait for the tray host and the notification service (default 20)
#   RIG_LOG_DIR      where the logs of Xvfb, trayer and dunst go (default: a temporary folder, shown on failure)
#   RIG_TRAYER_WIDTH a fixed width of the tray in pixels (Wine's icons ask trayer for no width of their own)
# Inside, the command may source tests/support/rig-lib.sh for its helpers (windows, tray clicks, notifications,
# screenshots).
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG...]" >&2
    exit 2
fi

if [ "${RIG_INSIDE:-}" != 1 ]; then
    for tool in xvfb-run dbus-run-session dbus-send trayer dunst dunstctl xdotool xwininfo import jq; do
        if ! command -v "$tool" >/dev/null; then
            echo "desktop-rig: $tool is missing (see .ci/packages.sh)" >&2
            exit 2
        fi
    done
    if [ -z "${RIG_TRAY_OWNER:-}" ] || [ ! -x "$RIG_TRAY_OWNER" ]; then
        echo "desktop-rig: set RIG_TRAY_OWNER to the built posterak-tray-owner" >&2
        exit 2
    fi
    export RIG_INSIDE=1
    RIG_LOG_DIR=${RIG_LOG_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/posterak-rig.XXXXXX")}
    export RIG_LOG_DIR
    mkdir -p "$RIG_LOG_DIR"
    # X servers started by others at the same moment may take the display number the rig was handed (most
    # use :99, so the rig starts its search elsewhere); when the desktop cannot be set up on it, the inner
    # part leaves a mark and the whole desktop is set up again on another number.
    for attempt in 1 2 3; do
        rm -f "$RIG_LOG_DIR/setup-failed"
        status=0
        xvfb-run -a -n $((100 + RANDOM % 800)) -e "$RIG_LOG_DIR/xvfb.log" \
            -s "-screen 0 1024x768x24 -nolisten tcp -noreset" dbus-run-session -- "$0" "$@" || status=$?
        [ -e "$RIG_LOG_DIR/setup-failed" ] || exit "$status"
        echo "desktop-rig: $(cat "$RIG_LOG_DIR/setup-failed") (attempt $attempt)" >&2
        tail -n 20 "$RIG_LOG_DIR"/*.log >&2 || true
        sleep 1
    done
    exit 2
fi

# Inside the private X server and D-Bus session from here on.
wait_seconds=${RIG_WAIT:-20}

deadline=$((SECONDS + wait_seconds))
tray_pid=
dunst_pid=

stop_desktop() {
    local pid
    for pid in $tray_pid $dunst_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap stop_desktop EXIT

fail_setup() {
    echo "$1" >"$RIG_LOG_DIR/setup-failed"
    exit 2
}

until xwininfo -root >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || fail_setup "the X server does not answer after ${wait_seconds}s"
    sleep 0.1
done

tray_width=(--widthtype request)
[ -n "${RIG_TRAYER_WIDTH:-}" ] && tray_width=(--widthtype pixel --width "$RIG_TRAYER_WIDTH")
trayer --edge top --align right "${tray_width[@]}" --height 24 --transparent false \
    >"$RIG_LOG_DIR/trayer.log" 2>&1 &
tray_pid=$!
until "$RIG_TRAY_OWNER" >/dev/null; do
    kill -0 "$tray_pid" 2>/dev/null || fail_setup "trayer ended before it took the tray"
    [ "$SECONDS" -lt "$deadline" ] || fail_setup "no tray host after ${wait_seconds}s"
    sleep 0.1
done

dunst >"$RIG_LOG_DIR/dunst.log" 2>&1 &
dunst_pid=$!
# Asking dunst itself before it owns its name would make D-Bus start a second one.
notifications_served() {
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q true
}
until notifications_served; do
    kill -0 "$dunst_pid" 2>/dev/null || fail_setup "dunst ended before it served notifications"
    [ "$SECONDS" -lt "$deadline" ] || fail_setup "no notification service after ${wait_seconds}s"
    sleep 0.1
done

set +e
"$@"
status=$?
set -e
if [ "$status" -ne 0 ]; then
    echo "desktop-rig: the command ended with $status; logs in $RIG_LOG_DIR" >&2
fi
exit "$status"
