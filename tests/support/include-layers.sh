#!/usr/bin/env bash
# The layers of src/ as their includes show them: the library (base) includes neither the windows (gui) nor the
# command line (cli); the command line no window; among the windows, gui/common includes no window folder, each
# window folder only gui/common and itself, and gui/main, which builds the program, any of them. So no folder
# both uses and is used by another, and no circle of includes can form.
#   include-layers.sh SRC-FOLDER
set -euo pipefail
src=$1
failed=0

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

forbid base 'gui|cli' 'the windows or the command line'
forbid cli 'gui' 'the windows'
# The window folders: every folder of gui/ but common and main.
windows=$(find "$src/gui" -mindepth 1 -maxdepth 1 -type d ! -name common ! -name main -printf '%f\n' | sort)
forbid gui/common "gui/(main|$(echo "$windows" | paste -sd '|'))" 'a window folder'
for name in $windows; do
    others=$(echo "$windows" | grep -vx "$name" | paste -sd '|')
    forbid "gui/$name" "gui/(main${others:+|$others})" 'another window folder'
done
exit $failed
