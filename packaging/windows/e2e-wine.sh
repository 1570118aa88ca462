#!/usr/bin/env bash
# The Windows packages end to end under Wine, on the desktop rig (tests/support/desktop-rig.sh, with trayer as the
# tray host), against the test Dovecot on loopback:
#   - the portable zip: posterak-cli.exe adds an account (STLS), pins the server's certificate (trust --yes), counts
#     and lists its mail with Czech senders and subjects intact, and leaves beside posterak.exe an ucty.dat byte for
#     byte what the Linux posterak-cli writes for the same account;
#   - posterak.exe noshow starts hidden with its icon in the tray, checks the account and shows its balloon (Wine's
#     own balloon window, seen on the X display); "Spouštět po startu Windows" leaves the Run value in Wine's
#     registry; a second start is refused with "Nelze spustit";
#   - the installer installs silently (/S) under Program Files, the installed copy keeps its data in
#     %APPDATA%\Posterak, and the uninstaller removes the program and leaves the data.
#
#   e2e-wine.sh ZIP INSTALLER LINUX_BUILD       (WINEPREFIX and WINEPATH as packaging/windows/wine-env.sh sets them)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
zip=$1
installer=$2
linux_build=$3
# Wine starts its programs slowly on a busy machine.
RIG_STEP_WAIT=${RIG_STEP_WAIT:-30}
# shellcheck source=../../tests/support/rig-lib.sh
source "$root/tests/support/rig-lib.sh"

# Wine turns the arguments and output of its programs to and from the host's charset: UTF-8.
export LC_ALL=C.UTF-8
unset POSTERAK_DATA_DIR

scratch=$(mktemp -d "${TMPDIR:-/tmp}/posterak-wine-e2e.XXXXXX")
program_pid=
finish() {
    local status=$?
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    wineserver -k 2>/dev/null || true
    "$root/tests/support/dovecot.sh" stop "$scratch/dovecot" >/dev/null 2>&1 || true
    rm -rf "$scratch"
    exit "$status"
}
trap finish EXIT
fail() {
    rig_fail "$*" || true
    exit 1
}
expect_equal() { # expect_equal WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}

"$root/tests/support/dovecot.sh" start "$scratch/dovecot" "$linux_build/tests/support/posterak-maildirs" tests \
    >/dev/null
# shellcheck disable=SC1091
source "$scratch/dovecot/env"
# The mailbox of four Czech messages, their headers in every encoding the sample mail has.
user=novak
server=127.0.0.1:$POSTERAK_DOVECOT_POP3_PORT
waiting=$(find "$POSTERAK_DOVECOT_MAIL/$user/Maildir/cur" "$POSTERAK_DOVECOT_MAIL/$user/Maildir/new" -type f | wc -l)
linux_cli=$linux_build/src/cli/posterak-cli

mkdir -p "$scratch/portable"
unzip -q "$zip" -d "$scratch/portable"
app=$scratch/portable/Posterak
# Started from its folder, as Explorer starts a program: no POSTERAK_DATA_DIR, so the files lie beside it.
cli() {
    (cd "$app" && wine "$app/posterak-cli.exe" "$@")
}

echo "-- the portable copy: posterak-cli.exe against Dovecot"
printf '%s\n' "$POSTERAK_DOVECOT_PASSWORD" |
    cli accounts add --name "Pošta" --server "$server" --user "$user" --interval 1 >/dev/null
[ -f "$app/ucty.dat" ] || fail "no ucty.dat beside posterak.exe"
mkdir -p "$scratch/linux"
printf '%s\n' "$POSTERAK_DOVECOT_PASSWORD" | POSTERAK_DATA_DIR=$scratch/linux \
    "$linux_cli" accounts add --name "Pošta" --server "$server" --user "$user" --interval 1 >/dev/null
cmp "$app/ucty.dat" "$scratch/linux/ucty.dat" || fail "ucty.dat differs from the one the Linux build writes"

trusted=$(cli trust --account "Pošta" --yes | tail -n 1)
case "$trusted" in
"Pošta"$'\t'trusted$'\t'"$server"$'\t'*) ;;
*) fail "trust --yes: [$trusted]" ;;
esac
expect_equal "count" "Pošta"$'\t'"$waiting" "$(cli count)"
cli list >"$scratch/list-windows.txt"
for text in "Jiří Dvořák" "Příliš žluťoučký kůň úpěl ďábelské ódy" "Božena Němcová" "Schůze výboru v úterý" \
    "Šárka Černá" "Účtenka č. 42 za září"; do
    grep -qF "$text" "$scratch/list-windows.txt" || fail "list lacks \"$text\": $(cat "$scratch/list-windows.txt")"
done
# The same data folder read by the Linux build lists the same mail, byte for byte.
cp "$app/ucty.dat" "$app/certificate-pins.txt" "$scratch/linux/"
POSTERAK_DATA_DIR=$scratch/linux "$linux_cli" list >"$scratch/list-linux.txt"
cmp "$scratch/list-windows.txt" "$scratch/list-linux.txt" || fail "the list differs from the Linux build's"

