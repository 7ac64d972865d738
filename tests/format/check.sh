#!/bin/sh
# Every committed C++ file as clang-format-14 leaves it with the committed
# .clang-format (what CONTRIBUTING asks of each file touched).
#   check.sh SOURCE_DIR
# Exits 77 (skipped) without clang-format-14 or outside a git checkout.
set -eu
cd "$1"
if ! command -v clang-format-14 >/dev/null 2>&1; then
    echo "format: skipped: no clang-format-14 here (scripts/install-deps.sh test installs it)"
    exit 77
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "format: skipped: $1 is not a git checkout, and the committed files are what is checked"
    exit 77
fi
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run -Werror
