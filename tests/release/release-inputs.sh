# What a release engineer brings to a release, made up for the tests (sourced): a vendor code
# other than the demo code, and a 64-bit DLL in the place of the vendor's key runtime (a signed
# package never holds the stand-in). release-trees.sh makes them once for all the trees, with the
# signing identity of tests/support/test-pki.sh and the token of tests/support/test-token.sh.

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

# A 64-bit DLL named as the vendor's runtime is: it only has to be one for the packages. Like a
# vendor's runtime it carries a version resource in US English (0x409), which the MSI's File
# table must take over as it is; the same source gives the same bytes.
write_runtime_dll() { # file
  local work
  work=$(mktemp -d)
  printf 'int keyvane_release_test_runtime(void) { return 0; }\n' >"$work/runtime.c"
  cat >"$work/version.rc" <<'RC'
#include <winver.h>
1 VERSIONINFO
FILEVERSION 9, 2, 0, 17
PRODUCTVERSION 9, 2, 0, 0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_DLL
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "FileDescription", "Key runtime for the release tests\0"
      VALUE "FileVersion", "9.2.0.17\0"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
RC
  x86_64-w64-mingw32-windres "$work/version.rc" -O coff -o "$work/version.o"
  x86_64-w64-mingw32-gcc-posix -shared -Wl,--no-insert-timestamp -o "$1" "$work/runtime.c" "$work/version.o"
  rm -rf "$work"
}
