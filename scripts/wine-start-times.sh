#!/usr/bin/env bash
# Times the start of quorvel.exe under Wine against its floor, a minimal Qt
# Widgets window built the same way (bench/startfloor.cpp), and against
# notepad.exe in the same prefix: from the process's start to its window shown
# on the display, five of each in turn, with one Wine server kept running for
# all. Prints each one's median and the ratios. Runs on the display and in the prefix that
# its caller (scripts/bench-windows.sh) set up; needs xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v xdotool >/dev/null || { echo "xdotool is needed" >&2; exit 1; }
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp -r build-windows/package/Quorvel "$folder/"
# Stripped, as the program is shipped.
x86_64-w64-mingw32-strip -o "$folder/floor.exe" build-windows/bench/quorvel_start_floor.exe
wineserver -p

. scripts/window-times.sh

ms_until_shown 'Notepad|记事本' wine notepad.exe >/dev/null # the prefix's first start
ours=() floor=() notepad=()
for _ in 1 2 3 4 5; do
  ours+=("$(ms_until_shown 'Quorvel Beta' wine "$folder/Quorvel/quorvel.exe")")
  floor+=("$(ms_until_shown 'Quorvel start floor' wine "$folder/floor.exe")")
  notepad+=("$(ms_until_shown 'Notepad|记事本' wine notepad.exe)")
done
q=$(median "${ours[@]}")
f=$(median "${floor[@]}")
n=$(median "${notepad[@]}")
echo
echo "Start to window shown under Wine, median of 5 in turn (ms):"
echo "  quorvel.exe                 $q   (${ours[*]})"
echo "  a minimal Qt Widgets window $f   (${floor[*]})"
echo "  notepad.exe                 $n   (${notepad[*]})"
awk -v q="$q" -v f="$f" -v n="$n" \
  'BEGIN { printf "  quorvel / floor %.2f, quorvel / notepad %.2f\n", q / f, q / n }'
wineserver -k 2>/dev/null || true
