#!/bin/sh
# The .deb as Debian 12 gets it: built with CPack, its dependencies all
# Debian packages present here, unpacked into a scratch root, and the
# unpacked zoq run headless on an unpacked sample. Its menu entry, metadata
# and manual pages are checked with the tools Debian has for them, and each
# option zoq --help lists is in its manual page.
#   deb_test.sh BUILD_DIR
set -eu
build=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zoq-deb.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$tmp/cpack.log")"
deb=$(ls "$tmp"/out/*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = zoq ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section"

# Every dependency (the first of alternatives) is a package installed here.
dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/ //g' | while read -r dep; do
    [ -n "$dep" ] || continue
    dpkg-query -W -f='${Status}' "$dep" 2>/dev/null | grep -q "install ok installed" ||
        fail "dependency $dep is not an installed Debian package"
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$tmp/contents"
for f in /usr/bin/zoq /usr/bin/zoq-check /usr/bin/png2pc /usr/bin/pc2png /usr/bin/png2ep \
    /usr/bin/ep2png /usr/share/zoq/zoq.ep /usr/share/zoq/zoq1.pc /usr/share/zoq/zoq2.pc \
    /usr/share/zoq/sample-ja.txt /usr/share/zoq/sample-mini.txt /usr/share/man/man6/zoq.6 \
    /usr/share/man/man1/zoq-check.1 /usr/share/man/man1/png2pc.1 /usr/share/man/man1/pc2png.1 \
    /usr/share/man/man1/png2ep.1 /usr/share/man/man1/ep2png.1 \
    /usr/share/applications/io.github.zoq.zoq.desktop \
    /usr/share/metainfo/io.github.zoq.zoq.metainfo.xml /usr/share/doc/zoq/LICENSE; do
    grep -qx "$f" "$tmp/contents" || fail "$f is not in the package"
done
for f in /usr/share/icons/hicolor/scalable/apps/zoq.svg /usr/share/icons/hicolor/32x32/apps/zoq.png \
    /usr/share/icons/hicolor/256x256/apps/zoq.png; do
    grep -qx "$f" "$tmp/contents" || fail "$f is not in the package"
done
# Build steps and sources stay behind.
! grep -E 'make_art|/src/|\.png\.in|\.desktop\.in' "$tmp/contents" | grep -v /icons/ ||
    fail "a build step or source is in the package"

dpkg -x "$deb" "$tmp/root"
root=$tmp/root
mkdir "$tmp/cwd"
printf 'until Ｅnd Programe\nsettle\nsnap menu\npress ESC\nwait 3000\n' >"$tmp/script"
status=0
(cd "$tmp/cwd" && "$root/usr/bin/zoq" --headless --script "$tmp/script" --snapshots "$tmp/snaps" \
    --start-time 1000000 "$root/usr/share/zoq/sample-mini.txt") >"$tmp/out.txt" 2>"$tmp/err" ||
    status=$?
[ "$status" = 0 ] || fail "the unpacked zoq ended with $status: $(cat "$tmp/err")"
[ ! -s "$tmp/err" ] || fail "the unpacked zoq said: $(cat "$tmp/err")"
grep -q "Ｅnd Programe" "$tmp/snaps/menu.txt" || fail "no menu"
"$root/usr/bin/zoq-check" "$root/usr/share/zoq/sample-ja.txt" >/dev/null ||
    fail "zoq-check finds errors in the bundled questions"

entry=$root/usr/share/applications/io.github.zoq.zoq.desktop
grep -qx 'Exec=/usr/bin/zoq /usr/share/zoq/sample-ja.txt' "$entry" || fail "menu entry: $(grep Exec "$entry")"
if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.zoq.zoq.metainfo.xml" \
        >"$tmp/as.log" 2>&1 || fail "appstreamcli: $(cat "$tmp/as.log")"
fi

for page in "$root"/usr/share/man/man*/*; do
    warnings=$(groff -man -ww -z "$page" 2>&1) && [ -z "$warnings" ] || fail "$page: $warnings"
done
# Every installed program has its page, and the page names every option
# its --help names.
"$root/usr/bin/zoq" --help | grep -q -- --volume || fail "zoq --help names no options"
for bin in "$root"/usr/bin/*; do
    name=$(basename "$bin")
    page=$(ls "$root/usr/share/man/man1/$name.1" "$root/usr/share/man/man6/$name.6" 2>/dev/null | head -n 1)
    [ -n "$page" ] || fail "$name has no manual page"
    groff -man -Tutf8 "$page" 2>/dev/null | sed 's/.\x08//g' >"$tmp/page.txt"
    "$bin" --help | grep -o -- '--[a-z][a-z-]*' | sort -u >"$tmp/options"
    while read -r option; do
        grep -q -- "$option" "$tmp/page.txt" || fail "$(basename "$page") does not describe $option"
    done <"$tmp/options"
done
echo "deb: ok ($(basename "$deb"))"
