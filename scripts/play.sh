#!/bin/sh
# Builds the game and starts it on the bundled sample questions.
set -eu
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" play
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$(nproc)" --target zoq
exec "$top/build/src/zoq" "$@" "$top/assets/sample-ja.txt"
