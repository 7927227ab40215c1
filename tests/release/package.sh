#!/usr/bin/env bash
# cmake --install, the CPack ZIP and the MSI lay out one install tree: the two programs, the
# deployment note and the support guide in application\, the key runtime in
# application\dlls\x64\, and nothing else (no symbols). Both texts are UTF-8 with a BOM and CR LF
# line ends, as Notepad reads them. The MSI's tables say what Windows Installer must read.
# usage: package.sh BUILD_DIR MSI_FILE
set -euo pipefail
build=${1:?usage: package.sh BUILD_DIR MSI_FILE}
msi=$(realpath "${2:?usage: package.sh BUILD_DIR MSI_FILE}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

tree=(application/DEPLOYMENT.txt application/Keyvane.exe application/KeyvaneDiag-support.txt
  application/KeyvaneDiag.exe application/dlls/x64/liblthasp.dll)
printf '%s\n' "${tree[@]}" | sort >"$work/expected.txt"
same_tree() { # folder, what
  (cd "$1" && find . -type f | sed 's|^\./||' | sort) >"$work/found.txt"
  diff -u "$work/expected.txt" "$work/found.txt" || fail "$2 does not hold the install tree"
  for name in Keyvane.exe KeyvaneDiag.exe liblthasp.dll; do
    local path
    path=$(grep "/$name\$" "$work/expected.txt")
    cmp "$build/bin/$name" "$1/$path" || fail "$2 holds another $name than the build"
  done
  echo "ok: $2 holds the install tree"
}

cmake --install "$build" --prefix "$work/installed" >/dev/null
same_tree "$work/installed" "cmake --install"

(cd "$build" && cpack -G ZIP -B "$work/package" >/dev/null)
zips=("$work/package/"Keyvane-*-win64.zip)
[ "${#zips[@]}" -eq 1 ] && [ -f "${zips[0]}" ] || fail "no single Keyvane-*-win64.zip: ${zips[*]}"
mkdir "$work/zip"
python3 - "${zips[0]}" "$work/zip" <<'PY'
import sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
def notepad_text(name):
    data = archive.read(name)
    assert data.startswith(b"\xef\xbb\xbf"), name + " has no UTF-8 BOM"
    text = data[3:].decode("utf-8")
    assert "\n" not in text.replace("\r\n", "") and "\r" not in text.replace("\r\n", ""), name + " has a line end other than CR LF"
    assert text.endswith("\r\n"), name + "'s last line has no line end"
    return text
notepad_text("application/DEPLOYMENT.txt")
text = notepad_text("application/KeyvaneDiag-support.txt")
for code in ("0", "1", "2", "3", "4", "64"):
    assert ("\r\n" + code + " ") in text, "the support guide does not explain exit code " + code
archive.extractall(sys.argv[2])
PY
same_tree "$work/zip" "the ZIP"

# The MSI: its name says whether it holds the stand-in, and so does its product name.
[ -f "$msi" ] || fail "no MSI at $msi"
table() { msiinfo export "$msi" "$1" | tail -n +4 | tr -d '\r'; }
property() { table Property | awk -F'\t' -v name="$1" '$1 == name { print $2 }'; }
version=$(property ProductVersion)
case "$(basename "$msi")" in
  Keyvane-demo-"$version"-x64.msi) [ "$(property ProductName)" = "Keyvane demo" ] || fail "a demo package is not named one" ;;
  Keyvane-"$version"-x64.msi) [ "$(property ProductName)" = "Keyvane" ] || fail "the product name is $(property ProductName)" ;;
  *) fail "the package's name $(basename "$msi") does not give its version $version" ;;
esac
# Every component 64-bit (msidbComponentAttributes64bit).
table Component | awk -F'\t' '{ if (int($4 / 256) % 2 != 1) { print "FAILED: component " $1 " is 32-bit"; bad = 1 } } END { exit bad }'
# The versioned program carries its version and language, and no hash; the others are unversioned.
table File | awk -F'\t' -v version="$version.0" '
  $1 == "KeyvaneDiag.exe" { diag = 1; if ($5 != version || $6 != "2052") { print "FAILED: KeyvaneDiag.exe has version \"" $5 "\" language \"" $6 "\""; bad = 1 } }
  $1 != "KeyvaneDiag.exe" && $5 != "" { print "FAILED: " $1 " has a version"; bad = 1 }
  END { if (!diag) { print "FAILED: no KeyvaneDiag.exe"; bad = 1 } exit bad }'
! table MsiFileHash | grep -q '^KeyvaneDiag.exe' || fail "the versioned program is hashed as unversioned"
# Every version up to this one, its own included, is replaced; a newer one refuses this one.
table Upgrade | grep -qx "{[0-9A-F-]*}		$version		769		WIX_UPGRADE_DETECTED" || { table Upgrade; fail "the upgrade does not include this version"; }
table Upgrade | grep -qx "{[0-9A-F-]*}	$version			2		WIX_DOWNGRADE_DETECTED" || { table Upgrade; fail "no downgrade detection"; }
table LaunchCondition | grep -qx "NOT WIX_DOWNGRADE_DETECTED	已安装较新版本的 $(property ProductName)，不能安装较旧的版本。" ||
  { table LaunchCondition; fail "the downgrade's message"; }
msiinfo suminfo "$msi" | grep -qx 'Template: x64;2052' || fail "the package is not x64 in Simplified Chinese"
[ "$(property ALLUSERS)" = 1 ] || fail "the package is not per-machine"
mkdir "$work/msi"
(cd "$work/msi" && msiextract "$msi" >/dev/null)
# msiextract lays the tree out under the install root's name.
same_tree "$work/msi/Keyvane" "the MSI"
