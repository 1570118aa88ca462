# shellcheck shell=bash
# Helpers for a test that runs inside desktop-rig.sh; source it from bash. Every wait is bounded by
# RIG_STEP_WAIT seconds (default 10); a helper that gives up prints why, keeps a screenshot and returns 1.
# Screenshots go to RIG_ARTIFACTS (default: the current folder).

RIG_STEP_WAIT=${RIG_STEP_WAIT:-10}
RIG_ARTIFACTS=${RIG_ARTIFACTS:-.}

# A command that ends a `set -e` test without a word of its own says which it was.
trap 'rig_fail "line $LINENO: \"$BASH_COMMAND\" ended with $?"' ERR

# screenshot FILE-NAME [WINDOW]: the whole screen, or one window, as RIG_ARTIFACTS/FILE-NAME.
screenshot() {
    mkdir -p "$RIG_ARTIFACTS"
    import -window "${2:-root}" "$RIG_ARTIFACTS/$1"
}

rig_fail() {
    echo "FAIL: $*" >&2
    screenshot "failure-$(date +%H%M%S).png" 2>/dev/null || true
    return 1
}

# rig_wait_until COMMAND...: runs COMMAND every 0.1 s until it succeeds; its output of the last run is printed.
rig_wait_until() {
    local deadline=$((SECONDS + RIG_STEP_WAIT)) output
    while true; do
        if output=$("$@" 2>/dev/null); then
            [ -z "$output" ] || printf '%s\n' "$output"
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# visible_windows CLASS: ids (decimal) of the mapped windows of an X class, sorted.
visible_windows() {
    xdotool search --onlyvisible --class "$1" 2>/dev/null | sort -n || true
}

# window_named NAME: the id of a mapped window whose title is exactly NAME; fails when there is none.
window_named() {
    local id
    for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
        if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# wait_for_window NAME: waits for a mapped window titled exactly NAME and prints its id.
wait_for_window() {
    rig_wait_until window_named "$1" || rig_fail "no window \"$1\" after ${RIG_STEP_WAIT}s"
}

# wait_for_no_window NAME: waits until no mapped window is titled exactly NAME.
wait_for_no_window() {
    rig_wait_until _rig_no_window "$1" || rig_fail "window \"$1\" still shown after ${RIG_STEP_WAIT}s"
}
_rig_no_window() {
    ! window_named "$1" >/dev/null
}

# wait_for_new_window CLASS BEFORE: waits for a mapped window of CLASS whose id is not in the list BEFORE
# (taken with visible_windows) and prints its id.
wait_for_new_window() {
    rig_wait_until _rig_new_window "$1" "$2" || rig_fail "no new window of class $1 after ${RIG_STEP_WAIT}s"
}
_rig_new_window() {
    local id
    for id in $(visible_windows "$1"); do
        if ! grep -qx "$id" <<<"$2"; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# tray_icon [CLASS]: "X Y WIDTH HEIGHT" of the icon that a program of X class CLASS (default posterak) docked
# in the tray host, in screen coordinates; fails while there is none.
tray_icon() {
    local panel
    panel=$(xdotool search --classname '^panel$' 2>/dev/null | head -n 1) || return 1
    [ -n "$panel" ] || return 1
    xwininfo -tree -id "$panel" | awk -v class="(\"${1:-posterak}\"" '
        index($0, class) {
            for (i = 1; i <= NF; i++) {
                if ($i ~ /^[0-9]+x[0-9]+[+-]/) { split($i, size, /[x+-]/) }
                if ($i ~ /^[+-][0-9-]+[+-][0-9-]+$/) { split(substr($i, 2), place, /[+]/) }
            }
            print place[1], place[2], size[1], size[2]
            found = 1
            exit
        }
        END { exit !found }'
}

# wait_for_tray_icon [CLASS]: waits until the program's icon sits in the tray and prints its place.
wait_for_tray_icon() {
    rig_wait_until tray_icon "${1:-posterak}" || rig_fail "no tray icon of class ${1:-posterak} after ${RIG_STEP_WAIT}s"
}

# hover_tray [CLASS]: puts the pointer on the middle of the program's tray icon.
hover_tray() {
    local x y w h
    read -r x y w h < <(tray_icon "${1:-posterak}") || {
        rig_fail "no tray icon to point at"
        return 1
    }
    local target_x=$((x + w / 2)) target_y=$((y + h / 2)) pointer_x pointer_y
    read -r pointer_x pointer_y < <(xdotool getmouselocation | sed -E 's/^x:([0-9-]+) y:([0-9-]+).*/\1 \2/')
    # --sync waits for the pointer to move, which never comes when it is there already.
    if [ "$pointer_x" -ne "$target_x" ] || [ "$pointer_y" -ne "$target_y" ]; then
        xdotool mousemove --sync "$target_x" "$target_y"
    fi
}

# click_tray BUTTON [CLASS]: a real click on the program's tray icon (1 left, 3 right).
click_tray() {
    hover_tray "${2:-posterak}" || return 1
    xdotool click "$1"
}

# open_tray_menu [CLASS]: a right click on the program's tray icon; prints the id of the popup menu's window.
# The open menu holds the keyboard, so `xdotool key` chooses in it.
open_tray_menu() {
    local before
    before=$(visible_windows "${1:-posterak}")
    click_tray 3 "${1:-posterak}" || return 1
    wait_for_new_window "${1:-posterak}" "$before"
}

# press_keys WINDOW KEY...: gives WINDOW the keyboard focus and types the keys (xdotool key names).
press_keys() {
    local window=$1
    shift
    if ! xdotool windowfocus --sync "$window" 2>/dev/null && ! xdotool windowfocus "$window" 2>/dev/null; then
        rig_fail "window $window cannot take the keyboard focus for: $*"
        return 1
    fi
    xdotool key --clearmodifiers "$@"
}

# notifications: closes the notifications on screen and prints every notification sent so far, oldest first,
# one line each: the summary, a tab, the body (its line breaks as \n).
notifications() {
    dunstctl close-all
    dunstctl history | jq -r '.data[0] | reverse | .[] | "\(.summary.data)\t\(.body.data | gsub("\n"; "\\n"))"'
}

# wait_for_exit PID: waits for a child process to end and returns its exit code; 124 after RIG_STEP_WAIT.
wait_for_exit() {
    local deadline=$((SECONDS + RIG_STEP_WAIT))
    while kill -0 "$1" 2>/dev/null; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            rig_fail "process $1 still runs after ${RIG_STEP_WAIT}s"
            return 124
        fi
        sleep 0.1
    done
    wait "$1"
}

# make_scratch_home: a data folder, runtime folder and configuration of the test's own, so neither the user's
# accounts nor a posterak the user runs meet the test (the single-instance lock lives in the runtime folder).
# Exports POSTERAK_DATA_DIR, XDG_RUNTIME_DIR and XDG_CONFIG_HOME; RIG_SCRATCH is the folder to remove at the end.
make_scratch_home() {
    RIG_SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/posterak-e2e.XXXXXX")
    chmod 0700 "$RIG_SCRATCH"
    mkdir -m 0700 "$RIG_SCRATCH/data" "$RIG_SCRATCH/runtime" "$RIG_SCRATCH/config"
    export POSTERAK_DATA_DIR=$RIG_SCRATCH/data XDG_RUNTIME_DIR=$RIG_SCRATCH/runtime
    export XDG_CONFIG_HOME=$RIG_SCRATCH/config
}

# choose_tray_exit [CLASS] [BELOW] [TITLE]: opens the tray's popup menu and chooses "Ukončit POP3 Posterak", the
# last item that can be chosen, or the one above BELOW more such items (the item "Souhrn" while it lists messages);
# prints the id of the question TITLE ("Konec" unless given: "Exit" in English) that follows.
choose_tray_exit() {
    open_tray_menu "${1:-posterak}" >/dev/null || return 1
    # The open menu holds the keyboard; Up from no current item goes to the last one, passing over
    # separators and items that cannot be chosen.
    local ups=("Up")
    for ((i = 0; i < ${2:-0}; i++)); do
        ups+=("Up")
    done
    xdotool key "${ups[@]}" Return
    wait_for_window "${3:-Konec}"
}
