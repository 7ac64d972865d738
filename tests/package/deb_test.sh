#!/bin/sh
# The .deb as Debian 12 gets it: built with CPack, its dependencies all
# Debian packages present here, lintian with no error or warning, installed
# with dpkg into a scratch root, the installed zoq run headless on a sample,
# each of the menu entry's Exec lines run as they stand (headless), and
# removed with nothing left. Its menu entry, metadata and manual pages are
# checked with the tools Debian has for them, and each option zoq --help
# lists is in its manual page.
#   deb_test.sh BUILD_DIR
set -eu
# A group-writable umask, git archive's own: the package's modes are its own.
umask 0002
build=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zoq-deb.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The maintainer is whoever builds the package; this test's is no one's.
[ -n "${DEBEMAIL:-}" ] || export DEBFULLNAME="zoq test build" DEBEMAIL=test-build@example.org
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$tmp/cpack.log")"
deb=$(ls "$tmp"/out/*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = zoq ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = misc ] || fail "section"

# Every dependency (the first of alternatives) is a package installed here.
dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/ //g' | while read -r dep; do
    [ -n "$dep" ] || continue
    dpkg-query -W -f='${Status}' "$dep" 2>/dev/null | grep -q "install ok installed" ||
        fail "dependency $dep is not an installed Debian package"
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$tmp/contents"
for f in /usr/games/zoq /usr/bin/zoq-check /usr/bin/zoq-png2pc /usr/bin/zoq-pc2png /usr/bin/zoq-png2ep \
    /usr/bin/zoq-ep2png /usr/share/zoq/zoq.ep /usr/share/zoq/zoq1.pc /usr/share/zoq/zoq2.pc \
    /usr/share/zoq/sample-ja.txt /usr/share/zoq/sample-mini.txt /usr/share/zoq/unifont-pc98.zqf \
    /usr/share/man/man6/zoq.6.gz /usr/share/man/man1/zoq-check.1.gz /usr/share/man/man1/zoq-png2pc.1.gz \
    /usr/share/man/man1/zoq-pc2png.1.gz /usr/share/man/man1/zoq-png2ep.1.gz /usr/share/man/man1/zoq-ep2png.1.gz \
    /usr/share/doc/zoq/copyright /usr/share/doc/zoq/changelog.gz \
    /usr/share/applications/io.github.zoq.zoq.desktop /usr/share/mime/packages/io.github.zoq.zoq.xml \
    /usr/share/metainfo/io.github.zoq.zoq.metainfo.xml \
    /usr/bin/zoq-import /usr/share/man/man1/zoq-import.1.gz \
    /usr/share/man/man5/zoq-questions.5.gz /usr/share/doc/zoq/questions.md /usr/share/doc/zoq/art.md \
    /usr/share/man/ja/man6/zoq.6.gz /usr/share/man/ja/man1/zoq-check.1.gz \
    /usr/share/man/ja/man1/zoq-png2pc.1.gz /usr/share/man/ja/man1/zoq-ep2png.1.gz \
    /usr/share/man/ja/man5/zoq-questions.5.gz /usr/share/doc/zoq/ja/questions.md; do
    grep -qx "$f" "$tmp/contents" || fail "$f is not in the package"
done
for f in /usr/share/icons/hicolor/scalable/apps/zoq.svg /usr/share/icons/hicolor/32x32/apps/zoq.png \
    /usr/share/icons/hicolor/256x256/apps/zoq.png; do
    grep -qx "$f" "$tmp/contents" || fail "$f is not in the package"
done
# Only the game is in games; every file's and folder's mode is the
# package's own, whatever the umask of the tree it was built from.
[ "$(grep -c '^/usr/games/.' "$tmp/contents")" = 1 ] || fail "not zoq alone in /usr/games"
dpkg-deb -c "$deb" | awk '$1 !~ /^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x|lrwxrwxrwx)$/ {print}' >"$tmp/modes"
[ ! -s "$tmp/modes" ] || fail "modes: $(cat "$tmp/modes")"
# Build steps and sources stay behind.
! grep -E 'make_art|/src/|\.png\.in|\.desktop\.in' "$tmp/contents" | grep -v /icons/ ||
    fail "a build step or source is in the package"

# SDL2, which zoq opens only for a window, is named at the version of the
# newest function zoq looks up in it (by Debian's symbols file).
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/games/zoq >"$tmp/zoq"
if strings "$tmp/zoq" | grep -q '^SDL_CreateWindow$'; then
    symbols=$(dpkg-query --control-path libsdl2-2.0-0 symbols)
    need=0
    for f in $(strings "$tmp/zoq" | grep -E '^SDL_[A-Z][a-z][A-Za-z0-9]*$' | sort -u); do
        v=$(awk -v f="$f@Base" '$1 == f { print $2 }' "$symbols")
        [ -n "$v" ] || fail "$f is not in $symbols"
        dpkg --compare-versions "$v" le "$need" || need=$v
    done
    have=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed -n 's/^ *libsdl2-2.0-0 (>= \(.*\))$/\1/p')
    [ -n "$have" ] || fail "no dependency on libsdl2-2.0-0: $(dpkg-deb -f "$deb" Depends)"
    dpkg --compare-versions "$have" ge "$need" || fail "libsdl2-2.0-0 (>= $have): zoq calls $need's"
fi

# No unifont: the package carries its own cut of the font.
! dpkg-deb -f "$deb" Depends | grep -q unifont || fail "depends on unifont"

if command -v lintian >/dev/null; then
    # Any error or warning fails, and so does a hardening note (the flags
    # Debian builds with); the other notes are shown, not judged.
    lintian --info --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 ||
        fail "lintian: $(cat "$tmp/lintian.log")"
    ! grep hardening- "$tmp/lintian.log" || fail "lintian: not hardened"
    grep '^[A-Z]:' "$tmp/lintian.log" || true
fi

# Installed by dpkg into a scratch root of its own, as a user installs it;
# the libraries are this machine's.
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg="dpkg --root=$root --force-not-root --force-depends --log=/dev/null"
$dpkg --install "$deb" >"$tmp/dpkg.log" 2>&1 || fail "dpkg --install: $(cat "$tmp/dpkg.log")"
mkdir "$tmp/cwd"
printf 'until Ｅnd Programe\nsettle\nsnap menu\npress ESC\nwait 3000\n' >"$tmp/script"
status=0
(cd "$tmp/cwd" && "$root/usr/games/zoq" --headless --script "$tmp/script" --snapshots "$tmp/snaps" \
    --start-time 1000000 "$root/usr/share/zoq/sample-mini.txt") >"$tmp/out.txt" 2>"$tmp/err" ||
    status=$?
[ "$status" = 0 ] || fail "the unpacked zoq ended with $status: $(cat "$tmp/err")"
[ ! -s "$tmp/err" ] || fail "the unpacked zoq said: $(cat "$tmp/err")"
grep -q "Ｅnd Programe" "$tmp/snaps/menu.txt" || fail "no menu"
"$root/usr/bin/zoq-check" "$root/usr/share/zoq/sample-ja.txt" >/dev/null ||
    fail "zoq-check finds errors in the bundled questions"

entry=$root/usr/share/applications/io.github.zoq.zoq.desktop
# Each Exec line as it stands, from an empty folder with the package's
# programs on the PATH, the headless options after the program's name: the
# sample it names plays.
# Its field codes (%f) given nothing, as a menu gives them.
grep '^Exec=' "$entry" | sed 's/^Exec=//; s/ %[fFuU]//' >"$tmp/execs"
# "Ｅnd Programe" in Japanese, "End Program" in English.
printf 'until nd Program\nsettle\nsnap menu\npress ESC\nwait 3000\n' >"$tmp/either"
[ "$(wc -l <"$tmp/execs")" = 2 ] || fail "menu entry: not two Exec lines: $(cat "$tmp/execs")"
n=0
while read -r program args; do
    n=$((n + 1))
    [ "$program" = zoq ] || fail "menu entry: Exec names $program, not zoq on the PATH"
    status=0
    # shellcheck disable=SC2086 # the Exec line's own words
    (cd "$tmp/cwd" && PATH="$root/usr/games:$root/usr/bin:$PATH" zoq --headless --script "$tmp/either" \
        --snapshots "$tmp/exec$n" --start-time 1000000 $args) >/dev/null 2>"$tmp/err" </dev/null ||
        status=$?
    [ "$status" = 0 ] && [ ! -s "$tmp/err" ] || fail "Exec=zoq $args: status $status: $(cat "$tmp/err")"
    [ -s "$tmp/exec$n/menu.txt" ] || fail "Exec=zoq $args: no menu"
done <"$tmp/execs"
grep -q "Ｅnd Programe" "$tmp/exec1/menu.txt" || fail "the entry's menu is not in Japanese"
grep -q "End Program" "$tmp/exec2/menu.txt" || fail "the English action's menu is not in English"
if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/io.github.zoq.zoq.metainfo.xml" \
        >"$tmp/as.log" 2>&1 && ! grep -q '^[EWIP]:' "$tmp/as.log" || fail "appstreamcli: $(cat "$tmp/as.log")"
fi

for page in "$root"/usr/share/man/man*/*; do
    warnings=$(zcat "$page" | groff -man -ww -z 2>&1) && [ -z "$warnings" ] || fail "$page: $warnings"
done
# Every installed program has its page, and the page names every option
# its --help names.
"$root/usr/games/zoq" --help | grep -q -- --volume || fail "zoq --help names no options"
for bin in "$root"/usr/games/* "$root"/usr/bin/*; do
    name=$(basename "$bin")
    page=$(ls "$root/usr/share/man/man1/$name.1.gz" "$root/usr/share/man/man6/$name.6.gz" 2>/dev/null | head -n 1)
    [ -n "$page" ] || fail "$name has no manual page"
    zcat "$page" | groff -man -Tutf8 2>/dev/null | sed 's/.\x08//g' >"$tmp/page.txt"
    "$bin" --help | grep -o -- '--[a-z][a-z-]*' | sort -u >"$tmp/options"
    while read -r option; do
        grep -q -- "$option" "$tmp/page.txt" || fail "$(basename "$page") does not describe $option"
    done <"$tmp/options"
done
# The Japanese set the same way, against each program's Japanese --help, and
# the menu entry and the metadata in Japanese too.
for bin in "$root"/usr/games/* "$root"/usr/bin/*; do
    name=$(basename "$bin")
    page=$(ls "$root/usr/share/man/ja/man1/$name.1.gz" "$root/usr/share/man/ja/man6/$name.6.gz" 2>/dev/null | head -n 1)
    [ -n "$page" ] || fail "$name has no Japanese manual page"
    warnings=$(zcat "$page" | groff -Kutf-8 -man -Tutf8 -ww -z 2>&1) && [ -z "$warnings" ] || fail "$page: $warnings"
    zcat "$page" | groff -Kutf-8 -man -Tutf8 2>/dev/null | LC_ALL=C.UTF-8 sed 's/.\x08//g' >"$tmp/page.txt"
    grep -q '名前' "$tmp/page.txt" || fail "$page is not in Japanese"
    "$bin" --lang ja --help | grep -o -- '--[a-z][a-z-]*' | sort -u >"$tmp/options"
    while read -r option; do
        grep -q -- "$option" "$tmp/page.txt" || fail "ja/$(basename "$page") does not describe $option"
    done <"$tmp/options"
done
for key in Name Comment GenericName; do
    grep -q "^$key\\[ja\\]=" "$entry" || fail "the menu entry has no $key[ja]"
done
[ "$(grep -c '^Name\[ja\]=' "$entry")" = 2 ] || fail "the English action has no Name[ja]"
for tag in name summary p; do
    grep -q "<$tag xml:lang=\"ja\">" "$root/usr/share/metainfo/io.github.zoq.zoq.metainfo.xml" ||
        fail "the metadata has no Japanese $tag"
done

# Removed with nothing left but dpkg's own records.
$dpkg --purge zoq >"$tmp/dpkg.log" 2>&1 || fail "dpkg --purge: $(cat "$tmp/dpkg.log")"
left=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o ! -type d -print)
[ -z "$left" ] || fail "left after removal: $left"
[ -z "$(find "$root/usr" -mindepth 1 2>/dev/null)" ] || fail "folders left: $(find "$root/usr")"
echo "deb: ok ($(basename "$deb"))"
