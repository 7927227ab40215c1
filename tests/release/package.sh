#!/usr/bin/env bash
# cmake --install and the CPack ZIP give the exe and the deployment note, and nothing else.
# usage: package.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: package.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/installed" >/dev/null
(cd "$work/installed" && find . -type f | sort) >"$work/installed.txt"
printf './DEPLOYMENT.txt\n./Keyvane.exe\n' >"$work/expected.txt"
diff -u "$work/expected.txt" "$work/installed.txt"
cmp "$build/bin/Keyvane.exe" "$work/installed/Keyvane.exe"

(cd "$build" && cpack -G ZIP -B "$work/package" >/dev/null)
python3 - "$work/package/Keyvane-"*"-win64.zip" <<'PY'
import sys, zipfile
names = sorted(zipfile.ZipFile(sys.argv[1]).namelist())
assert names == ["DEPLOYMENT.txt", "Keyvane.exe"], names
print("ok:", sys.argv[1].rsplit("/", 1)[-1], names)
PY
