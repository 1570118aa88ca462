#!/usr/bin/env bash
# The layers of src/ as their includes show them, so that no folder both uses and is used by another and no
# circle of includes can form:
# - the library (base) includes neither the windows (gui), the command line (cli) nor the engine; the command line no
#   window; the engine (the code on Qt Network, Qt SQL and QtKeychain) neither windows nor command line; the windows
#   no engine: the program loads it as a module and reaches it through the library's interfaces;
# - inside the library, each room includes only rooms below it in RANK (and itself);
# - among the windows, gui/common includes no window folder, each window folder only gui/common and itself, and
#   gui/main, which builds the program, any of them.
#   include-layers.sh SRC-FOLDER
set -euo pipefail
src=$1
failed=0

# The rooms of src/base, lowest first: text and the result type serve everyone; the files, the trust and the
# engine come next; what the program does with them above; the program, which builds all of it, on top.
RANK=(text common layout accounts settings desktop trust pop3 auth memory tray summary checking program)

# forbid FOLDER PATTERN WHY : every include in FOLDER that matches PATTERN is a fault.
forbid() {
    local hits
    hits=$(grep -rnE --include='*.h' --include='*.cpp' "^#include \"($2)/" "$src/$1" || true)
    if [ -n "$hits" ]; then
        echo "include-layers: $1 must not include $3:" >&2
        echo "$hits" | sed "s|^$src/|  |" >&2
        failed=1
    fi
}

forbid base 'gui|cli|engine' 'the windows, the command line or the engine'
[ -d "$src/cli" ] && forbid cli 'gui' 'the windows'
[ -d "$src/engine" ] && forbid engine 'gui|cli' 'the windows or the command line'
[ -d "$src/gui" ] && forbid gui 'engine' 'the engine'

# Every room of the library has its place in the rank, and includes only those below it.
for dir in "$src"/base/*/; do
    room=$(basename "$dir")
    if ! printf '%s\n' "${RANK[@]}" | grep -qx "$room"; then
        echo "include-layers: base/$room has no place in the rank (RANK in $0)" >&2
        failed=1
    fi
done
for i in "${!RANK[@]}"; do
    room=${RANK[$i]}
    [ -d "$src/base/$room" ] || continue
    above=("${RANK[@]:$((i + 1))}")
    [ ${#above[@]} -eq 0 ] && continue
    forbid "base/$room" "base/($(
        IFS='|'
        echo "${above[*]}"
    ))" "a room above it in the rank (${above[*]})"
done

if [ -d "$src/gui" ]; then
    # The window folders: every folder of gui/ but common and main.
    windows=$(find "$src/gui" -mindepth 1 -maxdepth 1 -type d ! -name common ! -name main -printf '%f\n' | sort)
    forbid gui/common "gui/(main|$(echo "$windows" | paste -sd '|'))" 'a window folder'
    for name in $windows; do
        others=$(echo "$windows" | grep -vx "$name" | paste -sd '|')
        forbid "gui/$name" "gui/(main${others:+|$others})" 'another window folder'
    done
fi
exit $failed
