#!/usr/bin/env bash
# KeyvaneDiag.exe, linked statically, stays at or under 1 MiB.
# usage: size.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: size.sh BUILD_DIR}
limit=$((1024 * 1024))
size=$(stat -c %s "$build/bin/KeyvaneDiag.exe")
if [ "$size" -gt "$limit" ]; then
  echo "FAILED: KeyvaneDiag.exe is $size bytes, more than $limit"
  exit 1
fi
echo "ok: KeyvaneDiag.exe is $size bytes (limit $limit)"
