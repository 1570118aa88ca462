#!/usr/bin/env bash
# The Windows stage of ./test.sh: the Windows build against the libraries' prefix, the library's unit, scripted and
# fake-server tests as .exe under Wine, the packages, and the end-to-end test of both under Wine on a private desktop.
#
#   test-stage.sh LINUX_BUILD               with the prefix build-deps.sh --locate finds (POSTERAK_WINDOWS_DEPS, a
#                                           complete prefix in the cache folder, the ready-built tarball beside the
#                                           checkout); without one, says so in one line and skips the stage
#   test-stage.sh --build-deps LINUX_BUILD  builds the prefix first when none is there (about 25 minutes)
#
# LINUX_BUILD is the Linux build of the same sources: its Dovecot filler, its posterak-cli (for the files both must
# write alike) and the desktop rig's tray probe. The Windows build goes to build-windows/, its Wine prefix to
# build-windows/wine (made once; wineboot runs only when it is new).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build_deps=0
if [ "${1:-}" = --build-deps ]; then
    build_deps=1
    shift
fi
if [ $# -ne 1 ]; then
    echo "usage: $0 [--build-deps] LINUX_BUILD" >&2
    exit 2
fi
linux_build=$(realpath "$1")
cd "$root"
source .ci/packages.sh

if [ "$build_deps" -eq 1 ]; then
    prefix=$(packaging/windows/build-deps.sh | tail -n 1)
elif ! prefix=$(packaging/windows/build-deps.sh --locate 2>/tmp/posterak-deps.$$); then
    echo "== Windows stage skipped: $(tail -n 1 /tmp/posterak-deps.$$)"
    rm -f /tmp/posterak-deps.$$
    exit 0
fi
rm -f /tmp/posterak-deps.$$
install_missing "${WINDOWS_PACKAGES[@]}"

started=$SECONDS
build=$root/build-windows
configure_and_build "$build" -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DPOSTERAK_WERROR=ON -DPOSTERAK_BENCH=OFF -DCMAKE_UNITY_BUILD=ON \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$here/wine-test.sh"
echo "== Windows build: $((SECONDS - started)) s"

# One Wine prefix for the stage, its server kept up between the programs so each .exe starts in a moment.
source "$here/wine-env.sh" "$build/wine" "$prefix"
wine_started=$SECONDS
wine_boot
trap 'wineserver -k 2>/dev/null || true' EXIT
echo "== Wine prefix: $((SECONDS - wine_started)) s"

tests_started=$SECONDS
(cd "$build" && ctest --output-on-failure -j2 -LE 'integration|e2e')
echo "== library tests under Wine: $((SECONDS - tests_started)) s"

packages_started=$SECONDS
mapfile -t packages < <(packaging/windows/package.sh "$build" | tail -n 2)
echo "== packages: $((SECONDS - packages_started)) s (${packages[0]##*/}, ${packages[1]##*/})"

# The desktop's programs of Wine (explorer.exe with the tray) start anew on the rig's display.
wineserver -k 2>/dev/null || true
e2e_started=$SECONDS
RIG_TRAY_OWNER=$linux_build/tests/support/posterak-tray-owner RIG_TRAYER_WIDTH=120 \
    RIG_ARTIFACTS=$build/tests/artifacts POSTERAK_LANG=cs \
    tests/support/desktop-rig.sh "$here/e2e-wine.sh" "${packages[0]}" "${packages[1]}" "$linux_build"
echo "== end-to-end under Wine: $((SECONDS - e2e_started)) s"
echo "== Windows stage: $((SECONDS - started)) s"
