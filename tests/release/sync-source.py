#!/usr/bin/env python3
"""Keeps a copy of the checkout as a clone would hold it, with the changes not yet committed (and
nothing that git ignores, such as the build trees), for builds from another source folder.
Only files whose bytes differ are written, and files gone from the checkout are removed, so that
a build in the copy redoes only what changed. What the copy's own builds wrote (its build/) stays.
usage: sync-source.py CHECKOUT COPY"""
import os
import shutil
import subprocess
import sys

LISTING = ".synced-files"


def main(checkout, copy):
    listed = subprocess.run(["git", "-C", checkout, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            check=True, capture_output=True).stdout.split(b"\0")
    names = sorted({name.decode() for name in listed if name and os.path.isfile(os.path.join(checkout, name.decode()))})
    os.makedirs(copy, exist_ok=True)
    written = 0
    for name in names:
        source, target = os.path.join(checkout, name), os.path.join(copy, name)
        with open(source, "rb") as data:
            content = data.read()
        try:
            with open(target, "rb") as data:
                same = data.read() == content
        except OSError:
            same = False
        mode = os.stat(source).st_mode & 0o777
        if not same:
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target + ".sync", "wb") as out:
                out.write(content)
            os.chmod(target + ".sync", mode)
            os.replace(target + ".sync", target)
            written += 1
        elif os.stat(target).st_mode & 0o777 != mode:
            os.chmod(target, mode)
    listing = os.path.join(copy, LISTING)
    before = open(listing, encoding="utf-8").read().split("\n") if os.path.exists(listing) else []
    kept = set(names)
    for name in before:
        if name and name not in kept and os.path.isfile(os.path.join(copy, name)):
            os.remove(os.path.join(copy, name))
    with open(listing, "w", encoding="utf-8") as out:
        out.write("\n".join(names) + "\n")
    print("sync-source: %s: %d of %d files written" % (copy, written, len(names)))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
