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

# Milliseconds from the start of PROGRAM to a shown window named TITLE.
time_start() {
  local start end pid
  start=$(date +%s%N)
  wine "$1" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; do sleep 0.01; done
  end=$(date +%s%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 0.5
  echo $(((end - start) / 1000000))
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

time_start notepad.exe 'Notepad|记事本' >/dev/null # the prefix's first start
ours=() floor=() notepad=()
for _ in 1 2 3 4 5; do
  ours+=("$(time_start "$folder/Quorvel/quorvel.exe" 'Quorvel Beta')")
  floor+=("$(time_start "$folder/floor.exe" 'Quorvel start floor')")
  notepad+=("$(time_start notepad.exe 'Notepad|记事本')")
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
