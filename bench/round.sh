#!/usr/bin/env bash
# Times, in one run, one account's check and rounds of twenty accounts behind a 100 ms round trip: at twenty
# servers and at one server at the default settings, one after another, and with a server that never answers
# first: a private Dovecot with the twenty soak mailboxes, and posterak-bench-round.
#   bench/round.sh [BUILD_DIR] [--runs N] [--rtt MS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target posterak-bench-round posterak-maildirs

state=$(realpath "$build")/bench/dovecot-round
cleanup() {
    tests/support/dovecot.sh stop "$state"
}
trap cleanup EXIT
tests/support/dovecot.sh start "$state" "$build/tests/support/posterak-maildirs" soak
"$build/bench/posterak-bench-round" "$state/env" "$@"
