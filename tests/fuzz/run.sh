#!/usr/bin/env bash
# Builds the libFuzzer targets in the sanitizer tree (build-asan, configured as ./test.sh configures it when it is
# missing) and runs each for a bounded time on a copy of its seed corpus, as many at once as the machine has
# cores. Fails on any crash, leak, timeout or broken rule, naming the input that caused it.
#   FUZZ_TOTAL_SECONDS  time shared by the targets (default 60)
#   FUZZ_SECONDS        seconds per target (default: the total shared evenly)
#   FUZZ_TARGETS        targets to run (default: all)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
source .ci/packages.sh
build=$root/build-asan
targets=(${FUZZ_TARGETS:-headerdecoder pop3protocol accountfile})
seconds=${FUZZ_SECONDS:-$((${FUZZ_TOTAL_SECONDS:-60} / ${#targets[@]}))}

# Longest input worth trying: a header as TOP n 0 gives it, a server conversation, an account file.
declare -A max_len=([headerdecoder]=16384 [pop3protocol]=8192 [accountfile]=4096)

[ -f "$build/build.ninja" ] || configure_sanitizer_tree "$build"
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

work=$(mktemp -d "${TMPDIR:-/tmp}/posterak-fuzz.XXXXXX")
keep_work=0
cleanup() { [ "$keep_work" -eq 1 ] || rm -rf "$work"; }
trap cleanup EXIT

# fuzz TARGET: one target's run on a copy of its seed corpus, its log in $work/TARGET/log.
fuzz() {
    local target=$1 corpus=$work/$1/corpus artifacts=$work/$1/artifacts/
    mkdir -p "$corpus" "$artifacts"
    cp "$root/tests/fuzz/corpus/$target/"* "$corpus/"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
        -rss_limit_mb=2048 -timeout=10 -detect_leaks=1 -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$corpus" >"$work/$target/log" 2>&1
}

# A fuzzer keeps one core busy: as many run at once as the machine has cores, each for its whole time.
declare -A running=()
failed=()
# wait_and_report: waits for one of the running fuzzers to end, then prints its figures, or its log and the
# input it failed on.
wait_and_report() {
    local ended status=0
    wait -n -p ended "${!running[@]}" || status=$?
    local target=${running[$ended]}
    unset "running[$ended]"
    echo "== fuzz_$target for ${seconds}s"
    if [ "$status" -eq 0 ]; then
        tail -n 12 "$work/$target/log" | grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' || true
    else
        keep_work=1
        failed+=("$target")
        tail -n 60 "$work/$target/log"
        for input in "$work/$target/artifacts/"*; do
            [ -e "$input" ] && echo "fuzz_$target failed on input: $input"
        done
    fi
}
for target in "${targets[@]}"; do
    [ ${#running[@]} -lt "$(nproc)" ] || wait_and_report
    fuzz "$target" &
    running[$!]=$target
done
while [ ${#running[@]} -gt 0 ]; do
    wait_and_report
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzers failed: ${failed[*]} (logs and inputs kept in $work)"
    exit 1
fi
echo "== fuzzers found nothing"
