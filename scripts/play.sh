#!/bin/sh
# Builds the game and its tools (build-play/tools) and starts the game on
# the bundled sample questions.
set -eu
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" play
(cd "$top" && cmake --preset play >/dev/null && cmake --build --preset play -j "${JOBS:-$(nproc)}")
exec "$top/build-play/src/zoq" "$@" "$top/assets/sample-ja.txt"
