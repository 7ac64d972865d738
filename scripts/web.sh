#!/bin/sh
# Builds the page (build-web/site: a static folder for any web host) and
# serves it gzipped on 127.0.0.1 (scripts/serve.py), printing the address;
# Ctrl-C stops it. --lan: serves the local network too, to try the page on
# a phone. --build-only: no server. PORT sets the port (default 8098).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh web
# The studio's QR code library, pinned in package-lock.json, goes into the site.
[ -d node_modules/qrcode-generator ] || npm ci --ignore-scripts --no-audit --no-fund
cmake --preset web >/dev/null
cmake --build --preset web -j "${JOBS:-$(nproc)}"
[ "${1:-}" = "--build-only" ] && exit 0
exec python3 scripts/serve.py --port "${PORT:-8098}" "$@" build-web/site
