#!/usr/bin/env bash
# Builds Quorvel and starts it; data.json is kept beside the program in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/quorvel "$@"
