#!/usr/bin/env bash
# Posterak watching a private test POP3 server with sample Czech mail (./run.sh --demo).
#   tests/support/demo.sh BUILD_DIR
# Starts the test Dovecot with two mailboxes, makes a temporary data folder with two accounts checked
# every minute, runs Posterak on it and stops the server when Posterak ends. The accounts reach the server
# over STLS; its throw-away certificate is not one the desktop's authorities vouch for, so the demo pins it
# (posterak-cli trust), as a user would for a private server.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:?usage: $0 BUILD_DIR}")
# The demo's server is the test Dovecot, whose packages are not among those the program itself needs.
source .ci/packages.sh
install_missing dovecot-core dovecot-pop3d openssl
posterak=$build/src/gui/posterak
cli=$build/src/cli/posterak-cli
filler=$build/tests/support/posterak-maildirs
if [ ! -x "$filler" ]; then
    cmake --build "$build" --target posterak-maildirs
fi
for program in "$posterak" "$cli"; do
    if [ ! -x "$program" ]; then
        echo "demo.sh: $program is missing; build first (./run.sh)" >&2
        exit 1
    fi
done

state=$build/demo/dovecot
data=$(mktemp -d /tmp/posterak-demo.XXXXXX)
cleanup() {
    tests/support/dovecot.sh stop "$state"
    rm -rf "$data"
}
trap cleanup EXIT
tests/support/dovecot.sh start "$state" "$filler" demo
# shellcheck disable=SC1091
source "$state/env"

export POSTERAK_DATA_DIR=$data
add_account() {
    printf '%s\n' "$POSTERAK_DOVECOT_PASSWORD" |
        "$cli" accounts add --name "$1" --server "127.0.0.1:$POSTERAK_DOVECOT_POP3_PORT" --user "$2" --interval 1
}
add_account "Jana (práce)" jana
add_account "Petr (doma)" petr
# Both accounts are on the same server and port: one pin serves them both.
"$cli" trust --account "Jana (práce)" --yes

echo "Demo: Posterak watches two test mailboxes on 127.0.0.1:$POSTERAK_DOVECOT_POP3_PORT; data folder $data"
echo "The first check comes after a minute; F6 in the window (or \"Zkontrolovat hned\" in the tray menu) checks at once."
"$posterak"
