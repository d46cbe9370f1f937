#!/usr/bin/env bash
# Runs the benchmark of the Windows build under Wine, for information: the
# databases are generated here with python3 and handed to it, since the Windows
# program cannot start Linux's python3 (those rows read n/a).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh >/dev/null
databases=$(mktemp -d)
WINEPREFIX=$(mktemp -d /tmp/quorvel-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; rm -rf "$databases" "$WINEPREFIX"' EXIT
for size in 1000-1000 10000-1000 100000-1000 10000-10000; do
  python3 ../shared/bench/make_db.py "${size%-*}" "${size#*-}" "$databases/$size.json"
done
xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24 -nolisten tcp" bash -c '
  scripts/wine-prefix.sh "$WINEPREFIX"
  wine build-windows/bench/quorvel_bench.exe --databases "Z:$1" "${@:2}" | tr -d "\r"
  scripts/wine-start-times.sh
' bash "$databases" "$@"
