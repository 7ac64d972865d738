#!/bin/sh
# Installs, from Debian's packages, whatever the build, the tests and the
# window host need and this machine lacks. Safe to run again.
set -eu
packages="build-essential cmake pkg-config libsdl2-dev libpng-dev unifont gettext
googletest libgtest-dev clang libclang-rt-14-dev xvfb xdotool xauth"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
