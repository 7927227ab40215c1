#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need.
# Idempotent: installs only what is missing, and refreshes the package lists only then.
set -euo pipefail

packages=(
  cmake make ninja-build g++ clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix mingw-w64-tools
  googletest libbenchmark-dev libpugixml-dev nlohmann-json3-dev
  wine64 xvfb xauth xdotool imagemagick fonts-wqy-microhei fonts-wine
  python3 locales
  openssl osslsigncode softhsm2 libengine-pkcs11-openssl
  msitools wixl strip-nondeterminism
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

# Wine maps Unix file names through the Linux locale, and takes the ANSI code page from it: it
# opens files whose names hold non-ASCII characters only when that locale exists (a fresh
# Debian has only C.utf8). The tests run under 936, 1252 and 932.
ensure_locales() {
  local name
  for name in zh_CN en_US ja_JP; do
    if ! locale -a 2>/dev/null | grep -qx "$name.utf8"; then
      echo "creating the $name.UTF-8 locale" >&2
      "${as_root[@]}" localedef -i "$name" -f UTF-8 "$name.UTF-8"
    fi
  done
}

if [ "${#missing[@]}" -eq 0 ]; then
  ensure_locales
  exit 0
fi

echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
ensure_locales
