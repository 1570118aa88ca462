#!/usr/bin/env bash
# What a screen reader learns of the windows, asked over the accessibility bus (AT-SPI) as a screen reader asks;
# run inside tests/support/desktop-rig.sh:   e2e-accessible.sh PATH-OF-POSTERAK
# The main window, "Konfigurace" and "Účty" with its edit frame open: every control has a name, and the names are
# the words of the language of this run (POSTERAK_LANG=cs or en); the combo boxes are named by their labels, not
# by the item they show; no label stands empty. The screens are kept in RIG_ARTIFACTS (e2e-accessible-*.png).
set -euo pipefail
# shellcheck source=../support/rig-lib.sh
source "$(dirname "$0")/../support/rig-lib.sh"

posterak=$1
make_scratch_home
# Qt speaks on the accessibility bus only when something listens; the test listens without announcing itself.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
atspi() {
    /usr/bin/python3 "$(dirname "$0")/atspi.py" "$@"
}

program=
finish() {
    if [ -n "$program" ] && kill -0 "$program" 2>/dev/null; then
        kill "$program"
    fi
    rm -rf "$RIG_SCRATCH"
}
trap finish EXIT

step() {
    echo "== $*"
}

fail() {
    rig_fail "$@"
    exit 1
}

# The words of this run's language: the windows' titles and, role by role, the controls of each window.
if [ "${POSTERAK_LANG:-}" = en ]; then
    shots=e2e-accessible-en
    accounts_title=Accounts
    configuration_title=Configuration
    add_account="Add account"
    main_controls="tree	Accounts"
    configuration_controls="slider	POP3 time-out (the longest I wait for an answer)
slider	How long I show the notification
check box	Announce only new messages"
    accounts_controls="tree	Accounts
push button	Add account
push button	Edit account
push button	Remove account
push button	OK
push button	Cancel
frame	Account details
text	Name
text	POP3 server
text	User
password text	Password
combo box	Interval
text	Interval
check box	Active
combo box	Login
push button	Sign in…
push button	OK
push button	Server certificate…"
else
    shots=e2e-accessible
    accounts_title=Účty
    configuration_title=Konfigurace
    add_account="Přidat účet"
    main_controls="tree	Účty"
    configuration_controls="slider	POP3 TimeOut (doba, jakou mám max. čekat na odezvu)
slider	Doba, po jakou mám zobrazovat informační bublinu
check box	Upozorňovat jen na nové zprávy"
    accounts_controls="tree	Účty
push button	Přidat účet
push button	Editovat účet
push button	Zrušit účet
push button	OK
push button	Storno
frame	Údaje účtu
text	Název
text	POP3 server
text	Uživatel
password text	Heslo
combo box	Prodleva
text	Prodleva
check box	Aktivní
combo box	Přihlášení
push button	Přihlásit…
push button	OK
push button	Certifikát serveru…"
fi

# check_window TITLE EXPECTED SHOT: every control of the window has a name (a picture needs none: the status word
# beside it says what it shows); its controls and the groups that hold them, in order (role, a tab, name), are
# EXPECTED (the labels, which name them, and the menu aside); a label has words.
check_window() {
    local listing
    listing=$(atspi controls "$1") || fail "\"$1\" is not on the accessibility bus"
    screenshot "$shots-$3.png"
    printf '%s\n' "$listing" | sed 's/^/  /'
    local unnamed
    unnamed=$(printf '%s\n' "$listing" | awk -F'\t' '$2 == "" && $1 !~ /^(label|separator|image|menu bar)$/')
    [ -z "$unnamed" ] || fail "controls of \"$1\" without a name: $unnamed"
    local empty_labels
    empty_labels=$(printf '%s\n' "$listing" | awk -F'\t' '$1 == "label" && $2 == ""')
    [ -z "$empty_labels" ] || fail "\"$1\" shows a label without words"
    local controls
    controls=$(printf '%s\n' "$listing" | awk -F'\t' '$1 !~ /^(label|image|menu bar|menu item|separator)$/ { print $1 "\t" $2 }')
    [ "$controls" = "$2" ] || fail "the controls of \"$1\" read
$controls
where they should read
$2"
}

step "the main window"
"$posterak" &
program=$!
atspi wait "POP3 Posterak" || fail "the main window is not on the accessibility bus"
check_window "POP3 Posterak" "$main_controls" main

step "Konfigurace (F8)"
main=$(wait_for_window "POP3 Posterak") || exit 1
press_keys "$main" F8
wait_for_window "$configuration_title" >/dev/null || exit 1
check_window "$configuration_title" "$configuration_controls" configuration

step "Účty (F5) with the frame of a new account"
press_keys "$main" F5
wait_for_window "$accounts_title" >/dev/null || exit 1
atspi press "$accounts_title" "$add_account" || fail "\"$add_account\" cannot be pressed over the bus"
sleep 0.5
check_window "$accounts_title" "$accounts_controls" accounts
echo "== passed"
