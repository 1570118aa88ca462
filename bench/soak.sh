#!/usr/bin/env bash
# The long run: the real program, started hidden ("noshow") in the tray of a private desktop
# (tests/support/desktop-rig.sh: Xvfb, a tray host, a notification service on a D-Bus session of its own),
# checks 20 accounts of a private Dovecot (ten mailboxes with mail, ten empty) round after round: scheduled
# rounds on a shortened minute, and every few rounds "Zkontrolovat hned" chosen from the tray's menu. It
# reports the program's resident size (VmRSS) after a warm-up, along the way and at the end.
#
#   bench/soak.sh [BUILD_DIR] [--rounds N] [--warmup N] [--check-now-every N] [--minute MS] [--wrap 'TOOL ARGS']
#
#   --rounds N            rounds to run, scheduled and check-now together (default 500)
#   --warmup N            rounds before the first measurement (default 50)
#   --check-now-every N   choose "Zkontrolovat hned" once every N rounds (default 5)
#   --minute MS           Timer1's interval in place of the minute (POSTERAK_TIMER1_MS; default 250)
#   --wrap 'TOOL ARGS'    run the program under a tool, e.g. --wrap 'heaptrack -o /tmp/soak' or
#                         --wrap 'valgrind --tool=massif --massif-out-file=/tmp/soak.massif'
#
# Accounts 1-10 use the pop3s:// form (TLS from the first byte), 11-20 the host:port form (upgraded with
# STLS). The program checks certificates against the system's store, so the desktop runs in a mount namespace
# of its own whose /etc/ssl/certs holds only the server's throw-away authority; where no such namespace can be
# made (unshare refused), every account uses the plain pop3:// form instead, and the run says so.
# Exit status 0 when the growth after the warm-up stayed under 2 MB, 1 when it did not, 2 when the run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    build=$1
    shift
fi
rounds=500 warmup=50 every=5 minute=250 wrap=
while [ $# -gt 0 ]; do
    case "$1" in
    --rounds) rounds=$2 ;;
    --warmup) warmup=$2 ;;
    --check-now-every) every=$2 ;;
    --minute) minute=$2 ;;
    --wrap) wrap=$2 ;;
    *)
        sed -n '8,16s/^# \{0,1\}//p' "$0" >&2
        exit 2
        ;;
    esac
    shift 2
done

if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
case "$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")" in
Release | RelWithDebInfo) ;;
*) echo "bench/soak.sh: $build is not an optimised build; its figures would mislead" >&2 ;;
esac
cmake --build "$build" --target posterak posterak-cli posterak-maildirs posterak-tray-owner

state=$(realpath "$build")/bench/soak-dovecot
scratch=$(mktemp -d /tmp/posterak-soak.XXXXXX)
chmod 0700 "$scratch"
cleanup() {
    [ -z "${logs:-}" ] || cp "${POSTERAK_DOVECOT_ROOT:-}/dovecot.log" "$logs/" 2>/dev/null || true
    tests/support/dovecot.sh stop "$state"
    rm -rf "$scratch"
}
trap cleanup EXIT
tests/support/dovecot.sh start "$state" "$build/tests/support/posterak-maildirs" soak
# shellcheck disable=SC1091
source "$state/env"

mkdir -m 0700 "$scratch/data" "$scratch/runtime" "$scratch/config" "$scratch/certs"
export POSTERAK_DATA_DIR=$scratch/data XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config
cp "$POSTERAK_DOVECOT_CA" "$scratch/certs/"
openssl rehash "$scratch/certs"
namespace=(unshare --mount --propagation private)
[ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-root-user --mount --propagation private)
if "${namespace[@]}" mount --bind "$scratch/certs" /etc/ssl/certs 2>/dev/null; then
    tls=1
else
    echo "bench/soak.sh: no mount namespace for the test authority; all accounts are plain pop3://" >&2
    tls=0 namespace=()
fi

n=0
for user in ${POSTERAK_DOVECOT_USERS//,/ }; do
    n=$((n + 1))
    if [ "$tls" -eq 0 ]; then
        server=pop3://127.0.0.1:$POSTERAK_DOVECOT_POP3_PORT
    elif [ "$n" -le 10 ]; then
        server=pop3s://127.0.0.1:$POSTERAK_DOVECOT_POP3S_PORT
    else
        server=127.0.0.1:$POSTERAK_DOVECOT_POP3_PORT
    fi
    printf '%s\n' "$POSTERAK_DOVECOT_PASSWORD" |
        "$build/src/cli/posterak-cli" accounts add --name "Účet $n" --server "$server" --user "$user" \
            --interval 1 >/dev/null
done

export RIG_TRAY_OWNER=$build/tests/support/posterak-tray-owner
# The logs of the desktop, the program and the server stay after the run.
logs=$(realpath "$build")/bench/soak-logs
rm -rf "$logs"
mkdir -p "$logs"
export RIG_LOG_DIR=$logs
bind_certs=()
# shellcheck disable=SC2016 # "$0" and "$@" are the inner shell's
[ "$tls" -eq 0 ] || bind_certs=(sh -c 'mount --bind "$0" /etc/ssl/certs && exec "$@"' "$scratch/certs")
"${namespace[@]}" "${bind_certs[@]}" tests/support/desktop-rig.sh bench/soak-run.sh "$build/src/gui/posterak" "$POSTERAK_DOVECOT_ROOT/dovecot.log" \
    "$rounds" "$warmup" "$every" "$minute" "$wrap"
