#!/usr/bin/env bash
# The installed tree: `cmake --install` of a build into a scratch prefix must give the desktop what it needs
# (programs, desktop entry, themed icon) and put the state icons where the program looks for them, in
# share/posterak beside its own bin folder.
#   e2e-install.sh BUILD-DIR
set -euo pipefail

build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/posterak-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
expect_file() {
    if [ ! -s "$prefix/$1" ]; then
        echo "FAIL: $1 is not installed" >&2
        failures=$((failures + 1))
    fi
}

for program in posterak posterak-cli; do
    expect_file "bin/$program"
    [ -x "$prefix/bin/$program" ] || { echo "FAIL: bin/$program is not executable" >&2; failures=$((failures + 1)); }
done
for icon in check.ico error.ico download.ico; do
    expect_file "share/posterak/$icon"
done
for size in 16 22 24 32 48 64 128 256; do
    icon="share/icons/hicolor/${size}x${size}/apps/posterak.png"
    expect_file "$icon"
    if [ -s "$prefix/$icon" ] && [ "$(identify -format '%wx%h' "$prefix/$icon")" != "${size}x${size}" ]; then
        echo "FAIL: $icon is not ${size}x${size}" >&2
        failures=$((failures + 1))
    fi
done

entry=share/applications/posterak.desktop
expect_file "$entry"
if [ -s "$prefix/$entry" ]; then
    # The desktop starts Exec from PATH and finds Icon in the icon theme: both must name what was installed.
    for line in "Type=Application" "Name=POP3 Posterak" "Exec=posterak" "Icon=posterak" "Categories=Network;Email;"; do
        grep -qx "$line" "$prefix/$entry" || { echo "FAIL: $entry lacks $line" >&2; failures=$((failures + 1)); }
    done
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$prefix/$entry" || failures=$((failures + 1))
    fi
fi

[ "$failures" -eq 0 ] && echo "== installed tree complete"
exit $((failures > 0))
