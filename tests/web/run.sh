#!/bin/sh
# The web builds' tests (ctest label "web"): the page's build, then the
# native build with the web tests in it (build-webtest), then those tests.
set -eu
cd "$(dirname "$0")/../.."
scripts/install-deps.sh
# The site vendors a library of the lock file: npm's packages first.
[ -d node_modules/puppeteer-core ] && [ -d node_modules/qrcode-generator ] && [ -d node_modules/jsqr ] ||
    npm ci --ignore-scripts --no-audit --no-fund
cmake --preset web >/dev/null
cmake --build --preset web -j "${JOBS:-$(nproc)}"
cmake --preset webtest
cmake --build --preset webtest -j "${JOBS:-$(nproc)}"
ctest --preset webtest -j "${JOBS:-$(nproc)}"
