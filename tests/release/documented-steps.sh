#!/usr/bin/env bash
# The release steps of docs/RELEASE.md, run as written in a copy of the source, with what a
# release engineer brings in the place of /secure/place (a throwaway chain, a vendor code, a
# runtime file), the key on a SoftHSM token made with the documented label and object, and two
# local time-stamping servers in the place of the documented ones (the first refuses, as a server
# that is down). They give a signed, time-stamped release with its manifest, which the steps'
# own last command, scripts/verify-release.sh, accepts. The copy and its build are kept between
# runs (release-trees.sh's folder), so a run with nothing changed builds nothing.
# usage: documented-steps.sh SOURCE_DIR TREES_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: documented-steps.sh SOURCE_DIR TREES_DIR}" && pwd)
trees=$(cd "${2:?}" && pwd)
source "$source_dir/tests/release/release-trees.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAILED: $*"; exit 1; }

steps=$trees/documented/keyvane
secure=$trees/documented/secure
python3 "$source_dir/tests/release/sync-source.py" "$source_dir" "$steps" >/dev/null
mkdir -p "$secure"
# -p: the same inputs keep their times, so the build has nothing to redo.
cp -p "$inputs/vendor-code.txt" "$inputs/liblthasp.dll" "$pki/root.pem" "$pki/tsa-root.pem" "$secure/"
cp -p "$pki/certificate.pem" "$secure/codesign-chain.pem"

# The block as written, with this machine's places for what the documents name.
python3 - "$source_dir/docs/RELEASE.md" >documented.sh <<'PY' || fail "docs/RELEASE.md gives no release steps"
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
print(re.search(r"The release steps, with a certificate chain.*?```sh\n(.*?)```", text, re.S).group(1))
PY
uri=$(sed -n "s/.*-DKEYVANE_SIGN_KEY='\(pkcs11:[^']*\)'.*/\1/p" documented.sh)
module=$(sed -n 's/.*-DKEYVANE_SIGN_PKCS11_MODULE=\([^ ]*\).*/\1/p' documented.sh)
servers=$(sed -n "s/.*-DKEYVANE_SIGN_TIMESTAMP_URL='\([^']*\)'.*/\1/p" documented.sh)
[[ $uri =~ ^pkcs11:token=([^;]+)\;object=([^;]+)\;type=private$ ]] || fail "the steps name no key on a token: '$uri'"
label=$(printf '%b' "${BASH_REMATCH[1]//%/\\x}") object=${BASH_REMATCH[2]}
[ -n "$module" ] || fail "the steps name no token module"
IFS=';' read -r first_server second_server more <<<"$servers"
[ -n "$first_server" ] && [ -n "$second_server" ] && [ -z "$more" ] || fail "the steps do not name two time-stamping servers: '$servers'"
grep -q 'cmake --build --preset windows --target release' documented.sh || fail "the steps do not build the release target"
grep -q 'scripts/verify-release.sh --root' documented.sh || fail "the steps do not verify the release with scripts/verify-release.sh"
! grep -q 'osslsigncode verify' documented.sh || fail "the steps still verify with osslsigncode's exit code"

# The token as the steps name it, made anew for each run; the key's certificate is the chain's leaf.
"$source_dir/tests/support/test-token.sh" token "$pki/key.p8" "$label" "$object"
[ "$(cat token/uri.txt)" = "$uri" ] || fail "the token made for the steps is $(cat token/uri.txt), the steps name $uri"
cp token/pin.txt "$secure/token.pin"
touch -r "$pki/key.p8" "$secure/token.pin"
export SOFTHSM2_CONF=$work/token/softhsm2.conf
export SOURCE_DATE_EPOCH=$(source_date_epoch)
start_tree_tsa documented
python3 - documented.sh "$secure/" "$module" "$first_server" "$refusing_url" "$second_server" "$tsa_url" >steps.sh <<'PY'
import sys
block, secure, module, first, refusing, second, stamping = sys.argv[1:]
text = open(block, encoding="utf-8").read()
for old, new in (("/secure/place/", secure), (module, "/usr/lib/softhsm/libsofthsm2.so"), (first, refusing), (second, stamping)):
    assert old in text, old
    text = text.replace(old, new)
print("set -e\n" + text)
PY
(cd "$steps" && bash "$work/steps.sh") >steps.log 2>&1 || { cat steps.sh steps.log; fail "the release steps fail"; }
version=$(sed -n 's/.*-DKEYVANE_VERSION=\([0-9.]*\).*/\1/p' documented.sh)
for file in "Keyvane-$version-x64.msi" "Keyvane-$version-win64.zip" "Keyvane-$version-x64.json"; do
  [ -f "$steps/build/windows/$file" ] || { ls "$steps/build/windows"; fail "the release steps gave no $file"; }
done
[ "$(grep -c '^ok: ' steps.log)" -eq 4 ] || { cat steps.log; fail "the steps' verification did not pass all four files"; }
echo "ok: the release steps of docs/RELEASE.md give a signed, time-stamped release with its manifest, which verify-release.sh accepts"
