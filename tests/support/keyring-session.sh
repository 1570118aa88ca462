#!/usr/bin/env bash
# Runs a command beside a private Secret Service: a D-Bus session bus of its own and a gnome-keyring-daemon
# whose keyrings live in a fresh folder, its login keyring unlocked with the test password
# POSTERAK_KEYRING_PASSWORD. The command can lock it (the Secret Service's Lock) and restart it unlocked
# (`gnome-keyring-daemon --replace --unlock`, the password on standard input) itself.
#
#   keyring-session.sh COMMAND ARGUMENT...
set -euo pipefail

if [ -z "${POSTERAK_IN_KEYRING_SESSION:-}" ]; then
    exec env POSTERAK_IN_KEYRING_SESSION=1 dbus-run-session -- "$0" "$@"
fi
home=$(mktemp -d /tmp/posterak-keyring.XXXXXX)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config
mkdir -p "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
export POSTERAK_KEYRING_PASSWORD=posterak-test
eval "$(printf '%s' "$POSTERAK_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets)"
# The daemon ends with its bus, when dbus-run-session returns.
set +e
"$@"
exit $?
