#!/bin/sh
# Runs the window benchmarks of a build folder (default: build) under their
# own Xvfb and prints their figures.
set -eu
build="${1:-build}"
for b in idle_cpu input_latency startup game_memory; do
    "$build/bench/bench_window_$b"
done
sh "$(dirname "$0")/window_vs_dosbox.sh" "$build"
