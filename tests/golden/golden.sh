#!/bin/sh
# One row of runs.tsv through the real binary, its outputs compared byte for
# byte with tests/golden/expected/NAME (or, with --write, put there).
#   golden.sh [--write] ZOQ FRAME_PIXELS SOURCE_DIR WORK_DIR NAME
# The run happens in WORK_DIR/NAME with every path relative to it (the
# question file and the script copied in, the checkout's assets linked as
# "assets"), so no outputs name the checkout or the build.
set -eu
# The host's words (the messages on standard error) in English, as the
# expected outputs have them, whatever the machine's locale.
export LC_ALL=C
unset LC_MESSAGES LANG
write=no
if [ "$1" = --write ]; then
    write=yes
    shift
fi
zoq=$1 pixels=$2 source=$3 work=$4 name=$5
golden=$source/tests/golden
expected=$golden/expected/$name

tab=$(printf '\t')
found=no
while IFS=$tab read -r row questions start script lang files options; do
    if [ "$row" = "$name" ]; then
        found=yes
        break
    fi
done <"$golden/runs.tsv"
[ "$found" = yes ] || {
    echo "golden.sh: no row $name in $golden/runs.tsv" >&2
    exit 2
}

dir=$work/$name
rm -rf "$dir"
mkdir -p "$dir/got"
ln -s "$source/assets" "$dir/assets"
set -- --headless --no-config --start-time "$start" --data-dir assets \
    --trace trace.txt --snapshots snaps
[ "$lang" = - ] || set -- "$@" --lang "$lang"
# Further host options, split at blanks; a row of six fields has none.
case ${options:--} in
-) ;;
*) set -- "$@" $options ;;
esac
if [ "$script" != - ]; then
    cp "$golden/scripts/$script" "$dir/script.txt"
    set -- "$@" --script script.txt
fi
# NAME=PATH: a file of the checkout put into the run's folder as NAME.
[ "$files" = - ] || for pair in $files; do
    cp "$source/${pair#*=}" "$dir/${pair%%=*}"
done
# A path is copied in and named by its base name; a bare name is given as it
# stands (a file that is not there).
case $questions in
-) ;;
*/*)
    cp "$source/$questions" "$dir/"
    set -- "$@" "${questions##*/}"
    ;;
*) set -- "$@" "$questions" ;;
esac

status=0
(cd "$dir" && exec "$zoq" "$@") >"$dir/got/stdout.txt" 2>"$dir/got/stderr.txt" || status=$?
echo "$status" >"$dir/got/status"
for f in stdout.txt stderr.txt; do
    [ -s "$dir/got/$f" ] || rm "$dir/got/$f"
done
[ ! -f "$dir/trace.txt" ] || cp "$dir/trace.txt" "$dir/got/"
# The record a row's --record record.txt wrote.
[ ! -f "$dir/record.txt" ] || cp "$dir/record.txt" "$dir/got/"
# Each snapshot's text as it is, its picture as the SHA-256 of its pixels.
for png in "$dir"/snaps/*.png; do
    [ -f "$png" ] || continue
    mkdir -p "$dir/got/snaps"
    cp "${png%.png}.txt" "$dir/got/snaps/"
    hash=$("$pixels" "$png" | sha256sum)
    echo "${hash%% *}  ${png##*/}" >>"$dir/got/snaps/pixels.sha256"
done

if [ "$write" = yes ]; then
    rm -rf "$expected"
    mkdir -p "${expected%/*}"
    cp -R "$dir/got" "$expected"
    exit 0
fi
if [ ! -d "$expected" ]; then
    echo "golden run $name has no expected outputs yet: scripts/refresh-golden.sh writes them"
    exit 1
fi
if ! diff -ruN "$expected" "$dir/got" >"$dir/diff.txt"; then
    echo "golden run $name differs from tests/golden/expected/$name:"
    head -n 200 "$dir/diff.txt"
    echo "(whole diff: $dir/diff.txt)"
    echo "If the change is meant, refresh and review: scripts/refresh-golden.sh"
    exit 1
fi
