#!/bin/sh
# The end-to-end programs against the native zoq and against the WebAssembly
# headless host under Node; then every trace, snapshot text, script output
# and snapshot's pixels of the two must be the same. (The Node build writes
# its PNGs without compression, so they are compared by their pixels.)
set -eu
dir=$1
here=$(dirname "$0")
# The window host is in neither: a run without --headless asks for it. Node
# opens a FIFO blocking and ends on a signal without the program's handler,
# so the cases with FIFOs and signals are the native build's alone; so are
# pipes (Node's file system writes at a position, which a pipe refuses) and
# running out of memory (Node's own heap does not fit a data limit), and
# network games (Emscripten's sockets are no TCP under Node).
e2e_filter='--gtest_filter=-Usage.WindowHost*:Outputs.EndedBySignal*:Outputs.OutOfMemory*:Outputs.AClosedPipe*:Sound.AWavToAPipe*:NetGame.*'
malformed_filter='--gtest_filter=-*NoRegularFile:Malformed.DataFilesInTheCurrentDirectory'
rm -rf "$dir/work" "$dir/native" "$dir/node"
status=0
for side in native node; do
    "$dir/web_e2e_$side" "$e2e_filter" >"$dir/e2e-$side.log" 2>&1 || status=1
    "$dir/web_malformed_$side" "$malformed_filter" >"$dir/malformed-$side.log" 2>&1 || status=1
    [ $status -eq 0 ] || { echo "the $side end-to-end runs failed: see $dir/*-$side.log"; exit 1; }
    mv "$dir/work" "$dir/$side"
done
diff -r --no-dereference -x '*.png' "$dir/native" "$dir/node"
node "$here/same_pixels.js" "$dir/native" "$dir/node"
