#!/usr/bin/env bash
# Throwaway certificates for tests that sign and time-stamp: nothing trusts them unless told to.
#   tests/support/test-pki.sh DIR [LEAF_DAYS]
# writes into DIR (made if missing):
#   root.pem, intermediate.pem        a code-signing root and intermediate (CAs, ten years)
#   leaf.pem, leaf.key                a 3072-bit code-signing leaf, valid from now for LEAF_DAYS
#                                     days (3 unless given), so that a test can check a signature
#                                     at a date after the leaf has expired
#   certificate.pem, chain.pem        the leaf with intermediate and root; intermediate and root
#   key.pem, encrypted-key.pem        the leaf's key, plain and encrypted with password.txt
#   key.p8                            the leaf's key as unencrypted PKCS#8 (for a token's import)
#   identity.p12                      leaf, chain and key in one, encrypted with password.txt
#   tsa-root.pem, tsa.pem, tsa.key    a time-stamping authority with a root of its own
#   tsa-chain.pem                     tsa.pem followed by tsa-root.pem
#   other-tsa-root.pem, other-tsa.pem, other-tsa.key, other-tsa-chain.pem
#                                     a second, unrelated time-stamping authority
# Sourced, it defines write_test_pki DIR [LEAF_DAYS] and leaves the current folder as it was.
# tests/support/timestamp-server.py serves RFC 3161 time-stamps from tsa.pem and tsa.key.

# certificate NAME SUBJECT ISSUER(name, or "self") DAYS EXTENSIONS, in the current folder
test_pki_certificate() {
  local name=$1 subject=$2 issuer=$3 days=$4 extensions=$5
  printf '%b' "$extensions" >"$name.ext"
  openssl req -new -newkey rsa:3072 -nodes -keyout "$name.key" -out "$name.csr" -subj "$subject" 2>/dev/null
  if [ "$issuer" = self ]; then
    openssl x509 -req -in "$name.csr" -signkey "$name.key" -days "$days" -extfile "$name.ext" -out "$name.pem" 2>/dev/null
  else
    openssl x509 -req -in "$name.csr" -CA "$issuer.pem" -CAkey "$issuer.key" -set_serial "0x$(openssl rand -hex 8)" \
      -days "$days" -extfile "$name.ext" -out "$name.pem" 2>/dev/null
  fi
  rm -f "$name.csr" "$name.ext"
}

write_test_pki() { # DIR [LEAF_DAYS]
  local dir=$1 leaf_days=${2:-3}
  local ca='basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n'
  local tsa='basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n'
  mkdir -p "$dir"
  (
    set -e
    cd "$dir"
    test_pki_certificate root "/CN=Keyvane test root" self 3650 "$ca"
    test_pki_certificate intermediate "/CN=Keyvane test intermediate" root 3650 \
      'basicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\n'
    test_pki_certificate leaf "/CN=Keyvane test signer" intermediate "$leaf_days" \
      'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n'
    openssl verify -CAfile root.pem -untrusted intermediate.pem leaf.pem >/dev/null
    cat leaf.pem intermediate.pem root.pem >certificate.pem
    cat intermediate.pem root.pem >chain.pem
    cp leaf.key key.pem
    openssl pkcs8 -topk8 -nocrypt -in key.pem -out key.p8
    echo "throwaway password" >password.txt
    openssl pkey -in key.pem -aes256 -passout file:password.txt -out encrypted-key.pem
    openssl pkcs12 -export -inkey key.pem -in leaf.pem -certfile chain.pem -passout file:password.txt -out identity.p12

    local prefix
    for prefix in "" other-; do
      test_pki_certificate "${prefix}tsa-root" "/CN=Keyvane test ${prefix}time-stamping root" self 3650 "$ca"
      test_pki_certificate "${prefix}tsa" "/CN=Keyvane test ${prefix}time-stamping" "${prefix}tsa-root" 3650 "$tsa"
      openssl verify -CAfile "${prefix}tsa-root.pem" "${prefix}tsa.pem" >/dev/null
      cat "${prefix}tsa.pem" "${prefix}tsa-root.pem" >"${prefix}tsa-chain.pem"
    done
  ) || { echo "test-pki: making the throwaway certificates in $dir failed" >&2; return 1; }
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  write_test_pki "${1:?usage: test-pki.sh DIR [LEAF_DAYS]}" "${2:-3}"
fi
