#!/usr/bin/env bash
# The Linux suite built with the address and undefined-behaviour sanitizers
# into build-sanitized/, and run there, offscreen: a finding ends the test
# program that made it, and so fails the run. Prints how long it all took.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
scripts/install-deps.sh
# Optimised a little and without debug information: the build is what takes
# time here, and a finding's stack still names the functions.
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-sanitized -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS_NONE="-O1" \
  -DCMAKE_CXX_FLAGS="$sanitizers" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build build-sanitized -j "$(nproc)"
built=$(date +%s)
export QT_QPA_PLATFORM=offscreen
# What Qt and the libraries under it allocate once and keep to the end is no
# leak of ours; every other finding stops the program at once.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
# The fast paths are what the sanitizers watch; the runs with them off and
# the scaling test at other factors add time, not other code.
ctest --test-dir build-sanitized --output-on-failure -j "$(nproc)" \
  -E '_full$|tst_scaling_(120|144|240)$' || status=$?
end=$(date +%s)
echo "sanitized build: $((built - start)) s; its suite: $((end - built)) s; in all: $((end - start)) s"
exit $status
