#!/usr/bin/env bash
# Checks a release's files as a release engineer or an auditor does:
#   scripts/verify-release.sh --root ROOT.pem --tsa-root TSA-ROOT.pem [--manifest FILE] FILE...
# Exits 0 only when every file passes:
#   - a program or MSI: its Authenticode signature verifies against ROOT.pem (the root your
#     code-signing chain ends in), it covers every byte, and each signature carries an RFC 3161
#     time-stamp that verifies against TSA-ROOT.pem (the time-stamping authority's root), so that
#     it still verifies after the signing certificate has expired;
#   - with a manifest (Keyvane-<version>-x64.json), every file's SHA-256 is the manifest's for
#     its name; a file that carries no signature by nature (the ZIP) is checked this way only.
# Otherwise it names each failing file and why, and exits 1 (2 for wrong usage). osslsigncode's
# exit code says little (it is 0 for a signature without a time-stamp and for a time-stamp that
# does not verify), so its report is read line by line.
set -uo pipefail

usage() {
  echo "usage: verify-release.sh --root ROOT.pem --tsa-root TSA-ROOT.pem [--manifest FILE] FILE..." >&2
  exit 2
}
root="" tsa_root="" manifest="" files=()
while [ $# -gt 0 ]; do
  case "$1" in
    --root) root=${2:-}; shift 2 || usage ;;
    --tsa-root) tsa_root=${2:-}; shift 2 || usage ;;
    --manifest) manifest=${2:-}; shift 2 || usage ;;
    --help | -h) usage ;;
    -*) echo "verify-release: unknown option $1" >&2; usage ;;
    *) files+=("$1"); shift ;;
  esac
done
[ -n "$root" ] && [ -n "$tsa_root" ] && [ "${#files[@]}" -gt 0 ] || usage
for pem in "$root" "$tsa_root" ${manifest:+"$manifest"}; do
  [ -f "$pem" ] || { echo "verify-release: no such file: $pem" >&2; exit 2; }
done
command -v osslsigncode >/dev/null || { echo "verify-release: osslsigncode is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The manifest's hashes, one "name sha256" a line.
if [ -n "$manifest" ]; then
  python3 - "$manifest" >"$work/manifest.txt" <<'PY' || { echo "verify-release: $manifest is no release manifest" >&2; exit 2; }
import json, re, sys
files = json.load(open(sys.argv[1], encoding="utf-8"))["files"]
for entry in files:
    assert re.fullmatch(r"[0-9a-f]{64}", entry["sha256"]) and "\n" not in entry["name"] and " " not in entry["name"]
    print(entry["name"], entry["sha256"])
PY
fi

failed=0
fail() { # file, reason
  echo "FAILED: $1: $2"
  failed=1
}
count() { grep -c -x -- "$1" "$work/verify.txt" || true; }

# Signature and time-stamp of a PE file or an MSI; prints the reason it fails, or nothing.
signature_problem() { # file
  local status=0 signatures
  osslsigncode verify -CAfile "$root" -TSA-CAfile "$tsa_root" -in "$1" >"$work/verify.txt" 2>&1 || status=$?
  if grep -q "No signature found" "$work/verify.txt"; then
    echo "no signature"
    return
  fi
  if grep -q "MISMATCH" "$work/verify.txt"; then
    echo "a changed byte: the file's digest is not the one its signature covers"
    return
  fi
  signatures=$(grep -c "^Signature Index: " "$work/verify.txt" || true)
  if [ "$signatures" -eq 0 ]; then
    echo "osslsigncode found no signature to check: $(grep -v ':error:' "$work/verify.txt" | tail -n 3 | tr '\n' ' ')"
    return
  fi
  if [ "$(count "Signature verification: ok")" -ne "$signatures" ] || [ "$status" -ne 0 ]; then
    local why
    why=$(sed -n 's/.*Verify error: //p; s/^[[:space:]]*Error: //p' "$work/verify.txt" | sort -u | paste -sd';' -)
    echo "the signature does not verify against $root${why:+ ($why)}"
    return
  fi
  if grep -q "^Timestamp is not available" "$work/verify.txt"; then
    echo "no time-stamp: the signature stops verifying when the signing certificate expires"
    return
  fi
  if grep -q "^Timestamp Server Signature verification: failed" "$work/verify.txt" ||
    [ "$(count "Timestamp Server Signature verification: ok")" -ne "$signatures" ]; then
    echo "a time-stamp that does not verify against $tsa_root (from another time-stamping authority)"
    return
  fi
}

for file in "${files[@]}"; do
  name=$(basename -- "$file")
  if [ ! -f "$file" ]; then
    fail "$file" "no such file"
    continue
  fi
  magic=$(head -c 4 -- "$file" | od -An -tx1 | tr -d ' \n')
  checks=()
  case "$magic" in
    4d5a*) kind="program" ;;
    d0cf11e0) kind="MSI" ;;
    *) kind="" ;;
  esac
  if [ -n "$kind" ]; then
    problem=$(signature_problem "$file")
    if [ -n "$problem" ]; then
      fail "$file" "$problem"
      continue
    fi
    tsa=$(sed -n '/^Countersignatures:/,/^$/s/^[[:space:]]*Issuer: //p' "$work/verify.txt" | head -n 1)
    checks+=("signed under $(basename -- "$root"), time-stamped by a TSA under ${tsa:-?}")
  elif [ -z "$manifest" ]; then
    fail "$file" "carries no signature by nature; give --manifest to check it by its SHA-256"
    continue
  fi
  if [ -n "$manifest" ]; then
    expected=$(awk -v name="$name" '$1 == name { print $2 }' "$work/manifest.txt")
    actual=$(sha256sum -- "$file" | cut -d' ' -f1)
    if [ -z "$expected" ]; then
      fail "$file" "not in the manifest $manifest"
      continue
    fi
    if [ "$actual" != "$expected" ]; then
      fail "$file" "its SHA-256 $actual differs from the manifest's $expected"
      continue
    fi
    checks+=("SHA-256 as in the manifest")
  fi
  printf 'ok: %s: %s\n' "$name" "$(IFS=';'; echo "${checks[*]}" | sed 's/;/; /g')"
done
exit "$failed"
