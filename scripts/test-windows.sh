#!/usr/bin/env bash
# Cross-builds Quorvel for Windows (when needed) and runs the Windows test
# suite under Wine, offscreen, in a throw-away Wine prefix on a virtual X
# display (Wine needs one even for offscreen programs), then the installer's test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh

WINEPREFIX=$(mktemp -d /tmp/quorvel-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" QT_QPA_PLATFORM=offscreen
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24 -nolisten tcp" bash -c '
  set -e
  scripts/wine-prefix.sh "$WINEPREFIX"
  # Wine is not always deterministic: a test that fails is run once more, and
  # its first failure still shows in the log. Two at a time: much of a Wine
  # test is waiting.
  ctest --test-dir build-windows --output-on-failure --repeat until-pass:2 -j2 "$@"
  scripts/test-installer.sh # in a Wine prefix of its own
' bash "$@"
