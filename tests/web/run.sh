#!/bin/sh
# The web builds' tests (ctest label "web"): the page's build, then the
# native build with the web tests in it, then those tests.
set -eu
cd "$(dirname "$0")/../.."
scripts/install-deps.sh
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DZOQ_WERROR=ON >/dev/null
cmake --build build-web -j "$(nproc)"
[ -d node_modules/puppeteer-core ] || npm ci --ignore-scripts --no-audit --no-fund
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOQ_WERROR=ON -DZOQ_WEB_TESTS=ON
cmake --build build -j "$(nproc)"
ctest --test-dir build -L web --output-on-failure -j "$(nproc)"
