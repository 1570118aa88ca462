#!/usr/bin/env bash
# Installs what is missing, builds, starts the test servers and runs every test with CTest:
# the normal build, a build with AddressSanitizer and UndefinedBehaviorSanitizer, the fuzzers,
# and a compile check of the Windows-only sources.
set -euo pipefail
cd "$(dirname "$0")"
source .ci/packages.sh

install_missing "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

echo "== build (warnings are errors)"
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOSTERAK_WERROR=ON
echo "== tests"
(cd build && ctest --output-on-failure -j2)

echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer"
configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DPOSTERAK_WERROR=ON -DPOSTERAK_SANITIZE=ON \
    -DPOSTERAK_BENCH=OFF
echo "== tests under the sanitizers"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j2 -LE 'e2e')

if [ -x tests/fuzz/run.sh ]; then
    echo "== fuzzers"
    tests/fuzz/run.sh
fi
if [ -x tests/support/windows-check.sh ]; then
    echo "== Windows sources compile with mingw-w64"
    tests/support/windows-check.sh
fi
echo "== all tests passed"
