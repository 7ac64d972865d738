#!/bin/sh
# Every committed JavaScript file of the page, the studio, their tests and
# the scripts as Prettier leaves it with the committed .prettierrc.json,
# and clean by ESLint with the committed eslint.config.js (both pinned in
# package.json: npm ci --ignore-scripts puts them in node_modules).
#   js.sh SOURCE_DIR
# Exits 77 (skipped) without them, without node, or outside a git checkout.
set -eu
cd "$1"
bin=node_modules/.bin
if ! command -v node >/dev/null 2>&1 || [ ! -x $bin/eslint ] || [ ! -x $bin/prettier ]; then
    echo "format: skipped: no node_modules/.bin/eslint and prettier here (npm ci --ignore-scripts puts them there)"
    exit 77
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "format: skipped: $1 is not a git checkout, and the committed files are what is checked"
    exit 77
fi
files=$(git ls-files -- 'web/*.js' 'tests/web/*.js' 'scripts/*.js' eslint.config.js)
# shellcheck disable=SC2086
$bin/prettier --check $files
# shellcheck disable=SC2086
$bin/eslint --max-warnings 0 $files
