#!/bin/sh
# Builds the page (build-web/site: a static folder for any web host) and
# serves it on 127.0.0.1, printing the address. --build-only: no server.
# PORT sets the port (default 8098).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh web
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)"
[ "${1:-}" = "--build-only" ] && exit 0
port=${PORT:-8098}
echo "zoq: http://127.0.0.1:$port/"
cd build-web/site
exec python3 -m http.server --bind 127.0.0.1 "$port"
