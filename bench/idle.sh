#!/usr/bin/env bash
# Idle memory: the real program started hidden ("posterak noshow") in the tray of a private desktop
# (tests/support/desktop-rig.sh: Xvfb, a tray host, a notification service on a D-Bus session of its own), with
# three accounts that no check reaches in the time measured, next to the leanest bare Qt tray program
# (posterak-bare-tray: a QSystemTrayIcon with a three-item menu and a drawn icon) built from the same Qt. Each run
# starts one and then the other (the order alternating) and reads its resident size (VmRSS) SECONDS after the
# start; the script prints every run and the medians side by side.
#
#   bench/idle.sh [BUILD_DIR] [--runs N] [--seconds S] [--smaps DIR]
#
#   --runs N      runs of each program (default 5)
#   --seconds S   when to read the resident size after the start (default 11)
#   --smaps DIR   keep /proc/PID/smaps of each program's last run in DIR, to see what holds the memory
#
# Exit status 0 when the medians were measured, 2 when a run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    build=$1
    shift
fi
runs=5 seconds=11 smaps=
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs=$2 ;;
    --seconds) seconds=$2 ;;
    --smaps) smaps=$(realpath -m "$2") ;;
    *)
        sed -n '9,13s/^# \{0,1\}//p' "$0" >&2
        exit 2
        ;;
    esac
    shift 2
done

if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
case "$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")" in
Release | RelWithDebInfo) ;;
*) echo "bench/idle.sh: $build is not an optimised build; its figures would mislead" >&2 ;;
esac
cmake --build "$build" --target posterak posterak-cli posterak-bare-tray posterak-tray-owner

scratch=$(mktemp -d /tmp/posterak-idle.XXXXXX)
chmod 0700 "$scratch"
trap 'rm -rf "$scratch"' EXIT
mkdir -m 0700 "$scratch/data" "$scratch/runtime" "$scratch/config"
export POSTERAK_DATA_DIR=$scratch/data XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config
# A user's accounts at three providers, each checked every hour: the first minute's tick checks none of them.
for n in 1 2 3; do
    printf 'heslo\n' | "$build/src/cli/posterak-cli" accounts add --name "Účet $n" \
        --server "pop3s://pop$n.example.invalid" --user "jana$n" --interval 60 >/dev/null
done

[ -z "$smaps" ] || mkdir -p "$smaps"
export RIG_TRAY_OWNER=$build/tests/support/posterak-tray-owner
tests/support/desktop-rig.sh bench/idle-run.sh "$build/src/gui/posterak" "$build/bench/posterak-bare-tray" \
    "$runs" "$seconds" "$smaps"
