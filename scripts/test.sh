#!/bin/sh
# Builds everything and runs every test, in build/ (CMakePresets.json: test).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake --preset test
cmake --build --preset test -j "${JOBS:-$(nproc)}"
ctest --preset test -j "${JOBS:-$(nproc)}"
