#!/usr/bin/env bash
# The runtime files that KeyvaneDiag's tests read, made beside the built programs, in
# BIN_DIR/runtime-files: the stand-in signed and time-stamped by a chain of its own (a throwaway
# root, a code-signing leaf and a time-stamping authority, made here, which nothing trusts), the
# same file changed by one byte after signing, a file of more bytes than KeyvaneDiag reads at a
# time, and what they hold: signature.txt (the signer's and issuer's names, the time-stamp's
# time, as the report must give them) and digests.txt (sha256sum of every runtime file the tests
# hand KeyvaneDiag). Offline: osslsigncode answers as its own time-stamping authority.
# usage: make-runtime-files.sh BIN_DIR
set -euo pipefail
bin=$(cd "${1:?usage: make-runtime-files.sh BIN_DIR}" && pwd)
out="$bin/runtime-files"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$work"

# Names with Chinese characters, so that the report's reading of them is seen to be UTF-8 whole.
signer="岚拓科技测试代码签名"
issuer="岚拓测试根证书"
certificate() { # name subject issuer(name, or "self") extensions
  printf '%b' "$4" >"$1.ext"
  openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -utf8 -subj "$2" 2>/dev/null
  if [ "$3" = self ]; then
    openssl x509 -req -in "$1.csr" -signkey "$1.key" -days 3650 -extfile "$1.ext" -out "$1.pem" 2>/dev/null
  else
    openssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" -set_serial "0x$(openssl rand -hex 8)" -days 3650 \
      -extfile "$1.ext" -out "$1.pem" 2>/dev/null
  fi
}
certificate root "/CN=$issuer" self 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n'
certificate leaf "/CN=$signer" root 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n'
certificate tsa "/CN=Keyvane test time-stamping" root \
  'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n'
cat leaf.pem root.pem >chain.pem
cat tsa.pem root.pem >tsa-chain.pem

# A whole second, as the time-stamp holds it.
time_stamp=$(date -u +%s)
# osslsigncode writes no file that exists already: the last build's goes first.
rm -f "$out/liblthasp-signed.dll"
osslsigncode sign -certs chain.pem -key leaf.key -TSA-certs tsa-chain.pem -TSA-key tsa.key -TSA-time "$time_stamp" \
  -in "$bin/liblthasp.dll" -out "$out/liblthasp-signed.dll" >sign.log 2>&1 || { cat sign.log; exit 1; }
osslsigncode verify -CAfile root.pem -TSA-CAfile root.pem -in "$out/liblthasp-signed.dll" >verify.log 2>&1 ||
  { cat verify.log; exit 1; }
grep -q "Timestamp time:" verify.log || { cat verify.log; echo "no time-stamp in the signature" >&2; exit 1; }

# One byte of the DOS stub's message changed: the code still runs, the digest no longer matches.
python3 - "$out/liblthasp-signed.dll" "$out/liblthasp-signed-changed.dll" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.index(b"This program cannot be run in DOS mode")
data[at] ^= 0x20
open(sys.argv[2], "wb").write(data)
PY

# More bytes than one read takes, and not a multiple of anything: 3 x 256 KiB + 1007, none of them
# a PE image's.
python3 - "$out/larger-than-a-piece.bin" <<'PY'
import hashlib, sys
size = 3 * 256 * 1024 + 1007
data = b"".join(hashlib.sha256(b"runtime %d" % i).digest() for i in range(size // 32 + 1))[:size]
open(sys.argv[1], "wb").write(data)
PY

{
  echo "signer=$signer"
  echo "issuer=$issuer"
  echo "timeStamp=$(date -u -d "@$time_stamp" +%Y-%m-%dT%H:%M:%SZ)"
} >"$out/signature.txt"
(cd "$bin" && sha256sum liblthasp.dll liblthasp-misbehaves.dll liblthasp-no-free.dll liblthasp-no-get-info.dll \
  liblthasp-with-helper.dll liblthasp-version-2.dll) >"$work/digests.txt"
(cd "$out" && sha256sum liblthasp-signed.dll liblthasp-signed-changed.dll larger-than-a-piece.bin) >>"$work/digests.txt"
mv "$work/digests.txt" "$out/digests.txt"
