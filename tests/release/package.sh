#!/usr/bin/env bash
# cmake --install and the CPack ZIP give the two programs, the deployment note and the support
# guide, and nothing else; both texts are UTF-8 with a BOM and CR LF line ends, as Notepad reads them.
# usage: package.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: package.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/installed" >/dev/null
(cd "$work/installed" && find . -type f | sort) >"$work/installed.txt"
printf './DEPLOYMENT.txt\n./Keyvane.exe\n./KeyvaneDiag-support.txt\n./KeyvaneDiag.exe\n' >"$work/expected.txt"
diff -u "$work/expected.txt" "$work/installed.txt"
cmp "$build/bin/Keyvane.exe" "$work/installed/Keyvane.exe"
cmp "$build/bin/KeyvaneDiag.exe" "$work/installed/KeyvaneDiag.exe"

(cd "$build" && cpack -G ZIP -B "$work/package" >/dev/null)
python3 - "$work/package/Keyvane-"*"-win64.zip" <<'PY'
import sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
names = sorted(archive.namelist())
assert names == ["DEPLOYMENT.txt", "Keyvane.exe", "KeyvaneDiag-support.txt", "KeyvaneDiag.exe"], names
def notepad_text(name):
    data = archive.read(name)
    assert data.startswith(b"\xef\xbb\xbf"), name + " has no UTF-8 BOM"
    text = data[3:].decode("utf-8")
    assert "\n" not in text.replace("\r\n", "") and "\r" not in text.replace("\r\n", ""), name + " has a line end other than CR LF"
    assert text.endswith("\r\n"), name + "'s last line has no line end"
    return text
notepad_text("DEPLOYMENT.txt")
text = notepad_text("KeyvaneDiag-support.txt")
for code in ("0", "1", "2", "3", "4", "64"):
    assert ("\r\n" + code + " ") in text, "the support guide does not explain exit code " + code
print("ok:", sys.argv[1].rsplit("/", 1)[-1], names)
PY
