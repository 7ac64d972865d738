#!/bin/sh
# Writes the golden runs' expected outputs (tests/golden/expected) anew from
# the build, for a change that is meant to alter what the program shows or
# traces, and shows what changed: review that diff before committing it.
#   scripts/refresh-golden.sh [BUILD_DIR]     (default: build, the test preset's)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || cmake --preset test -B "$build"
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target zoq frame_pixels
build=$(cd "$build" && pwd)
rm -rf tests/golden/expected
for name in $(grep -v '^#' tests/golden/runs.tsv | cut -f1); do
    sh tests/golden/golden.sh --write "$build/src/zoq" "$build/tests/golden/frame_pixels" \
        "$(pwd)" "$build/tests/golden/work" "$name"
done
# Marked to be added, so that new rows show in the diff too.
git add --intent-to-add tests/golden/expected
if git diff --quiet -- tests/golden/expected; then
    echo "refresh-golden.sh: the expected outputs stand as they were"
else
    git diff --stat -- tests/golden/expected
    git diff -- tests/golden/expected
fi
