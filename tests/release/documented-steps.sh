#!/usr/bin/env bash
# The release steps of docs/RELEASE.md, run as written on a copy of the source with a throwaway
# chain, a vendor code and a runtime file in the place of /secure/place, give a signed MSI and a
# ZIP whose signatures verify (the steps verify them themselves, with -CAfile).
# usage: documented-steps.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: documented-steps.sh SOURCE_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAILED: $*"; exit 1; }

source "$source_dir/tests/release/release-inputs.sh"
write_signing_chain
write_vendor_code vendor-code.txt release
write_runtime_dll liblthasp.dll
steps=$work/steps
copy_source_tree "$source_dir" "$steps"
cp identity.p12 codesign.pfx && cp password.txt codesign.pass
# The block as written, without the time-stamping server, which nothing here can reach.
python3 - "$source_dir/docs/RELEASE.md" "$work" >steps.sh <<'PY' || fail "docs/RELEASE.md gives no release steps"
import re, sys
readme = open(sys.argv[1], encoding="utf-8").read()
block = re.search(r"The release steps, with a certificate chain.*?```sh\n(.*?)```", readme, re.S).group(1)
block = re.sub(r" \\\n\s*-DKEYVANE_SIGN_TIMESTAMP_URL=\S+[^\n]*", "", block)
assert "TIMESTAMP" not in block, block
print("set -e\n" + block.replace("/secure/place/", sys.argv[2] + "/"))
PY
grep -q 'osslsigncode verify -CAfile' steps.sh || { cat steps.sh; fail "the release steps verify nothing with -CAfile"; }
(cd "$steps" && bash "$work/steps.sh") >steps.log 2>&1 || { cat steps.sh steps.log; fail "the release steps fail"; }
[ -f "$steps/build/windows/Keyvane-1.0.0-x64.msi" ] && [ -f "$steps/build/windows/Keyvane-1.0.0-win64.zip" ] ||
  { ls "$steps/build/windows"; fail "the release steps gave no MSI and ZIP"; }
echo "ok: the release steps of docs/RELEASE.md give a signed MSI that verifies"
