#!/usr/bin/env bash
# Runs one Windows test program under Wine for CTest: `wine-test-runner.sh TEST.exe [ARGS]`.
# Under Wine a Qt Test program's log does not reach a Unix pipe, so the log is
# written to a file and printed from there; the exit code is the program's own.
set -u
program=$1
shift
log=$(mktemp --suffix=.txt)
trap 'rm -f "$log"' EXIT
wine=$(command -v wine || echo /usr/lib/wine/wine64)
"$wine" "$program" "$@" -o "$(winepath -w "$log" 2>/dev/null || echo "Z:${log//\//\\}"),txt"
status=$?
cat "$log"
exit "$status"
