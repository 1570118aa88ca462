#!/usr/bin/env bash
# The inside of bench/idle.sh, run within tests/support/desktop-rig.sh:
#   idle-run.sh POSTERAK BARE_TRAY RUNS SECONDS [SMAPS_DIR]
# The program runs in Czech, as most of its users have it.
set -euo pipefail
# shellcheck source=../tests/support/rig-lib.sh
source "$(dirname "$0")/../tests/support/rig-lib.sh"

posterak=$1 bare=$2 runs=$3 seconds=$4 smaps=${5:-}
export LANG=cs_CZ.UTF-8 LANGUAGE=cs

launched=
finish() {
    if [ -n "$launched" ] && kill -0 "$launched" 2>/dev/null; then
        kill "$launched"
    fi
}
trap finish EXIT

# measure NAME X-CLASS COMMAND...: starts the command, checks that its icon docked in the tray, and prints its
# resident size in kB SECONDS after the start.
measure() {
    local name=$1 class=$2 started kb
    shift 2
    started=$(date +%s.%N)
    "$@" &
    launched=$!
    wait_for_tray_icon "$class" >/dev/null || return 1
    sleep "$(awk -v started="$started" -v now="$(date +%s.%N)" -v after="$seconds" \
        'BEGIN { wait = started + after - now; printf "%.2f", (wait > 0 ? wait : 0) }')"
    kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$launched/status")
    [ -z "$smaps" ] || cp "/proc/$launched/smaps" "$smaps/$name.smaps"
    kill "$launched"
    wait "$launched" 2>/dev/null || true
    launched=
    echo "$kb"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

program_kb=() bare_kb=()
for run in $(seq 1 "$runs"); do
    if [ $((run % 2)) -eq 1 ]; then
        bare_kb+=("$(measure bare posterak-bare-tray "$bare")")
        program_kb+=("$(measure posterak posterak "$posterak" noshow)")
    else
        program_kb+=("$(measure posterak posterak "$posterak" noshow)")
        bare_kb+=("$(measure bare posterak-bare-tray "$bare")")
    fi
    echo "run $run: posterak noshow ${program_kb[-1]} kB, bare Qt tray icon ${bare_kb[-1]} kB"
done
program=$(printf '%s\n' "${program_kb[@]}" | median)
bare=$(printf '%s\n' "${bare_kb[@]}" | median)
echo "median of $runs runs, ${seconds} s after the start: posterak noshow $program kB, bare Qt tray icon $bare kB," \
    "ratio $(awk -v a="$program" -v b="$bare" 'BEGIN { printf "%.2f", a / b }')"
