#!/usr/bin/env bash
# Builds Quorvel and runs the benchmark (offscreen); prints a table of medians.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
build/bench/quorvel_bench "$@"
