#!/usr/bin/env bash
# The vendor code's fingerprint can be checked by hand: the shell line of docs/RELEASE.md, run on the
# vendor-code file however it is laid out (comment lines, indentation, CR LF, the code broken
# over lines, a UTF-8 byte-order mark), gives the first 8 hex digits of the digest that CMake computes from that file,
# that both programs carry and that KeyvaneDiag reports. The support guide gives the same line.
# usage: fingerprint.sh SOURCE_DIR BIN_DIR VENDOR_CODE_FILE
set -euo pipefail
source_dir=$(cd "${1:?usage: fingerprint.sh SOURCE_DIR BIN_DIR VENDOR_CODE_FILE}" && pwd)
bin=${2:?}
code_file=${3:?}
wine_run="$source_dir/scripts/wine-run.sh"
export WINEPREFIX=${KEYVANE_WINEPREFIX:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# The documented line reads a file named vendor-code.txt.
marker='| sha256sum | cut -c1-8'
line=$(grep -m 1 -F "$marker" "$source_dir/docs/RELEASE.md" | sed 's/^ *//') || fail "docs/RELEASE.md gives no line that computes the fingerprint"
[[ $line == *vendor-code.txt* ]] || fail "the documented line does not read vendor-code.txt: $line"
guide_line=$(tr -d '\r' <"$source_dir/docs/KeyvaneDiag-support.txt" | grep -m 1 -F "$marker" | sed 's/^ *//') || true
[ "$guide_line" = "$line" ] || fail "the support guide gives '$guide_line', docs/RELEASE.md '$line'"
documented_fingerprint() { # file
  mkdir -p "$work/run" && cp "$1" "$work/run/vendor-code.txt" && (cd "$work/run" && bash -c "$line")
}
cmake_sha256() { # file
  cmake -DKEYVANE_VENDOR_CODE_FILE="$1" -P "$source_dir/cmake/VendorCodeRead.cmake" | sed -n 's/.*vendor code accepted: .*, SHA-256 \([0-9a-f]\{64\}\)$/\1/p'
}

# What the programs carry and what the companion reports.
for program in Keyvane KeyvaneDiag; do
  grep -a -o 'keyvane-vendor-code-sha256:[0-9a-f]\{64\}' "$bin/$program.exe" | sort -u >"$work/$program.carried" || true
  [ "$(wc -l <"$work/$program.carried")" -eq 1 ] || fail "$program.exe carries not exactly one vendor code digest: $(cat "$work/$program.carried")"
done
cmp -s "$work/Keyvane.carried" "$work/KeyvaneDiag.carried" || fail "the programs carry different digests"
carried=$(cut -d: -f2 "$work/Keyvane.carried")
(cd "$work" && "$wine_run" "Z:${bin//\//\\}\\KeyvaneDiag.exe" --json >diag.json) || true
reported=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1], encoding="utf-8"))["vendorCode"]["sha256Prefix"])' "$work/diag.json")
[ "$reported" = "${carried:0:8}" ] || fail "KeyvaneDiag reports $reported, the programs carry ${carried:0:8}"

# The same code in the layouts a vendor-code file may have; each row's file is read by CMake too.
code=$(grep -v '^[[:blank:]]*#' "$code_file" | tr -d ' \t\r\n')
[ "$(cmake_sha256 "$code_file")" = "$carried" ] || fail "the programs do not carry the configured file's digest"
mkdir -p "$work/rows"
printf '%s\n' "$code" >"$work/rows/one-line"
printf '# Vendor code of the test release\n%s\n# end\n' "$code" >"$work/rows/comment-lines"
printf '  \t# indented comment\n%s\n' "$code" >"$work/rows/indented-comment"
printf '%s\r\n' "${code:0:500}" "${code:500}" >"$work/rows/crlf-two-lines"
printf '%s\n\n  \t%s  \n' "${code:0:64}" "${code:64}" >"$work/rows/blank-line-and-indentation"
printf '%s' "$code" >"$work/rows/no-final-line-end"
# Notepad's UTF-8 begins with a byte-order mark, which is not part of the code.
printf '\xEF\xBB\xBF%s\r\n' "$code" >"$work/rows/byte-order-mark"
printf '\xEF\xBB\xBF# Vendor code\r\n%s\r\n' "$code" >"$work/rows/byte-order-mark-then-comment"
for row in "$work"/rows/*; do
  name=${row##*/}
  by_hand=$(documented_fingerprint "$row")
  by_cmake=$(cmake_sha256 "$row")
  [ "$by_cmake" = "$carried" ] || fail "$name: CMake reads another code ($by_cmake)"
  [ "$by_hand" = "${carried:0:8}" ] || fail "$name: the documented line gives '$by_hand', the programs carry ${carried:0:8}"
  echo "ok: $name: $by_hand"
done
