# What a release engineer brings to a signed release, made up for the tests (sourced): a vendor
# code other than the demo code, and a 64-bit DLL in the place of the vendor's key runtime
# (a signed package never holds the stand-in).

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
