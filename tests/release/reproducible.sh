#!/usr/bin/env bash
# Two release builds of the same source, in different directories, give the same bytes: the
# dialog, its companion, the ZIP and the MSI.
# usage: reproducible.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?usage: reproducible.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$source_dir/tests/release/release-inputs.sh"

build_copy() { # destination
  copy_source_tree "$source_dir" "$1"
  cmake -S "$1" -B "$1/out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKEYVANE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$1/out" --target Keyvane KeyvaneDiag msi >/dev/null
  (cd "$1/out" && cpack -G ZIP -B "$1/out/zip" >/dev/null)
}

build_copy "$work/first"
build_copy "$work/second/in/a/deeper/place"
first=$work/first/out second=$work/second/in/a/deeper/place/out
for file in bin/Keyvane.exe bin/KeyvaneDiag.exe "$(cd "$first" && echo zip/Keyvane-*-win64.zip)" "$(cd "$first" && echo Keyvane-*-x64.msi)"; do
  [ -f "$first/$file" ] || { echo "FAILED: the first build made no $file"; exit 1; }
  a=$(sha256sum <"$first/$file")
  b=$(sha256sum <"$second/$file" 2>/dev/null || true)
  if [ "$a" != "$b" ]; then
    echo "FAILED: the two builds of $file differ"
    cmp -l "$first/$file" "$second/$file" | head -n 20
    exit 1
  fi
  echo "ok: both builds of $file are ${a%% *}"
done
