#!/bin/sh
# A release: the committed tree at REF (default HEAD) as
# zoq-VERSION.tar.gz, with zoq-VERSION.tar.gz.sha256 beside it. The same
# commit gives the same bytes (git archive takes the commit's time; gzip -n
# keeps no name or time). VERSION is the project's, from CMakeLists.txt.
#   scripts/release.sh [REF] [OUT_DIR]
set -eu
ref=${1:-HEAD}
out=${2:-.}
top=$(cd "$(dirname "$0")/.." && pwd)
version=$(git -C "$top" show "$ref:CMakeLists.txt" |
    sed -n 's/^project(zoq VERSION \([0-9][0-9.]*\) .*/\1/p')
[ -n "$version" ] || {
    echo "release.sh: no project(zoq VERSION ...) in $ref's CMakeLists.txt" >&2
    exit 1
}
mkdir -p "$out"
name=zoq-$version
git -C "$top" archive --format=tar --prefix="$name/" "$ref" | gzip -9n >"$out/$name.tar.gz.part"
mv "$out/$name.tar.gz.part" "$out/$name.tar.gz"
(cd "$out" && sha256sum "$name.tar.gz" >"$name.tar.gz.sha256")
echo "$out/$name.tar.gz"
