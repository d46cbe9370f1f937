#!/usr/bin/env bash
# Builds Quorvel and runs the benchmark; prints a table of medians. The
# windows are shown offscreen, or with --xvfb on a real X display of their
# own (Xvfb), as a desktop paints them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
if [ "${1:-}" = "--xvfb" ]; then
  shift
  QT_QPA_PLATFORM=xcb exec xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/quorvel_bench "$@"
fi
exec build/bench/quorvel_bench "$@"
