#!/usr/bin/env bash
# How CTest runs a Windows test program (CMAKE_CROSSCOMPILING_EMULATOR of the Windows build): under Wine, with
# QTest's log written to a file and printed afterwards. A Windows program started from Linux has no console, and
# QTest then sends its log to the debugger instead of standard output.
set -uo pipefail
program=$1
shift
log=$(mktemp "${TMPDIR:-/tmp}/posterak-test.XXXXXX")
wine "$program" "$@" -o "Z:${log//\//\\},txt"
status=$?
# Now and then, with two programs starting at once, Wine fails to start one: it wrote no log at all. That is not a
# test's result; it gets one more start.
if [ "$status" -ne 0 ] && [ ! -s "$log" ]; then
    echo "wine-test.sh: $program did not start (status $status); starting it again" >&2
    wine "$program" "$@" -o "Z:${log//\//\\},txt"
    status=$?
fi
cat "$log"
rm -f "$log"
exit "$status"
