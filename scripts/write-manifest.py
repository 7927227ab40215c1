#!/usr/bin/env python3
"""Writes the release manifest, Keyvane[-demo]-<version>-x64.json, from the files as shipped.

  write-manifest.py --output FILE --version X.Y.Z --upgrade-code GUID --vendor-code-sha256 HEX
                    --msi FILE --zip FILE --program FILE... --runtime FILE [--msiinfo TOOL]

It holds what deployment tools and auditors need without the build log:
  version, productCode, upgradeCode, packageCode (read from the MSI itself), vendorCodeFingerprint
  (the first 8 hex digits of the vendor code's SHA-256, as docs/RELEASE.md computes it by hand),
  runtimeSha256 (the key runtime the packages hold), and files: {name, sha256} of the MSI, the
  ZIP and each program, as shipped (signed, when signing is configured).
The same files give the same bytes: keys in a fixed order, no time, no path.
"""
import argparse
import hashlib
import json
import os
import re
import subprocess
import sys

DIGEST_MARKER = re.compile(rb"keyvane-vendor-code-sha256:([0-9a-f]{64})")


def fail(message):
    sys.exit("write-manifest: " + message)


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as data:
        for chunk in iter(lambda: data.read(1 << 20), b""):
            digest.update(chunk)
    return digest.hexdigest()


def msiinfo(tool, *arguments):
    done = subprocess.run([tool, *arguments], capture_output=True, text=True)
    if done.returncode != 0:
        fail("msiinfo %s failed: %s" % (" ".join(arguments), done.stderr))
    return done.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--upgrade-code", required=True)
    parser.add_argument("--vendor-code-sha256", required=True)
    parser.add_argument("--msi", required=True)
    parser.add_argument("--zip", required=True)
    parser.add_argument("--program", action="append", required=True)
    parser.add_argument("--runtime", required=True)
    parser.add_argument("--msiinfo", default="msiinfo")
    args = parser.parse_args()

    properties = {}
    for line in msiinfo(args.msiinfo, "export", args.msi, "Property").splitlines()[3:]:
        name, _, value = line.rstrip("\r").partition("\t")
        properties[name] = value
    if properties.get("ProductVersion") != args.version:
        fail("%s is version %s, not %s" % (args.msi, properties.get("ProductVersion"), args.version))
    if properties.get("UpgradeCode", "").strip("{}").upper() != args.upgrade_code.upper():
        fail("%s has the UpgradeCode %s, not {%s}" % (args.msi, properties.get("UpgradeCode"), args.upgrade_code))
    package_code = re.search(r"^Revision number \(UUID\): (\{[0-9A-F-]{36}\})$", msiinfo(args.msiinfo, "suminfo", args.msi),
                             re.M)
    if not properties.get("ProductCode") or package_code is None:
        fail("%s names no ProductCode or package code" % args.msi)

    for program in args.program:
        carried = set(DIGEST_MARKER.findall(open(program, "rb").read()))
        if carried != {args.vendor_code_sha256.encode()}:
            fail("%s carries the vendor code digests %s, this build's is %s"
                 % (program, sorted(digest.decode()[:8] for digest in carried), args.vendor_code_sha256[:8]))

    manifest = {
        "version": args.version,
        "productCode": properties["ProductCode"],
        "upgradeCode": "{%s}" % args.upgrade_code.upper(),
        "packageCode": package_code.group(1),
        "vendorCodeFingerprint": args.vendor_code_sha256[:8],
        "runtimeSha256": sha256(args.runtime),
        "files": [{"name": os.path.basename(path), "sha256": sha256(path)}
                  for path in [args.msi, args.zip] + args.program],
    }
    part = args.output + ".part"
    with open(part, "w", encoding="utf-8", newline="\n") as out:
        json.dump(manifest, out, indent=2, ensure_ascii=False)
        out.write("\n")
    os.replace(part, args.output)
    print("write-manifest: %s (ProductCode %s)" % (os.path.basename(args.output), manifest["productCode"]))


if __name__ == "__main__":
    main()
