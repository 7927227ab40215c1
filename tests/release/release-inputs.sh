# What the release tests share (sourced): a copy of the source tree, and what a release engineer
# brings to a signed release, made up for the tests: a signing identity with its chain, a vendor
# code other than the demo code, and a 64-bit DLL in the place of the vendor's key runtime (a
# signed package never holds the stand-in). release-trees.sh makes them once for all the trees.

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

# In the current folder, as a release is signed: the throwaway certificates of
# tests/support/test-pki.sh (root.pem, certificate.pem with the chain, key.pem, encrypted-key.pem
# with password.txt, identity.p12, the time-stamping authorities).
write_signing_chain() {
  source "$(dirname "${BASH_SOURCE[0]}")/../support/test-pki.sh"
  write_test_pki . "$@"
}

# A copy of the checkout as a clone would hold it, with the changes not yet committed (and
# nothing that git ignores, such as the build trees).
copy_source_tree() { # source destination
  mkdir -p "$2"
  (cd "$1" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --ignore-failed-read) | tar -xf - -C "$2"
}
