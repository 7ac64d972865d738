#!/bin/sh
# Installs, from Debian's packages, what this machine lacks for one set:
#   scripts/install-deps.sh play   building and playing (the window host)
#   scripts/install-deps.sh web    building the page (scripts/web.sh)
#   scripts/install-deps.sh test   all that, and what the tests, the sanitizer
#                                  and fuzz runs and the .deb and its checks need
# (the default). Safe to run again.
set -eu
play="build-essential cmake pkg-config libsdl2-dev libpng-dev unifont gettext"
web="cmake unifont gettext emscripten python3"
case ${1:-test} in
play) packages=$play ;;
web) packages=$web ;;
test)
    packages="$play googletest libgtest-dev clang libclang-rt-14-dev clang-format-14 xvfb xdotool xauth
file groff-base appstream desktop-file-utils xdg-user-dirs lintian debhelper dpkg-dev fakeroot autopkgtest openbox iproute2 $web chromium"
    ;;
*)
    echo "usage: scripts/install-deps.sh [play|web|test]" >&2
    exit 2
    ;;
esac
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        missing="$missing $p"
done
# The page's tests drive Chromium from npm's puppeteer-core, and the page
# vendors its QR code library from npm's lock file; some Node packages
# bring their own npm.
[ "${1:-test}" != play ] && ! command -v npm >/dev/null 2>&1 && missing="$missing npm"
[ -z "$missing" ] && exit 0
echo "installing:$missing" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
