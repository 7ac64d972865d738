#!/bin/sh
# Builds everything and runs every test, in build/ (CMakePresets.json: test).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
# ESLint and Prettier for the JavaScript check (ctest -L format), pinned in
# package.json.
[ -x node_modules/.bin/eslint ] && [ -x node_modules/.bin/prettier ] ||
    npm ci --ignore-scripts --no-audit --no-fund
cmake --preset test
cmake --build --preset test -j "${JOBS:-$(nproc)}"
ctest --preset test -j "${JOBS:-$(nproc)}"
