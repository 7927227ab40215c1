#!/usr/bin/env bash
# The release manifest beside the packages (Keyvane-<version>-x64.json), of an unsigned and a
# signed release tree: its version, codes, fingerprint and hashes are those of the files as
# shipped, each read here by other means (msiinfo, the documented fingerprint line, sha256sum);
# docs/RELEASE.md's table names every key it holds, and docs/DEPLOYMENT.txt tells administrators
# where the codes for their detection rules are, the msiexec exit codes they meet, INSTALLROOT
# and REBOOT=ReallySuppress.
# usage: manifest.sh SOURCE_DIR TREES_DIR VERSION UPGRADE_CODE
set -euo pipefail
source_dir=$(cd "${1:?usage: manifest.sh SOURCE_DIR TREES_DIR VERSION UPGRADE_CODE}" && pwd)
trees=$(cd "${2:?}" && pwd)
version=${3:?}
upgrade_code=${4:?}
source "$source_dir/tests/release/release-trees.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# The fingerprint as docs/RELEASE.md computes it by hand.
line=$(grep -m 1 -F '| sha256sum | cut -c1-8' "$source_dir/docs/RELEASE.md" | sed 's/^ *//')
mkdir "$work/code" && cp "$inputs/vendor-code.txt" "$work/code/vendor-code.txt"
fingerprint=$(cd "$work/code" && bash -c "$line")
runtime=$(sha256sum <"$inputs/liblthasp.dll" | cut -d' ' -f1)

for tree in unsigned signed-pkcs12; do
  dir=$(tree_dir "$tree")
  msi=$dir/Keyvane-$version-x64.msi
  manifest=$dir/Keyvane-$version-x64.json
  [ -f "$manifest" ] || fail "$tree: no manifest $manifest"
  product=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print $2 }')
  package=$(msiinfo suminfo "$msi" | sed -n 's/^Revision number (UUID): //p')
  python3 - "$manifest" "$version" "$product" "{$upgrade_code}" "$package" "$fingerprint" "$runtime" \
    "$msi" "$dir/Keyvane-$version-win64.zip" "$dir/bin/Keyvane.exe" "$dir/bin/KeyvaneDiag.exe" <<'PY' || fail "$tree: the manifest"
import hashlib, json, os, sys
manifest = json.load(open(sys.argv[1], encoding="utf-8"))
version, product, upgrade, package, fingerprint, runtime = sys.argv[2:8]
files = [{"name": os.path.basename(path), "sha256": hashlib.sha256(open(path, "rb").read()).hexdigest()}
         for path in sys.argv[8:]]
expected = {"version": version, "productCode": product, "upgradeCode": upgrade.upper(), "packageCode": package,
            "vendorCodeFingerprint": fingerprint, "runtimeSha256": runtime, "files": files}
if manifest != expected:
    for key in sorted(set(manifest) | set(expected)):
        if manifest.get(key) != expected.get(key):
            print("FAILED: %s is %r, not %r" % (key, manifest.get(key), expected.get(key)))
    sys.exit(1)
PY
  echo "ok: $tree: the manifest holds the version, the codes, the fingerprint $fingerprint and the shipped files' hashes"
done

# The documents.
release=$source_dir/docs/RELEASE.md
for key in version productCode upgradeCode packageCode vendorCodeFingerprint runtimeSha256 files; do
  grep -q "^| \`$key\` |" "$release" || fail "docs/RELEASE.md's manifest table does not name $key"
done
deployment=$(tr -d '\r' <"$source_dir/docs/DEPLOYMENT.txt")
for code in 0 1602 1603 1605 1618 1638 1641 3010; do
  grep -qE "^    $code +[a-z]" <<<"$deployment" || fail "DEPLOYMENT.txt does not list the exit code $code"
done
for phrase in "REBOOT=ReallySuppress" "INSTALLROOT=" "Keyvane-<version>-x64.json" '"productCode"' "{$upgrade_code}" \
  'HKEY_LOCAL_MACHINE\Software\Keyvane\Version' "file version of KeyvaneDiag.exe"; do
  grep -qF -- "$phrase" <<<"$deployment" || fail "DEPLOYMENT.txt does not say $phrase"
done
echo "ok: docs/RELEASE.md names the manifest's keys; DEPLOYMENT.txt names the detection methods, the exit codes and the properties"
