#!/bin/sh
# The release as a distribution builds it: scripts/release.sh's tarball
# (the working tree as committed, with what is staged and changed), unpacked
# in two folders of different names and depths, packaging/debian as its
# debian/, built by dpkg-buildpackage -b with SOURCE_DATE_EPOCH from the
# changelog (dpkg's own). The two builds give the same .deb files byte for
# byte; the build prints no compiler warning; lintian (pedantic) finds no
# error or warning; the autopkgtest runs against the unpacked package.
#   debian_test.sh SOURCE_DIR
set -eu
source=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zoq-debian.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
ref=$(git -C "$source" stash create)
tarball=$("$source/scripts/release.sh" "${ref:-HEAD}" "$tmp/release")
(cd "$tmp/release" && sha256sum -c --quiet "$(basename "$tarball").sha256") || fail "checksum"
name=$(basename "$tarball" .tar.gz)

build() {
    mkdir -p "$1"
    tar -xzf "$tarball" -C "$1"
    cp -R "$1/$name/packaging/debian" "$1/$name/debian"
    (cd "$1/$name" && DEB_BUILD_OPTIONS=parallel=4 dpkg-buildpackage -b -us -uc) \
        >"$1/build.log" 2>&1 || fail "dpkg-buildpackage in $1: $(tail -n 30 "$1/build.log")"
    ! grep -n 'warning:' "$1/build.log" || fail "the build in $1 warns"
}
build "$tmp/a"
build "$tmp/second/folder"
# Each file of the first build is the second's.
debs=$(cd "$tmp/a" && ls ./*.deb)
[ -n "$debs" ] || fail "no .deb"
for deb in $debs; do
    cmp "$tmp/a/$deb" "$tmp/second/folder/$deb" || fail "$deb differs between the two builds"
done

if command -v lintian >/dev/null; then
    (cd "$tmp/a" && lintian -I --pedantic --fail-on error,warning ./*.deb) >"$tmp/lintian.log" 2>&1 ||
        fail "lintian: $(cat "$tmp/lintian.log")"
    cat "$tmp/lintian.log"
fi

root=$tmp/root
dpkg-deb -x "$tmp/a/$(cd "$tmp/a" && ls zoq_*.deb)" "$root"
strings "$root/usr/games/zoq" | grep -F "$tmp" && fail "a build path is in /usr/games/zoq"
# Without ../share/zoq beside it, the prefix it was built for, not /usr/local.
strings "$root/usr/games/zoq" | grep -q /usr/share/zoq || fail "zoq falls back to no /usr/share/zoq"
! strings "$root/usr/games/zoq" | grep /usr/local || fail "zoq names /usr/local"
mkdir "$tmp/run"
(PATH="$root/usr/games:$root/usr/bin:$PATH" AUTOPKGTEST_TMP="$tmp/run" \
    sh "$tmp/a/$name/debian/tests/headless") >"$tmp/autopkgtest.log" 2>&1 ||
    fail "autopkgtest: $(cat "$tmp/autopkgtest.log")"
echo "debian: ok ($debs)"
