#!/bin/sh
# Makes assets/zoq1.pc, zoq2.pc and zoq.ep from the PNGs beside this script.
#   assets/src/build.sh [BUILD_DIR] [--draw]
# BUILD_DIR holds the built tools (default: build). --draw first draws the
# PNGs (and the menu icon in packaging/icons) afresh with make_art,
# replacing any hand edits.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
tools="$build/tools"
[ -x "$tools/zoq-png2pc" ] || { echo "build.sh: no tools in $tools (build first)" >&2; exit 2; }
if [ "${2:-}" = "--draw" ]; then "$tools/make_art" "$here" "$here/../../packaging/icons"; fi
"$tools/zoq-png2pc" "$here/zoq1.png" "$here/../zoq1.pc"
"$tools/zoq-png2pc" "$here/zoq2.png" "$here/../zoq2.pc"
"$tools/zoq-png2ep" --palette "$here/../zoq2.pc" "$here/sprites.png" "$here/../zoq.ep"
