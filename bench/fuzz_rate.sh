#!/bin/sh
# Runs per second of a libFuzzer target per worker, at the load CI gives it:
# WORKERS workers (default 2) pinned to as many cores (CI has two), each from
# the committed seeds for RUNS runs. Several builds of the target are run in
# turn, round after round, so they are compared under the same load:
#   bench/fuzz_rate.sh [-r ROUNDS] [-n RUNS] [-c CORES] FUZZ_BINARY...
# e.g. bench/fuzz_rate.sh build-fuzz/fuzz/fuzz_game ../other/build-fuzz/fuzz/fuzz_game
set -eu
here=$(pwd)
cd "$(dirname "$0")/.."
rounds=3 runs=2000 cores=0,1
while getopts r:n:c: o; do
  case $o in
  r) rounds=$OPTARG ;;
  n) runs=$OPTARG ;;
  c) cores=$OPTARG ;;
  *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "usage: $0 [-r ROUNDS] [-n RUNS] [-c CORES] FUZZ_BINARY..." >&2; exit 2; }
# The binaries as named from where the script was started.
for bin in "$@"; do
  case $bin in
  /*) set -- "$@" "$bin" ;;
  *) set -- "$@" "$here/$bin" ;;
  esac
  shift
done
workers=$(echo "$cores" | tr ',' '\n' | wc -l)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zoq-fuzz-rate.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
seeds=$(pwd)/fuzz/corpus
round=1
while [ "$round" -le "$rounds" ]; do
  b=0
  for bin in "$@"; do
    b=$((b + 1))
    target=$(basename "$bin" | sed 's/^fuzz_//; s/\..*//') # fuzz_game.old: game
    pids=""
    w=1
    while [ "$w" -le "$workers" ]; do
      dir=$tmp/$b.$round.$w
      mkdir -p "$dir/corpus"
      [ -d "$seeds/$target" ] && cp "$seeds/$target"/* "$dir/corpus/"
      # libFuzzer's own rate is in whole seconds, time(1)'s in hundredths:
      # the elapsed time in nanoseconds.
      (
        start=$(date +%s%N)
        status=0
        taskset -c "$cores" "$bin" -runs="$runs" -seed="$w" -max_len=16384 "$dir/corpus" \
          >"$dir/log" 2>&1 || status=$?
        echo $(($(date +%s%N) - start)) >"$dir/time"
        exit "$status"
      ) &
      pids="$pids $!"
      w=$((w + 1))
    done
    for p in $pids; do wait "$p"; done
    for t in "$tmp/$b.$round".*/time; do
      awk -v n="$runs" '{ printf "%.0f\n", n * 1e9 / $1 }' "$t" >>"$tmp/rates.$b"
    done
  done
  round=$((round + 1))
done
b=0
for bin in "$@"; do
  b=$((b + 1))
  sort -n "$tmp/rates.$b" | awk -v bin="$bin" -v w="$workers" -v n="$runs" '
    { r[NR] = $1 }
    END { printf "%s: %d workers on %d cores, %d runs each: per worker min %d median %d max %d runs/s\n",
                 bin, w, w, n, r[1], r[int((NR + 1) / 2)], r[NR] }'
done
