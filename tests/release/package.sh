#!/usr/bin/env bash
# cmake --install, the CPack ZIP and the MSI lay out one install tree: the two programs, the
# deployment note and the support guide in application\, the key runtime in
# application\dlls\x64\, and nothing else (no symbols). Both texts are UTF-8 with a BOM and CR LF
# line ends, as Notepad reads them. The MSI's tables say what Windows Installer must read: each
# versioned file's version and languages as its own version resource gives them, the install
# root read back from the registry before costing.
# usage: package.sh SOURCE_DIR BUILD_DIR MSI_FILE
set -euo pipefail
source_dir=$(cd "${1:?usage: package.sh SOURCE_DIR BUILD_DIR MSI_FILE}" && pwd)
build=${2:?usage: package.sh SOURCE_DIR BUILD_DIR MSI_FILE}
msi=$(realpath "${3:?usage: package.sh SOURCE_DIR BUILD_DIR MSI_FILE}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# The vendor's runtime when the build names one, else the stand-in it built.
runtime=$(sed -n 's/^KEYVANE_RUNTIME_FILE:FILEPATH=//p' "$build/CMakeCache.txt")
tree=(application/DEPLOYMENT.txt application/Keyvane.exe application/KeyvaneDiag-support.txt
  application/KeyvaneDiag.exe application/dlls/x64/liblthasp.dll)
printf '%s\n' "${tree[@]}" | sort >"$work/expected.txt"
same_tree() { # folder, what
  (cd "$1" && find . -type f | sed 's|^\./||' | sort) >"$work/found.txt"
  diff -u "$work/expected.txt" "$work/found.txt" || fail "$2 does not hold the install tree"
  for name in Keyvane.exe KeyvaneDiag.exe liblthasp.dll; do
    local path built=$build/bin/$name
    path=$(grep "/$name\$" "$work/expected.txt")
    [ "$name" != liblthasp.dll ] || [ -z "$runtime" ] || built=$runtime
    cmp "$built" "$1/$path" || fail "$2 holds another $name than the build"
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
# Every version up to this one, its own included, is replaced; a newer one refuses this one.
table Upgrade | grep -qx "{[0-9A-F-]*}		$version		769		WIX_UPGRADE_DETECTED" || { table Upgrade; fail "the upgrade does not include this version"; }
table Upgrade | grep -qx "{[0-9A-F-]*}	$version			2		WIX_DOWNGRADE_DETECTED" || { table Upgrade; fail "no downgrade detection"; }
table LaunchCondition | grep -qx "NOT WIX_DOWNGRADE_DETECTED	已安装较新版本的 $(property ProductName)，不能安装较旧的版本。" ||
  { table LaunchCondition; fail "the downgrade's message"; }
msiinfo suminfo "$msi" | grep -qx 'Template: x64;2052' || fail "the package is not x64 in Simplified Chinese"
# INSTALLROOT, the public property for the folder, is read back from where every version stores
# it (the 64-bit registry, raw), before costing; a value given on the command line is kept aside
# before the search and put back after it.
table AppSearch | grep -qx "INSTALLROOT	RememberedInstallRoot" || { table AppSearch; fail "INSTALLROOT is not searched for"; }
table RegLocator | grep -qx 'RememberedInstallRoot	2	Software\\Keyvane	InstallRoot	18' || { table RegLocator; fail "the search does not read HKLM\\Software\\Keyvane\\InstallRoot"; }
table Registry | awk -F'\t' '$3 == "Software\\Keyvane" { print $4 "=" $5 }' | sort >"$work/registry.txt"
printf '%s\n' 'InstallRoot=[INSTALLROOT]' 'StartMenuShortcuts=#1' 'Version=[ProductVersion]' | diff - "$work/registry.txt" ||
  fail "HKLM\\Software\\Keyvane does not hold the install root, the shortcuts' mark and the version"
sequence() { table "$1" | awk -F'\t' -v action="$2" '$1 == action { print $3 }'; }
for sequence_table in InstallExecuteSequence InstallUISequence; do
  keep=$(sequence "$sequence_table" KeepGivenInstallRoot) search=$(sequence "$sequence_table" AppSearch)
  use=$(sequence "$sequence_table" UseGivenInstallRoot) costing=$(sequence "$sequence_table" CostFinalize)
  [ -n "$keep" ] && [ -n "$use" ] && [ "$keep" -lt "$search" ] && [ "$search" -lt "$use" ] && [ "$use" -lt "$costing" ] ||
    { table "$sequence_table"; fail "$sequence_table: the given INSTALLROOT is not kept around the search before costing"; }
done
table CustomAction | grep -qx "KeepGivenInstallRoot	51	KEYVANE_GIVEN_INSTALLROOT	\[INSTALLROOT\]	" &&
  table CustomAction | grep -qx "UseGivenInstallRoot	51	INSTALLROOT	\[KEYVANE_GIVEN_INSTALLROOT\]	" ||
  { table CustomAction; fail "the given INSTALLROOT is not kept and put back"; }
echo "ok: the MSI's tables: versions, the install root remembered, the registry values"
[ "$(property ALLUSERS)" = 1 ] || fail "the package is not per-machine"
mkdir "$work/msi"
(cd "$work/msi" && msiextract "$msi" >/dev/null)
# msiextract lays the tree out under the install root's name.
same_tree "$work/msi/Keyvane" "the MSI"

# Each versioned file (KeyvaneDiag.exe; the runtime when it has a version resource) carries its
# own version and the languages of its own Translation, and no hash; the others are unversioned.
# Keyvane.exe carries no version information.
table File >"$work/file-table.txt"
table MsiFileHash | cut -f1 >"$work/hashed.txt"
python3 - "$source_dir/scripts" "$work/msi/Keyvane" "$work/file-table.txt" "$work/hashed.txt" "$version" <<'PY' || fail "the MSI's File table"
import os, sys
sys.path.insert(0, sys.argv[1])
import peimage
tree, version = sys.argv[2], sys.argv[5]
hashed = set(open(sys.argv[4]).read().split())
bad = False
for line in open(sys.argv[3], encoding="utf-8"):
    fields = line.rstrip("\n").split("\t")
    file_id, name, listed_version, language = fields[0], fields[2].split("|")[-1], fields[4], fields[5]
    path = next(os.path.join(folder, name) for folder, _, names in os.walk(tree) if name in names)
    try:
        info = peimage.PeImage(open(path, "rb").read()).version_info()
    except peimage.PeError:
        info = None
    want_version = info.file_version if info else ""
    want_language = ",".join(dict.fromkeys(str(language) for language in info.languages)) or "0" if info else ""
    if (listed_version, language) != (want_version, want_language):
        print("FAILED: %s has version '%s' language '%s'; its own version resource says '%s' '%s'"
              % (name, listed_version, language, want_version, want_language))
        bad = True
    elif info and file_id in hashed:
        print("FAILED: the versioned %s is hashed as unversioned" % name)
        bad = True
    else:
        print("ok: %s: version '%s', language '%s'" % (name, listed_version, language))
    if name == "KeyvaneDiag.exe" and (listed_version, language) != (version + ".0", "2052"):
        print("FAILED: KeyvaneDiag.exe is %s in %s, not %s.0 in Simplified Chinese" % (listed_version, language, version))
        bad = True
    if name == "Keyvane.exe" and listed_version:
        print("FAILED: Keyvane.exe carries version information")
        bad = True
sys.exit(1 if bad else 0)
PY
