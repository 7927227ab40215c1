# What the release tests share (sourced): a copy of the source tree, and what a release engineer
# brings to a signed release, made up for the tests: a signing identity with its chain, a vendor
# code other than the demo code, and a 64-bit DLL in the place of the vendor's key runtime (a
# signed package never holds the stand-in).

# A vendor code that is not the demo code: 738 bytes are 984 Base64 characters, with a comment
# and line breaks.
write_vendor_code() { # file, seed
  python3 - "$2" >"$1" <<'PY'
import base64, hashlib, sys
seed = sys.argv[1].encode()
data = b"".join(hashlib.sha256(b"Keyvane %s vendor code %d" % (seed, i)).digest() for i in range(24))[:738]
text = base64.b64encode(data).decode()
assert len(text) == 984
print("# a %s vendor code, for the release tests" % sys.argv[1])
for at in range(0, 984, 76):
    print(text[at:at + 76])
PY
}

# A 64-bit DLL named as the vendor's runtime is: it only has to be one for the packages.
write_runtime_dll() { # file
  local source
  source=$(mktemp --suffix=.c)
  printf 'int keyvane_release_test_runtime(void) { return 0; }\n' >"$source"
  x86_64-w64-mingw32-gcc-posix -shared -o "$1" "$source"
  rm -f "$source"
}

signing_certificate() { # name subject issuer(name, or "self") extensions
  local name=$1 subject=$2 issuer=$3 extensions=$4
  printf '%b' "$extensions" >"$name.ext"
  openssl req -new -newkey rsa:3072 -nodes -keyout "$name.key" -out "$name.csr" -subj "$subject" 2>/dev/null
  if [ "$issuer" = self ]; then
    openssl x509 -req -in "$name.csr" -signkey "$name.key" -days 2 -extfile "$name.ext" -out "$name.pem" 2>/dev/null
  else
    openssl x509 -req -in "$name.csr" -CA "$issuer.pem" -CAkey "$issuer.key" -set_serial "0x$(openssl rand -hex 8)" \
      -days 2 -extfile "$name.ext" -out "$name.pem" 2>/dev/null
  fi
}

# In the current folder, as a release is signed: a throwaway root, an intermediate and a
# 3072-bit leaf (root.pem, intermediate.pem; certificate.pem, the leaf with its chain; key.pem
# and encrypted-key.pem with password.txt; identity.p12, all in one), and a time-stamping
# authority's certificate and key (tsa.pem, tsa.key).
write_signing_chain() {
  signing_certificate root "/CN=Keyvane test root" self 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n'
  signing_certificate intermediate "/CN=Keyvane test intermediate" root \
    'basicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\n'
  signing_certificate leaf "/CN=Keyvane test signer" intermediate \
    'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n'
  signing_certificate tsa "/CN=Keyvane test time-stamping" root \
    'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n'
  openssl verify -CAfile root.pem -untrusted intermediate.pem leaf.pem >/dev/null || { echo "FAILED: the throwaway chain does not verify"; return 1; }
  [ "$(openssl x509 -in leaf.pem -noout -text | grep -c 'Public-Key: (3072 bit)')" -eq 1 ] || { echo "FAILED: the leaf's key is not 3072 bits"; return 1; }
  cat leaf.pem intermediate.pem root.pem >certificate.pem
  cat intermediate.pem root.pem >chain.pem
  cp leaf.key key.pem
  echo "throwaway password" >password.txt
  openssl pkey -in key.pem -aes256 -passout file:password.txt -out encrypted-key.pem
  openssl pkcs12 -export -inkey key.pem -in leaf.pem -certfile chain.pem -passout file:password.txt -out identity.p12
}

# A copy of the checkout as a clone would hold it, with the changes not yet committed (and
# nothing that git ignores, such as the build trees).
copy_source_tree() { # source destination
  mkdir -p "$2"
  (cd "$1" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --ignore-failed-read) | tar -xf - -C "$2"
}
