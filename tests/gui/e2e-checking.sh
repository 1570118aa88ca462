#!/usr/bin/env bash
# The real program checking two real mailboxes; run inside tests/support/desktop-rig.sh:
#   e2e-checking.sh PATH-OF-POSTERAK PATH-OF-POSTERAK-CLI DOVECOT-ENV-FILE
# Three accounts on the test Dovecot (users novak and svoboda, which no test changes, and pamet-e2e, which only
# this test adds to), F6 in the main window, the new-mail notification with its exact text, a left click on the
# tray icon opening "Souhrn", and the exit through the tray's menu. Then again with "Upozorňovat jen na nové
# zprávy" on: F6 tells nothing of the mail told before, and a message delivered since is told with its count
# of one, exactly. Run once in Czech and once in English (POSTERAK_LANG=cs or en): the notification and the
# windows in that language. Screenshots of each step are kept in RIG_ARTIFACTS (e2e-checking-*.png, in English
# e2e-checking-en-*.png).
set -euo pipefail
# shellcheck source=../support/rig-lib.sh
source "$(dirname "$0")/../support/rig-lib.sh"

posterak=$1
cli=$2
# shellcheck disable=SC1090
source "$3"
make_scratch_home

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

# The program has no option to trust the test server's throw-away CA, so the accounts use the plain form,
# which never upgrades to TLS.
add_account() {
    printf '%s\n' "$POSTERAK_DOVECOT_PASSWORD" |
        "$cli" accounts add --name "$1" --server "pop3://127.0.0.1:$POSTERAK_DOVECOT_POP3_PORT" --user "$2" \
            --interval 1 >/dev/null
}
# The messages of each mailbox, from the fixture's own maildirs.
mailbox_size() {
    find "$POSTERAK_DOVECOT_MAIL/$1/Maildir/new" "$POSTERAK_DOVECOT_MAIL/$1/Maildir/cur" -type f | wc -l
}

# The texts the user meets in the language of this run; notification ACCOUNT COUNT [ACCOUNT COUNT ...] is the
# summary and body of the balloon for that mail.
if [ "${POSTERAK_LANG:-}" = en ]; then
    shots=e2e-checking-en
    summary_title=Summary
    exit_title=Exit
    messages() { # COUNT: English has a singular
        if [ "$1" -eq 1 ]; then echo "1 message"; else echo "$1 messages"; fi
    }
    notification() {
        local body="" total=0
        while [ $# -gt 0 ]; do
            body+="You have $(messages "$2") in account '$1'.\n"
            total=$((total + $2))
            shift 2
        done
        printf '%s\t%s' "New message" "${body}Total: $(messages "$total") in all accounts.\nClick the icon to download."
    }
else
    shots=e2e-checking
    summary_title=Souhrn
    exit_title=Konec
    notification() {
        local body="" total=0
        while [ $# -gt 0 ]; do
            body+="Na účtu '$1' máte $2 zpráv.\n"
            total=$((total + $2))
            shift 2
        done
        printf '%s\t%s' "Nová zpráva" "${body}Celkem: $total zpráv na všech účtech.\nKlikněte na ikonu pro stažení."
    }
fi

step "three accounts on the test server"
add_account "Jan Novák" novak
add_account "Svoboda – domů" svoboda
add_account "Paměť" pamet-e2e
novak=$(mailbox_size novak)
svoboda=$(mailbox_size svoboda)
pamet=$(mailbox_size pamet-e2e)
if [ "$novak" -eq 0 ] || [ "$svoboda" -eq 0 ] || [ "$pamet" -eq 0 ]; then
    fail "the test mailboxes are empty ($novak, $svoboda, $pamet)"
fi

step "start with the main window"
"$posterak" &
program=$!
main=$(wait_for_window "POP3 Posterak") || exit 1
wait_for_tray_icon >/dev/null || exit 1

step "F6 checks every account and announces the mail"
press_keys "$main" F6
displayed() {
    [ "$(dunstctl count displayed)" -gt 0 ]
}
rig_wait_until displayed || fail "no notification after F6"
screenshot "$shots-notification.png"
# A balloon sent again unchanged must replace the one shown, never pop a second; give it the time to come.
sleep 1
expected=$(notification "Jan Novák" "$novak" "Svoboda – domů" "$svoboda" "Paměť" "$pamet")
# The body's lines may end in CR LF.
shown=$(notifications | tr -d '\r')
if [ "$shown" != "$expected" ]; then
    printf 'expected notification:\n%s\nshown:\n%s\n' "$expected" "$shown" >&2
    fail "the notification after F6 is not the one expected"
fi

step "a left click on the tray icon opens the summary"
click_tray 1
summary=$(wait_for_window "$summary_title") || exit 1
screenshot "$shots-summary.png" "$summary"
kill -0 "$program" 2>/dev/null || fail "posterak ended after opening the summary"

# exit_through_tray WHEN: the tray menu's exit, confirmed; the program must end with status 0.
exit_through_tray() {
    # "Souhrn" lists the messages, so its item below the exit can be chosen.
    question=$(choose_tray_exit posterak 1 "$exit_title") || exit 1
    press_keys "$question" Return
    status=0
    wait_for_exit "$program" || status=$?
    program=
    [ "$status" -eq 0 ] || fail "posterak ended with $status after the $1 confirmed exit"
}

step "exit through the tray's menu"
exit_through_tray first

step "with \"Upozorňovat jen na nové zprávy\" on, F6 tells nothing of the mail told before"
printf '\n[Checking]\nannounceOnlyNew=true\n' >>"$POSTERAK_DATA_DIR/posterak.ini"
told=$(notifications | wc -l)
"$posterak" &
program=$!
main=$(wait_for_window "POP3 Posterak") || exit 1
wait_for_tray_icon >/dev/null || exit 1
press_keys "$main" F6
# Nothing is to come; give the round time to end before looking.
sleep 3
[ "$(notifications | wc -l)" -eq "$told" ] || fail "F6 told old mail again: $(notifications | tail -n1)"

step "a delivered message is told with its count of one"
message=$(printf 'From: =?UTF-8?Q?Ale=C5=A1_Nov=C3=BD?= <ales@example.cz>\r\nTo: pamet@example.cz\r\n')
message+=$(printf 'Subject: Doruceno\r\nDate: Tue, 22 Oct 2024 12:00:00 +0200\r\n\r\nDobry den.\r\n')
printf '%s' "$message" >"$POSTERAK_DOVECOT_MAIL/pamet-e2e/Maildir/new/$(date +%s).e2e$$.rig"
press_keys "$main" F6
more() {
    [ "$(notifications | wc -l)" -gt "$told" ]
}
rig_wait_until more || fail "no notification for the delivered message"
screenshot "$shots-only-new.png"
expected=$(notification "Paměť" 1)
shown=$(notifications | tail -n1 | tr -d '\r')
if [ "$shown" != "$expected" ]; then
    printf 'expected notification:\n%s\nshown:\n%s\n' "$expected" "$shown" >&2
    fail "the notification of the delivered message is not the one expected"
fi
exit_through_tray second
echo "== passed"
