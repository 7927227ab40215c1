#!/usr/bin/env bash
# Two release builds of the same source, in different directories, give the same bytes: the
# dialog and its companion.
# usage: reproducible.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?usage: reproducible.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build_copy() { # destination
  mkdir -p "$1"
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --ignore-failed-read) | tar -xf - -C "$1"
  cmake -S "$1" -B "$1/out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKEYVANE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$1/out" --target Keyvane KeyvaneDiag >/dev/null
}

build_copy "$work/first"
build_copy "$work/second/in/a/deeper/place"
for exe in Keyvane.exe KeyvaneDiag.exe; do
  a=$(sha256sum <"$work/first/out/bin/$exe")
  b=$(sha256sum <"$work/second/in/a/deeper/place/out/bin/$exe")
  if [ "$a" != "$b" ]; then
    echo "FAILED: the two builds of $exe differ"
    cmp -l "$work/first/out/bin/$exe" "$work/second/in/a/deeper/place/out/bin/$exe" | head -n 20
    exit 1
  fi
  echo "ok: both builds of $exe are ${a%% *}"
done
