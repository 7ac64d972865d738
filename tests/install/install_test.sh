#!/bin/sh
# An installed zoq on its own: installed into a fresh prefix outside the
# build and the checkout, the prefix then moved, run from an empty folder.
# It must show what the build folder's binary shows with the checkout's
# data, start from its menu entry's Exec line, find names of any case, and name a missing data file with the
# folders it looked in, none of them the checkout's.
#   install_test.sh SOURCE_DIR BUILD_DIR CONFIGURED_DATA_DIR
set -eu
source=$1
build=$2
configured=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zoq-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$tmp/first" >/dev/null
mv "$tmp/first" "$tmp/moved"
prefix=$tmp/moved
data=$prefix/share/zoq
# The question format's manual page and the authors' guides come along.
for f in share/man/man5/zoq-questions.5.gz share/doc/zoq/questions.md share/doc/zoq/art.md; do
    [ -s "$prefix/$f" ] || fail "$f is not installed"
done
mkdir "$tmp/cwd" "$tmp/ref"
printf 'until Ｅnd Programe\nsettle\nsnap menu\npress ESC\nwait 3000\n' >"$tmp/script"

# run BINARY SNAPDIR QUESTIONS [OPTIONS...]: status in $status, stderr in $tmp/err
run() {
    bin=$1 snaps=$2 questions=$3
    shift 3
    status=0
    (cd "$tmp/cwd" && "$bin" --headless --script "$tmp/script" --snapshots "$snaps" \
        --start-time 1000000 "$@" "$questions") >"$tmp/out" 2>"$tmp/err" || status=$?
}

run "$build/src/zoq" "$tmp/ref" "$data/sample-mini.txt" --data-dir "$source/assets"
[ "$status" = 0 ] || fail "build-tree run: status $status: $(cat "$tmp/err")"

# The menu entry's Exec line, as it stands, with the moved tree's programs
# on the PATH (the headless options after the program's name).
# Its field code (%f) given nothing, as a menu gives it.
exec=$(sed -n 's/^Exec=//p' "$prefix/share/applications/io.github.zoq.zoq.desktop" | head -n 1 | sed 's/ %[fFuU]//')
[ "${exec%% *}" = zoq ] || fail "the menu entry runs '$exec', not zoq on the PATH"
status=0
# shellcheck disable=SC2086 # the Exec line's own words
(cd "$tmp/cwd" && PATH="$prefix/bin:$PATH" zoq --headless --script "$tmp/script" \
    --snapshots "$tmp/entry" --start-time 1000000 ${exec#zoq }) >/dev/null 2>"$tmp/err" || status=$?
[ "$status" = 0 ] && [ ! -s "$tmp/err" ] || fail "menu entry: status $status: $(cat "$tmp/err")"
grep -q "Ｅnd Programe" "$tmp/entry/menu.txt" || fail "menu entry: no menu"

# name of the case, then how to change the installed data before the run
for step in as-installed upper-case; do
    case $step in
    upper-case)
        mv "$data/zoq1.pc" "$data/ZOQ1.PC"
        mv "$data/zoq.ep" "$data/Zoq.Ep"
        mv "$data/sample-mini.txt" "$data/SAMPLE-MINI.TXT"
        ;;
    esac
    run "$prefix/bin/zoq" "$tmp/$step" "$data/sample-mini.txt"
    [ "$status" = 0 ] || fail "$step: status $status: $(cat "$tmp/err")"
    [ ! -s "$tmp/err" ] || fail "$step: stderr: $(cat "$tmp/err")"
    cmp -s "$tmp/ref/menu.txt" "$tmp/$step/menu.txt" || fail "$step: menu text differs"
    cmp -s "$tmp/ref/menu.png" "$tmp/$step/menu.png" || fail "$step: menu picture differs"
done

# Missing: the title picture, then the whole data folder.
if ls "$configured" 2>/dev/null | grep -qi '^zoq1\.pc$'; then
    echo "skipping the missing-file runs: $configured holds a zoq1.pc" >&2
    exit 0
fi
cp "$data/SAMPLE-MINI.TXT" "$tmp/questions.txt"
rm "$data/ZOQ1.PC"
run "$prefix/bin/zoq" "$tmp/missing" "$tmp/questions.txt"
[ "$status" = 0 ] || fail "missing: status $status"
want="zoq: data file zoq1.pc is missing (looked in the current folder, $data, $configured); going on without it"
[ "$(cat "$tmp/err")" = "$want" ] || fail "missing: stderr is '$(cat "$tmp/err")', not '$want'"
grep -q "Ｅnd Programe" "$tmp/missing/menu.txt" || fail "missing: no menu"

rm -r "$data"
run "$prefix/bin/zoq" "$tmp/none" "$tmp/questions.txt"
[ "$status" = 0 ] || fail "no data: status $status"
for f in zoq.ep zoq1.pc; do
    grep -qx "zoq: data file $f is missing (looked in the current folder, $configured); going on without it" \
        "$tmp/err" || fail "no data: no line for $f in '$(cat "$tmp/err")'"
done
echo "install: ok"
