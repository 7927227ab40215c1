#!/usr/bin/env bash
# The release tests' shared build trees, each a CTest fixture, kept between runs under the build
# folder and built again only where their inputs changed (ninja decides; a tree is configured
# again only when its settings changed).
#   release-trees.sh SOURCE_DIR TREES_DIR inputs      the inputs all trees share (once, and again
#                                                      when their scripts change or the signing
#                                                      certificate nears its end)
#   release-trees.sh SOURCE_DIR TREES_DIR build TREE  configure and build one tree's release
# Sourced (after setting source_dir and trees), it gives the tests the trees' places:
# tree_dir TREE, tree_source TREE, and $inputs, $pki, $token.
#
# The trees, all release builds with the release inputs (a vendor code of their own, a runtime
# DLL in the vendor's place), tests off:
#   unsigned             from a copy of the checkout, into a folder outside that copy
#   unsigned-elsewhere   the same from a second copy in another place, into another folder
#   signed-pkcs12        a PKCS#12 file; time-stamps from a refusing server, then a working one
#   signed-pem           a PEM chain with an encrypted key and its password file
#   signed-token         a PEM chain with the key on a SoftHSM token (a pkcs11: URI with ';'),
#                        the PIN in a file
#   signed-without-timestamp  a PEM chain and a plain key, KEYVANE_SIGN_WITHOUT_TIMESTAMP=ON
# Each signed tree's time-stamping server runs only while its tree builds, on ports of its own
# that stay the same from run to run (so that the configured URLs do not change).

tree_dir() { # TREE
  case "$1" in
    unsigned) echo "$trees/unsigned" ;;
    unsigned-elsewhere) echo "$trees/elsewhere/out" ;;
    *) echo "$trees/$1" ;;
  esac
}
tree_source() { # TREE: the source folder it is built from
  case "$1" in
    unsigned) echo "$trees/sources/a/keyvane" ;;
    unsigned-elsewhere) echo "$trees/sources/b/in/a/deeper/place/keyvane" ;;
    *) echo "$source_dir" ;;
  esac
}
inputs=${trees:-.}/inputs
pki=$inputs/pki
token=$inputs/token

# The one time of the packages: the checkout's last commit, for copies (which hold no history) too.
source_date_epoch() {
  git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 315532800
}

# Starts tests/support/timestamp-server.py on this tree's ports (the next free pair when they are
# taken) and sets tsa_url and refusing_url; the server ends with the calling script.
start_tree_tsa() { # TREE
  local base attempt ready=$trees/.tsa-$1.ready
  base=$(printf '%s' "$(tree_dir "$1")" | cksum | cut -d' ' -f1)
  # Below the ephemeral ports (32768 and up), where clients come and go.
  base=$((20000 + base % 12000 / 2 * 2))
  for attempt in 0 2 4 6 8 10 12 14; do
    rm -f "$ready"
    python3 "$source_dir/tests/support/timestamp-server.py" --signer "$pki/tsa.pem" --key "$pki/tsa.key" \
      --chain "$pki/tsa-chain.pem" --ready "$ready" --port $((base + attempt)) --refusing-port $((base + attempt + 1)) \
      --lifetime 1800 >/dev/null 2>>"$trees/.tsa-$1.log" &
    tsa_pid=$!
    while kill -0 "$tsa_pid" 2>/dev/null && [ ! -s "$ready" ]; do sleep 0.1; done
    if [ -s "$ready" ]; then
      local port refusing
      read -r port refusing <"$ready"
      tsa_url=http://127.0.0.1:$port/
      refusing_url=http://127.0.0.1:$refusing/
      return 0
    fi
  done
  echo "FAILED: no time-stamping server could be started for $1" >&2
  return 1
}

make_inputs() {
  local stamp want
  want=$(cat "$source_dir/tests/release/release-inputs.sh" "$source_dir/tests/support/test-pki.sh" \
    "$source_dir/tests/support/test-token.sh" | sha256sum | cut -d' ' -f1)
  stamp=$inputs/.made-by
  # Kept while its scripts are unchanged and the signing leaf (valid for 3 days) has 36 hours left.
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && openssl x509 -checkend 129600 -noout -in "$pki/leaf.pem" >/dev/null 2>&1; then
    echo "ok: the release inputs in $inputs are kept"
    return 0
  fi
  source "$source_dir/tests/release/release-inputs.sh"
  source "$source_dir/tests/support/test-pki.sh"
  # Made in place (the token's configuration names its folder); the stamp, written last, says
  # they are whole.
  rm -rf "$inputs"
  mkdir -p "$inputs"
  write_vendor_code "$inputs/vendor-code.txt" release
  write_runtime_dll "$inputs/liblthasp.dll"
  write_test_pki "$inputs/pki"
  "$source_dir/tests/support/test-token.sh" "$inputs/token" "$inputs/pki/key.p8"
  echo "$want" >"$stamp"
  echo "ok: the release inputs were made anew in $inputs"
}

