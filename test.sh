#!/usr/bin/env bash
# Installs what is missing, builds, starts the test servers and runs the tests with CTest.
#   ./test.sh         everything (what CI runs): the normal build and all its tests, a build with
#                     AddressSanitizer and UndefinedBehaviorSanitizer running the tests that exercise the
#                     library directly (unit and fake-server tests), the fuzzers, and the Windows stage
#                     (packaging/windows/test-stage.sh) when the Windows libraries are there (else one line says
#                     it is skipped)
#   ./test.sh quick   the normal build and its unit, fake-server and offscreen window tests: no test server,
#                     no desktop rig; for the edit-compile-test loop
#   ./test.sh windows the normal build and the Windows stage, building the Windows libraries first when they are
#                     missing (packaging/windows/build-deps.sh, about 25 minutes)
set -euo pipefail
cd "$(dirname "$0")"
source .ci/packages.sh

mode=${1:-all}
case "$mode" in
all | quick | windows) ;;
*)
    echo "usage: $0 [quick | windows]" >&2
    exit 2
    ;;
esac

started=$SECONDS
stage_started=$SECONDS
stage_name=
# stage NAME : ends the running stage (printing its wall time) and starts the next.
stage() {
    [ -n "$stage_name" ] && echo "== $stage_name: $((SECONDS - stage_started)) s"
    stage_name=$1
    stage_started=$SECONDS
    [ -n "$stage_name" ] && echo "== $stage_name"
    return 0
}

stage "install missing packages"
if [ "$mode" = quick ]; then
    install_missing "${RUN_PACKAGES[@]}" "$TEST_LINKER"
elif [ "$mode" = windows ]; then
    install_missing "${RUN_PACKAGES[@]}" "$TEST_LINKER" "${TEST_PACKAGES[@]}"
else
    install_missing "${RUN_PACKAGES[@]}" "$TEST_LINKER" "${TEST_PACKAGES[@]}"
    fetch_courier_debs
fi

# Debug information is line tables only (-g1): a failing test's backtrace still names functions, files and
# lines, and the builds take about a quarter less. The libraries are unity builds (a few large files instead of
# many small ones, each parsing the same Qt headers).
stage "build (warnings are errors)"
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOSTERAK_WERROR=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DPOSTERAK_LINKER=$TEST_LINKER" -DCMAKE_UNITY_BUILD=ON

if [ "$mode" = windows ]; then
    stage "Windows"
    packaging/windows/test-stage.sh --build-deps build
    stage ""
    echo "== Windows stage passed in $((SECONDS - started)) s"
    exit 0
fi

if [ "$mode" = quick ]; then
    stage "unit, fake-server and window tests"
    (cd build && ctest --output-on-failure -j2 -LE 'integration|e2e')
    stage ""
    echo "== quick tests passed in $((SECONDS - started)) s"
    exit 0
fi

# The windows and the real servers are tested first; under the sanitizers run what drives the library
# directly, where a memory fault would show first. The same tree (clang) builds the fuzzers. The tests wait on
# servers and windows for most of their time and use about a third of the machine: the sanitizer tree is built
# beside them, at the lowest priority, so that it takes only what they leave.
stage "tests, the sanitizer tree built beside them"
configure_sanitizer_tree build-asan
setsid nice -n 19 cmake --build build-asan >build-asan/build.log 2>&1 &
sanitizer_build=$!
# A failed test ends the script; the build's compilers end with it.
trap 'kill -- -$sanitizer_build 2>/dev/null || true' EXIT
(cd build && ctest --output-on-failure -j2)
stage "the rest of the sanitizer tree and the fuzzers"
if ! wait "$sanitizer_build"; then
    cat build-asan/build.log
    exit 1
fi
trap - EXIT
tail -n 1 build-asan/build.log
stage "tests under the sanitizers"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j2 -LE 'integration|e2e')

stage "fuzzers"
tests/fuzz/run.sh
stage "Windows"
packaging/windows/test-stage.sh build
stage ""
echo "== all tests passed in $((SECONDS - started)) s"
