#!/usr/bin/env bash
# A crash from the field can be read: each release program names its symbols file beside it
# (.gnu_debuglink, with that file's CRC), holds no symbols itself, and the symbols file maps the
# program's code to its source lines, named relative to the checkout, so that addr2line, and gdb
# with "directory <checkout>", find them. A Debug build keeps its symbols in the program.
# usage: symbols.sh SOURCE_DIR BIN_DIR TREES_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: symbols.sh SOURCE_DIR BIN_DIR}" && pwd)
bin=$(cd "${2:?}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
tool() { "x86_64-w64-mingw32-$1" "${@:2}"; }
has_section() { tool objdump -h "$1" | awk '{ print $2 }' | grep -qx -- "$2"; }

# program, a function of it, the source file that holds that function
for row in "Keyvane _ZN10KeyvaneDlg12OnInitDialogEv KeyvaneDlg.cpp" "KeyvaneDiag wmain KeyvaneDiagMain.cpp"; do
  read -r program function source <<<"$row"
  exe=$bin/$program.exe
  symbols=$exe.debug
  [ -f "$symbols" ] || fail "$program: no $program.exe.debug beside the program"
  ! has_section "$exe" .debug_info || fail "$program.exe holds its debugging information"
  tool nm "$exe" 2>&1 | grep -q 'no symbols' || fail "$program.exe holds symbols"
  tool objcopy --dump-section .gnu_debuglink="$work/link" "$exe" "$work/copy" 2>/dev/null || fail "$program.exe names no symbols file"
  python3 - "$work/link" "$symbols" "$program.exe.debug" <<'PY' || fail "$program.exe does not name its symbols file"
import struct, sys, zlib
link, symbols, name = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read(), sys.argv[3]
named = link[:link.index(b"\0")].decode()
assert named == name, "it names %s" % named
(crc,) = struct.unpack("<I", link[-4:])
assert crc == zlib.crc32(symbols), "the CRC is not the symbols file's"
PY
  has_section "$symbols" .debug_info || fail "$program.exe.debug holds no debugging information"
  address=$(tool nm "$symbols" | awk -v name="$function" '$3 == name && $2 == "T" { print $1 }')
  [ -n "$address" ] || fail "$program.exe.debug has no symbol $function"
  where=$(tool addr2line -e "$symbols" "0x$address")
  [[ $where =~ (^|/)$source:[0-9]+$ ]] || fail "$program: $function maps to '$where', not to a line of $source"
  # Named relative to the checkout, whatever the build folder: the file is there from the checkout.
  file=${where%:*}
  [[ $file != /* ]] || fail "$program: $function maps to the absolute path $file"
  [ -f "$source_dir/$file" ] || fail "$program: $function maps to $file, which is not in the checkout $source_dir"
  echo "ok: $program.exe names $program.exe.debug, which maps $function to $where in the checkout"
done

# A Debug build keeps its symbols in the program and names no other file. Its tree is kept
# between runs (in TREES_DIR), so only what changed is built again.
debug=${3:?usage: symbols.sh SOURCE_DIR BIN_DIR TREES_DIR}/debug
if [ ! -f "$debug/CMakeCache.txt" ]; then
  cmake -S "$source_dir" -B "$debug" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Debug -DKEYVANE_BUILD_TESTS=OFF >"$work/configure.log" || { cat "$work/configure.log"; fail "configuring Debug"; }
fi
cmake --build "$debug" --target Keyvane >"$work/build.log" || { cat "$work/build.log"; fail "building Debug"; }
has_section "$debug/bin/Keyvane.exe" .debug_info || fail "the Debug build's Keyvane.exe has no debugging information"
! has_section "$debug/bin/Keyvane.exe" .gnu_debuglink || fail "the Debug build's Keyvane.exe names a symbols file"
[ ! -e "$debug/bin/Keyvane.exe.debug" ] || fail "the Debug build wrote a symbols file"
echo "ok: the Debug build's Keyvane.exe keeps its symbols"