# The signing lines of a build's log, kept per file: a later build that signs only some files
# replaces only their lines, so signing.log always says how each file was last signed.
keep_signing_lines() { # build log, signing log
  python3 - "$1" "$2" <<'PY'
import re, sys
new = [line.rstrip("\n") for line in open(sys.argv[1], encoding="utf-8", errors="replace")
       if re.match(r"-- Sign(ed|ing) \S+", line)]
def name(line):
    return re.match(r"-- Sign(?:ed|ing) ([^,: ]+)", line).group(1)
try:
    old = [line.rstrip("\n") for line in open(sys.argv[2], encoding="utf-8")]
except OSError:
    old = []
renewed = {name(line) for line in new}
with open(sys.argv[2], "w", encoding="utf-8") as out:
    for line in [line for line in old if name(line) not in renewed] + new:
        out.write(line + "\n")
PY
}

build_tree() { # TREE
  local tree=$1 dir source settings=() epoch
  dir=$(tree_dir "$tree")
  source=$(tree_source "$tree")
  case "$tree" in
    unsigned | unsigned-elsewhere)
      python3 "$source_dir/tests/release/sync-source.py" "$source_dir" "$source" ;;
    signed-pkcs12)
      start_tree_tsa "$tree"
      settings=(-DKEYVANE_SIGN_PKCS12="$pki/identity.p12" -DKEYVANE_SIGN_PASSWORD_FILE="$pki/password.txt"
        "-DKEYVANE_SIGN_TIMESTAMP_URL=$refusing_url;$tsa_url") ;;
    signed-pem)
      start_tree_tsa "$tree"
      settings=(-DKEYVANE_SIGN_CERTIFICATE="$pki/certificate.pem" -DKEYVANE_SIGN_KEY="$pki/encrypted-key.pem"
        -DKEYVANE_SIGN_PASSWORD_FILE="$pki/password.txt" "-DKEYVANE_SIGN_TIMESTAMP_URL=$tsa_url") ;;
    signed-token)
      start_tree_tsa "$tree"
      export SOFTHSM2_CONF=$token/softhsm2.conf
      settings=(-DKEYVANE_SIGN_CERTIFICATE="$pki/certificate.pem" "-DKEYVANE_SIGN_KEY=$(cat "$token/uri.txt")"
        -DKEYVANE_SIGN_PKCS11_MODULE=/usr/lib/softhsm/libsofthsm2.so -DKEYVANE_SIGN_PASSWORD_FILE="$token/pin.txt"
        "-DKEYVANE_SIGN_TIMESTAMP_URL=$tsa_url") ;;
    signed-without-timestamp)
      settings=(-DKEYVANE_SIGN_CERTIFICATE="$pki/certificate.pem" -DKEYVANE_SIGN_KEY="$pki/key.pem"
        -DKEYVANE_SIGN_WITHOUT_TIMESTAMP=ON) ;;
    *) echo "FAILED: no release tree named $tree" >&2; return 2 ;;
  esac
  epoch=$(source_date_epoch)
  export SOURCE_DATE_EPOCH=$epoch
  settings=(-DCMAKE_BUILD_TYPE=Release -DKEYVANE_BUILD_TESTS=OFF -DKEYVANE_VENDOR_CODE_FILE="$inputs/vendor-code.txt"
    -DKEYVANE_RUNTIME_FILE="$inputs/liblthasp.dll" "${settings[@]}")
  mkdir -p "$dir"
  # Configured again only when the settings (or the packages' time) changed; ninja runs CMake
  # again by itself when a CMakeLists.txt did.
  local wanted
  wanted=$(printf '%s\n' "$source" "$epoch" "${settings[@]}")
  if [ ! -f "$dir/CMakeCache.txt" ] || [ "$(cat "$dir/.tree-settings" 2>/dev/null)" != "$wanted" ]; then
    rm -f "$dir/.tree-settings"
    cmake -S "$source" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
      -U 'KEYVANE_SIGN_*' "${settings[@]}" >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; echo "FAILED: configuring $tree"; return 1; }
    printf '%s' "$wanted" >"$dir/.tree-settings"
  fi
  # -v: the log holds every command line, which the token's test searches for the PIN.
  if ! cmake --build "$dir" --target release -j 4 -v >"$dir/build.log" 2>&1; then
    cat "$dir/build.log"
    echo "FAILED: building the release of $tree"
    return 1
  fi
  keep_signing_lines "$dir/build.log" "$dir/signing.log"
  echo "ok: $tree: $(grep -c '^\[' "$dir/build.log" || true) build steps in $dir"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  source_dir=$(cd "${1:?usage: release-trees.sh SOURCE_DIR TREES_DIR inputs|build TREE}" && pwd)
  mkdir -p "${2:?}"
  trees=$(cd "$2" && pwd)
  inputs=$trees/inputs pki=$trees/inputs/pki token=$trees/inputs/token
  case "${3:?}" in
    inputs) make_inputs ;;
    build) build_tree "${4:?usage: release-trees.sh SOURCE_DIR TREES_DIR build TREE}" ;;
    *) echo "usage: release-trees.sh SOURCE_DIR TREES_DIR inputs|build TREE" >&2; exit 2 ;;
  esac
fi
