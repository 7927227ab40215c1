#!/usr/bin/env bash
# The same bytes from any folder: two unsigned release builds of the same source, from two source
# folders in different places, each into a build folder outside its source folder (the trees
# unsigned and unsigned-elsewhere of release-trees.sh), give the same dialog, companion, symbols
# files, ZIP, MSI and manifest.
# usage: reproducible.sh SOURCE_DIR TREES_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: reproducible.sh SOURCE_DIR TREES_DIR}" && pwd)
trees=$(cd "${2:?}" && pwd)
source "$source_dir/tests/release/release-trees.sh"
fail() { echo "FAILED: $*"; exit 1; }

first=$(tree_dir unsigned) second=$(tree_dir unsigned-elsewhere)
first_source=$(tree_source unsigned) second_source=$(tree_source unsigned-elsewhere)
[ "$first_source" != "$second_source" ] || fail "both builds come from one source folder"
for pair in "$first:$first_source" "$second:$second_source"; do
  build=${pair%%:*} source=${pair#*:}
  [ "$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")" = "$source" ] ||
    fail "$build was not built from $source"
  case "$build/" in "$source/"*) fail "$build lies inside its source folder $source" ;; esac
done

files=(bin/Keyvane.exe bin/KeyvaneDiag.exe bin/Keyvane.exe.debug bin/KeyvaneDiag.exe.debug)
for name in "$first"/Keyvane-*-win64.zip "$first"/Keyvane-*-x64.msi "$first"/Keyvane-*-x64.json; do
  [ -f "$name" ] || fail "the first build made no $(basename "$name")"
  files+=("$(basename "$name")")
done
for file in "${files[@]}"; do
  [ -f "$first/$file" ] || fail "the first build made no $file"
  a=$(sha256sum <"$first/$file")
  b=$(sha256sum <"$second/$file" 2>/dev/null || true)
  if [ "$a" != "$b" ]; then
    echo "FAILED: the two builds of $file differ"
    cmp -l "$first/$file" "$second/$file" | head -n 20
    for build in "$first" "$second"; do
      strings -a "$build/$file" | grep -F -e "$first" -e "$second" -e "$first_source" -e "$second_source" | head -n 5 || true
    done
    exit 1
  fi
  echo "ok: both builds of $file are ${a%% *}"
done
