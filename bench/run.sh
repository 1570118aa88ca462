#!/usr/bin/env bash
# Builds and runs the benchmarks: a private Dovecot with mailboxes of 2,000 and 10,000 messages, delay
# proxies of 20 ms and 100 ms round trip in front of its POP3S port, and posterak-bench through them.
#   bench/run.sh [BUILD_DIR] [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
case "$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")" in
Release | RelWithDebInfo) ;;
*) echo "bench/run.sh: $build is not an optimised build; its figures would mislead" >&2 ;;
esac
cmake --build "$build" --target posterak-bench posterak-delay-proxy posterak-maildirs

state=$(realpath "$build")/bench/dovecot
work=$(mktemp -d /tmp/posterak-bench.XXXXXX)
proxies=()
cleanup() {
    local pid
    for pid in "${proxies[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    tests/support/dovecot.sh stop "$state"
    rm -rf "$work"
}
trap cleanup EXIT
tests/support/dovecot.sh start "$state" "$build/tests/support/posterak-maildirs" bench
# shellcheck disable=SC1091
source "$state/env"

links=()
for rtt in 20 100; do
    "$build/tests/support/posterak-delay-proxy" "$POSTERAK_DOVECOT_POP3S_PORT" "$rtt" >"$work/proxy-$rtt" &
    proxies+=($!)
    for _ in $(seq 100); do
        [ -s "$work/proxy-$rtt" ] && break
        sleep 0.05
    done
    links+=("$rtt:$(head -n1 "$work/proxy-$rtt")")
done
"$build/bench/posterak-bench" "$state/env" "${links[@]}" "$@"