echo "-- posterak.exe noshow: tray, check, balloon"
# Wine's explorer.exe keeps the notification area: the icons docked in trayer and their balloons are its windows.
shell=explorer.exe
# A "minute" of 6 s: Wine shows a balloon 2 s after it is asked for, and a newer balloon (the next round's)
# takes the place of one still waiting.
(cd "$app" && POSTERAK_TIMER1_MS=6000 exec wine "$app/posterak.exe" noshow) &
program_pid=$!
wait_for_tray_icon "$shell" >/dev/null || exit 1
before=$(visible_windows "$shell")
window_named "POP3 Posterak" >/dev/null && fail "noshow showed the main window"
# The first minute checks the account; Wine shows the balloon as a window of its own.
balloon=$(wait_for_new_window "$shell" "$before") || exit 1
read -r _ _ balloon_width balloon_height < <(xdotool getwindowgeometry --shell "$balloon" |
    sed -n 's/^WIDTH=//p;s/^HEIGHT=//p' | paste -sd' ' | sed 's/^/x y /')
[ "${balloon_width:-0}" -ge 100 ] && [ "${balloon_height:-0}" -ge 30 ] ||
    fail "the new window is no balloon (${balloon_width}x${balloon_height})"
screenshot wine-balloon.png

echo "-- a second start"
(cd "$app" && exec wine "$app/posterak.exe") &
second_pid=$!
refusal=$(wait_for_window "Nelze spustit") || exit 1
screenshot wine-second-start.png
press_keys "$refusal" Return
status=0
wait_for_exit "$second_pid" || status=$?
expect_equal "the refused start's exit status" 0 "$status"
kill -0 "$program_pid" 2>/dev/null || fail "the first copy ended"

echo "-- start with Windows"
# The tray's menu is the program's own window; the open menu holds the keyboard ("Maximalizovat" is its first item).
before=$(visible_windows posterak.exe)
click_tray 3 "$shell" || exit 1
wait_for_new_window posterak.exe "$before" >/dev/null || exit 1
xdotool key Down Return
main=$(wait_for_window "POP3 Posterak") || exit 1
press_keys "$main" alt+n
xdotool key s
confirmation=$(wait_for_window "Spuštění při startu") || exit 1
screenshot wine-run-value.png
press_keys "$confirmation" Return
# run_value ROOT: the value "POP3 Posterak" under ROOT's Run key; fails while there is none.
run_value() {
    wine reg query "$1\\Software\\Microsoft\\Windows\\CurrentVersion\\Run" /v "POP3 Posterak" 2>/dev/null |
        tr -d '\r' | sed -n 's/^ *POP3 Posterak *REG_SZ *//p' | grep .
}
value=$(rig_wait_until run_value HKLM) ||
    fail "no Run value under HKLM (under HKCU: [$(run_value HKCU || true)])"
app_windows=$(winepath -w "$app")
expect_equal "the Run value" "\"$app_windows\\posterak\" noshow" "$value"

press_keys "$main" ctrl+x
question=$(wait_for_window "Konec") || exit 1
press_keys "$question" Return
wait_for_exit "$program_pid" || fail "posterak.exe did not end after Konec"
program_pid=

echo "-- the installer"
wine "$installer" /S
program_files=$(winepath -u "$(wine cmd /c 'echo %ProgramW6432%' | tr -d '\r')")
installed=$program_files/Posterak
for file in posterak.exe posterak-cli.exe uninstall.exe qt.conf plugins/platforms/qwindows.dll; do
    [ -f "$installed/$file" ] || fail "the installer left no $file"
done
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Posterak' /v DisplayName >/dev/null ||
    fail "no entry among the installed programs"
appdata=$(winepath -u "$(wine cmd /c 'echo %APPDATA%' | tr -d '\r')")
rm -rf "$appdata/Posterak"
printf '%s\n' "$POSTERAK_DOVECOT_PASSWORD" | (cd "$scratch" && wine "$installed/posterak-cli.exe" accounts add \
    --name "Pošta" --server "$server" --user "$user" --interval 1 >/dev/null)
[ -f "$appdata/Posterak/ucty.dat" ] || fail "the installed copy keeps no ucty.dat in %APPDATA%\\Posterak"
[ ! -e "$installed/ucty.dat" ] || fail "the installed copy wrote ucty.dat under Program Files"
cmp "$appdata/Posterak/ucty.dat" "$scratch/linux/ucty.dat" || fail "the installed copy's ucty.dat differs"

# The uninstaller copies itself away and runs from there: wait for it to finish its work.
wine "$installed/uninstall.exe" /S
RIG_STEP_WAIT=60 rig_wait_until test ! -e "$installed" || fail "the uninstaller left $installed"
[ -f "$appdata/Posterak/ucty.dat" ] || fail "the uninstaller removed the user's ucty.dat"
if wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Posterak' >/dev/null 2>&1; then
    fail "the uninstaller left its entry among the installed programs"
fi
echo "e2e under Wine: passed"
