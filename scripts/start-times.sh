#!/usr/bin/env bash
# Times the program's start on Linux, on a display of its own (Xvfb): from
# the process's start to its main window shown, with a database of FILES
# files (1,000,000 unless given) beside it and with an empty one, against its
# floor, a minimal Qt Widgets window built the same way (bench/startfloor.cpp).
# Seven of each in turn; prints each one's median and the ratios.
#   scripts/start-times.sh [FILES]
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-1000000}
scripts/build.sh >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program keeps data.json beside itself: one copy of it for each database.
for copy in large empty; do
  mkdir "$work/$copy"
  cp build/quorvel "$work/$copy/"
  cp -r build/Qss "$work/$copy/"
done
python3 ../shared/bench/make_db.py "$files" 1000 "$work/large/data.json"
printf '%s' '{"mark_all": [], "file_all": [], "mark": {}, "file": {}}' >"$work/empty/data.json"
cp build/bench/quorvel_start_floor "$work/floor"

xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24 -nolisten tcp" bash -c '
  set -euo pipefail
  work=$1
  . scripts/window-times.sh
  export QT_QPA_PLATFORM=xcb
  ms_until_shown "Quorvel start floor" "$work/floor" >/dev/null # the first client of the display
  large=() empty=() floor=()
  for _ in 1 2 3 4 5 6 7; do
    large+=("$(ms_until_shown "Quorvel Beta" "$work/large/quorvel")")
    empty+=("$(ms_until_shown "Quorvel Beta" "$work/empty/quorvel")")
    floor+=("$(ms_until_shown "Quorvel start floor" "$work/floor")")
  done
  l=$(median "${large[@]}")
  e=$(median "${empty[@]}")
  f=$(median "${floor[@]}")
  echo "Start to main window shown on Xvfb, median of 7 in turn (ms):"
  printf "  %-30s %6s   (%s)\n" "quorvel, $2 files" "$l" "${large[*]}" \
    "quorvel, an empty database" "$e" "${empty[*]}" \
    "a minimal Qt Widgets window" "$f" "${floor[*]}"
  awk -v l="$l" -v e="$e" -v f="$f" -v n="$2" \
    "BEGIN { printf \"  %s files / floor %.2f (goal <= 1.5), empty / floor %.2f\n\", n, l / f, e / f }"
' bash "$work" "$files"
