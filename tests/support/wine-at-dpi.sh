#!/usr/bin/env bash
# Runs a Windows test program under Wine with the prefix's display scaling at
# DPI (LogPixels, as Settings → Display sets it), on the windows platform
# rather than offscreen: `wine-at-dpi.sh DPI PROGRAM [ARGS]`. The prefix's DPI
# is put back afterwards. The program learns the scale it should get in
# QUORVEL_EXPECTED_SCALE.
set -euo pipefail
dpi=$1
shift
here=$(dirname "$0")
key='HKCU\Control Panel\Desktop'
wine=$(command -v wine || echo /usr/lib/wine/wine64)
restore() { "$wine" reg delete "$key" /v LogPixels /f >/dev/null 2>&1 || true; }
trap restore EXIT
"$wine" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
QUORVEL_EXPECTED_SCALE=$(awk -v dpi="$dpi" 'BEGIN { print dpi / 96 }')
export QUORVEL_EXPECTED_SCALE QT_QPA_PLATFORM=windows
"$here/../../scripts/wine-test-runner.sh" "$@"
