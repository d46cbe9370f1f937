#!/usr/bin/env bash
# Runs a test program on a virtual X display whose desktop asks for DPI, the
# way the desktops ask (Xft.dpi): `x11-at-dpi.sh DPI PROGRAM [ARGS]`. The
# program learns the scale it should get in QUORVEL_EXPECTED_SCALE. Factors
# of 2.5 and more are for 4K screens; the others run on 1920×1080.
set -euo pipefail
dpi=$1
shift
size=1920x1080
((dpi >= 240)) && size=3840x2160
QUORVEL_EXPECTED_SCALE=$(awk -v dpi="$dpi" 'BEGIN { print dpi / 96 }')
export QUORVEL_EXPECTED_SCALE QT_QPA_PLATFORM=xcb
# -noreset: the server keeps the resources after xrdb, its only client, leaves.
exec xvfb-run --auto-servernum --server-args="-screen 0 ${size}x24 -noreset -nolisten tcp" \
  bash -c 'echo "Xft.dpi: $0" | xrdb -nocpp -merge && exec "$@"' "$dpi" "$@"
