#!/usr/bin/env bash
# Signatures that outlive their certificate: the signing leaf is valid for a few days only. Both
# programs and the MSI of a release signed with time-stamps carry an RFC 3161 time-stamp that
# verifies against the time-stamping authority's root, and at a date after the leaf has expired
# they still verify; the same files of a release signed without time-stamps verify now and no
# longer then ("certificate has expired").
# usage: timestamps.sh SOURCE_DIR TREES_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: timestamps.sh SOURCE_DIR TREES_DIR}" && pwd)
trees=$(cd "${2:?}" && pwd)
source "$source_dir/tests/release/release-trees.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# Two days after the leaf's end, and the leaf's start, as Unix times.
expiry=$(date -d "$(openssl x509 -enddate -noout -in "$pki/leaf.pem" | cut -d= -f2)" +%s)
start=$(date -d "$(openssl x509 -startdate -noout -in "$pki/leaf.pem" | cut -d= -f2)" +%s)
[ $((expiry - start)) -le $((7 * 86400)) ] || fail "the signing leaf is valid for more than a few days"
later=$((expiry + 2 * 86400))

verify() { # file, log, osslsigncode options...
  local file=$1 log=$2
  shift 2
  osslsigncode verify -CAfile "$pki/root.pem" -TSA-CAfile "$pki/tsa-root.pem" "$@" -in "$file" >"$log" 2>&1
}

for tree in signed-pkcs12 signed-without-timestamp; do
  dir=$(tree_dir "$tree")
  for file in "$dir/bin/Keyvane.exe" "$dir/bin/KeyvaneDiag.exe" "$dir"/Keyvane-*-x64.msi; do
    name="$tree: $(basename "$file")"
    [ -f "$file" ] || fail "$name: no such file"
    verify "$file" "$work/now.log" || { cat "$work/now.log"; fail "$name does not verify now"; }
    status=0
    verify "$file" "$work/later.log" -time "$later" || status=$?
    if [ "$tree" = signed-pkcs12 ]; then
      grep -qx "Timestamp Server Signature verification: ok" "$work/now.log" ||
        { cat "$work/now.log"; fail "$name carries no time-stamp that verifies against the TSA's root"; }
      [ "$status" -eq 0 ] && grep -qx "Signature verification: ok" "$work/later.log" ||
        { cat "$work/later.log"; fail "$name no longer verifies after its certificate expired, although time-stamped"; }
      echo "ok: $name: time-stamped, and it still verifies two days after its certificate expired"
    else
      grep -qx "Timestamp is not available" "$work/now.log" || { cat "$work/now.log"; fail "$name carries a time-stamp"; }
      [ "$status" -ne 0 ] && grep -q "certificate has expired" "$work/later.log" ||
        { cat "$work/later.log"; fail "$name, without a time-stamp, still verifies after its certificate expired"; }
      echo "ok: $name: without a time-stamp it verifies now, and no longer once its certificate has expired"
    fi
  done
done
