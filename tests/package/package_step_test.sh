#!/usr/bin/env bash
# The package step as every build runs it, on a copy of the resources: what decides that
# a file reaches the package is its contents, never its time.
#
#   package_step_test.sh <cmake> <make_placeholders> <resources dir> <build dir>
set -euo pipefail
cmake=$1 placeholders=$2 resources=$3 build=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/resources
out=$work/package
cp -r "$resources" "$src"

step() { "$cmake" -DSRC="$src" -DOUT="$out" -DMAKE_PLACEHOLDERS="$placeholders" -P "$src/build_package.cmake"; }
failures=0
check() {
  local name=$1
  shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}
same() { cmp -s "$1" "$2"; }
# Inode, size and modification time of every file in the package.
stamps() { (cd "$out" && find . -type f -exec stat -c '%n %i %s %y' {} + | sort); }
all_sources_copied() {
  (cd "$src/package" && find . -type f) | while read -r f; do same "$src/package/$f" "$out/$f" || return 1; done
}
# Edits a file's bytes and gives it back the time it had, as an edit within the same
# second (or on a file system with coarse times) looks to a build.
edit_keeping_time() {
  touch -r "$1" "$work/time"
  printf '%s' "$2" >>"$1"
  touch -r "$work/time" "$1"
}

step
check "the first build copies every source file" all_sources_copied
cp "$out/img/bt_verde.png" "$work/bt_verde.png"

texts=idiomas/string_es.plist
edit_keeping_time "$src/package/$texts" "<!-- edited -->"
touch -r "$src/package/$texts" "$out/$texts"
step
check "an edit with an unchanged time reaches the package" same "$src/package/$texts" "$out/$texts"

edit_keeping_time "$out/despliegue.json" "hand edit"
touch -r "$src/package/despliegue.json" "$out/despliegue.json"
step
check "a hand edit of a copied file is put back" same "$src/package/despliegue.json" "$out/despliegue.json"

# Another placeholder of the same size: only its contents tell it apart.
cp "$out/img/bt_rojo.png" "$out/img/bt_verde.png"
step
check "a hand-edited placeholder is put back" same "$work/bt_verde.png" "$out/img/bt_verde.png"

cp "$out/img/bt_rojo.png" "$src/package/img/bt_azul.png"
step
step
check "real art in the sources takes the place of its placeholder" same "$src/package/img/bt_azul.png" "$out/img/bt_azul.png"

printf 'nuevo\n' >"$src/package/idiomas/nuevo.txt"
step
check "a new source file reaches the package" same "$src/package/idiomas/nuevo.txt" "$out/idiomas/nuevo.txt"

edit_keeping_time "$src/sql/chistes.sql" "CREATE TABLE paso_de_paquete (x);"
step
check "an edited SQL source reaches its database" \
  bash -c '"$0" "$1" .tables | grep -q paso_de_paquete' sqlite3 "$out/chistes.db"

before=$(stamps)
step
check "a step with nothing to do writes nothing" test "$before" = "$(stamps)"

# The build itself runs the step each time, even with nothing newer than the last run.
# Run on the real build folder after a build, it finds the package up to date and, as
# checked above, writes nothing there.
check "every build runs the package step" \
  bash -c '"$0" --build "$1" --target vorlindo_package | grep -q "Bringing the game package up to date"' "$cmake" "$build"

[ "$failures" -eq 0 ]
