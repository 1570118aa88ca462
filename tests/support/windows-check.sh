#!/usr/bin/env bash
# Compiles the Windows-only sources with mingw-w64, so they keep building where no Windows build runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
compiler=x86_64-w64-mingw32-g++
if ! command -v "$compiler" >/dev/null; then
    echo "windows-check: $compiler is missing (package g++-mingw-w64-x86-64)" >&2
    exit 1
fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
sources=(src/gui/settings/WriteRunValue_win.cpp)
for source in "${sources[@]}"; do
    "$compiler" -std=c++20 -Wall -Wextra -Wpedantic -Werror -I"$root/src" \
        -c "$root/$source" -o "$out/$(basename "$source" .cpp).o"
    echo "windows-check: $source compiles"
done
