#!/usr/bin/env bash
# Makes a Wine prefix for running the Windows build here: `wine-prefix.sh DIR`.
# Wine finds the host's fonts through fontconfig: the style sheet's first
# choice, Noto Sans CJK SC, is installed for it by windows-toolchain.sh.
set -euo pipefail
export WINEPREFIX=$1 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init >/dev/null 2>&1 # about 20 s
wineserver --wait
