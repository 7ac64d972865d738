#!/bin/sh
# The web builds' tests (ctest label "web"): the page's build, then the
# native build with the web tests in it (build-webtest), then those tests.
set -eu
cd "$(dirname "$0")/../.."
scripts/install-deps.sh
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)"
[ -d node_modules/puppeteer-core ] || npm ci --ignore-scripts --no-audit --no-fund
cmake --preset webtest
cmake --build --preset webtest -j "$(nproc)"
ctest --preset webtest -j "$(nproc)"
