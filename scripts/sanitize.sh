#!/bin/sh
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (leaks included): configure (CMakePresets.json's "sanitize"), build, ctest.
# Environment: ASAN_BUILD (build folder, default build-asan). Extra
# arguments go to ctest.
# The Xvfb window tests (Window.*) are left out: they pace the machine to the
# wall clock and wait for the window in real time, which ASan's slowdown
# turns into timeouts; their host code runs here through the unit tests.
set -eu
cd "$(dirname "$0")/.."
build=${ASAN_BUILD:-build-asan}
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cmake --preset sanitize -B "$build"
cmake --build "$build" -j "${JOBS:-$(nproc)}"
ctest --preset sanitize --test-dir "$build" -j "${JOBS:-$(nproc)}" "$@"
