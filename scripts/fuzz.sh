#!/bin/sh
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for a
# while, all at once. Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
# SECONDS per target (default 45). Environment: FUZZ_BUILD (build folder,
# default build-fuzz), FUZZ_OUT (where new inputs and crash files go, default
# FUZZ_BUILD/runs). The committed seed corpora are only read. The machine's
# hot paths are built without coverage hooks: fuzz/coverage_ignore.txt.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-45}
[ $# -gt 0 ] && shift
targets=${*:-"console script sjis picture sheet game png tools check settings options import net workbook gift"}
build=${FUZZ_BUILD:-build-fuzz}
out=${FUZZ_OUT:-$build/runs}
mkdir -p "$out"
out=$(cd "$out" && pwd)
root=$(pwd)

cmake --preset fuzz -B "$build" >/dev/null
list=""
for t in $targets; do list="$list fuzz_$t"; done
# shellcheck disable=SC2086
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target $list

pids=""
for t in $targets; do
  mkdir -p "$out/$t/corpus" "$out/$t/artifacts"
  # A whole picture is 128050 bytes; a question file of 200 records some 8 KiB.
  case $t in
  picture | tools) max_len=140000 ;;
  game | check | import | gift) max_len=16384 ;;
  workbook) max_len=32768 ;;
  png) max_len=65536 ;;
  *) max_len=4096 ;;
  esac
  # The seeds: the target's own, and for zoq-check the tests' question files.
  set -- "$out/$t/corpus"
  [ -d "$root/fuzz/corpus/$t" ] && set -- "$@" "$root/fuzz/corpus/$t"
  [ "$t" = check ] && set -- "$@" "$root/tests/fixtures/malformed" "$root/tests/fixtures/questions"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
    -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="$out/$t/artifacts/" \
    "$@" >"$out/$t/log" 2>&1 &
  pids="$pids $!:$t"
done

failed=0
passed=0
for p in $pids; do
  pid=${p%%:*}
  t=${p#*:}
  if wait "$pid"; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$t/log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/$t/log")
    echo "fuzz_$t: ok, ${execs:-?} runs, ${rate:-?} per second"
    passed=$((passed + 1))
  else
    echo "fuzz_$t: FAILED (log: $out/$t/log)"
    tail -n 40 "$out/$t/log"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
