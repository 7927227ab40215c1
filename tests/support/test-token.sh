#!/usr/bin/env bash
# A hardware token for tests, made with SoftHSM: a token of its own in DIR holding a private key
# that never leaves it afterwards.
#   tests/support/test-token.sh DIR KEY.p8 [TOKEN_LABEL [KEY_LABEL]]
# writes into DIR: softhsm2.conf (set SOFTHSM2_CONF to it), tokens/ (the token's store),
# pin.txt (its user PIN, one line) and uri.txt, the key's PKCS#11 URI, by default
#   pkcs11:token=Keyvane%20test%20token;object=codesign;type=private
# The key is imported as unencrypted PKCS#8 (tests/support/test-pki.sh writes key.p8). The PKCS#11
# module is SoftHSM's, /usr/lib/softhsm/libsofthsm2.so (Debian's softhsm2 package).
set -euo pipefail
dir=${1:?usage: test-token.sh DIR KEY.p8 [TOKEN_LABEL [KEY_LABEL]]}
key=${2:?usage: test-token.sh DIR KEY.p8 [TOKEN_LABEL [KEY_LABEL]]}
label=${3:-Keyvane test token}
object=${4:-codesign}
pin=kv-token-pin-58213

mkdir -p "$dir/tokens"
dir=$(cd "$dir" && pwd)
printf 'directories.tokendir = %s/tokens\nobjectstore.backend = file\nlog.level = ERROR\nslots.removable = false\n' \
  "$dir" >"$dir/softhsm2.conf"
export SOFTHSM2_CONF=$dir/softhsm2.conf
softhsm2-util --init-token --free --label "$label" --pin "$pin" --so-pin 7391-so-pin >/dev/null
softhsm2-util --import "$key" --token "$label" --label "$object" --id 01 --pin "$pin" >/dev/null
printf '%s\n' "$pin" >"$dir/pin.txt"
printf 'pkcs11:token=%s;object=%s;type=private\n' "${label// /%20}" "$object" >"$dir/uri.txt"
