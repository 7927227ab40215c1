#!/usr/bin/env python3
"""Points a PE image's load-configuration directory at the structure in its .ldcfg section.

GNU ld (2.40) links the structure but leaves the data directory empty, so the loader would never
read it. Run on every shipped image after linking and before signing; the result depends only on
the input bytes, so the release stays reproducible. The PE checksum is recomputed when the linker
wrote one.

It also pads the image to a multiple of 8 bytes, as Authenticode signing does before the
signature: objcopy leaves a string table of odd size at the end (for the section name
.gnu_debuglink), and taking the signature off again must give back these bytes.
usage: pe-load-config.py IMAGE
"""
import struct
import sys

import peimage

SECTION = ".ldcfg"


def fail(message):
    sys.exit(f"pe-load-config: {message}")


def pe_checksum(data, checksum_offset):
    total = 0
    padded = data + b"\0" * (len(data) % 2)
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    # The checksum field itself counts as zero.
    for (word,) in struct.iter_unpack("<H", data[checksum_offset:checksum_offset + 4]):
        total -= word
        if total < 0:
            total += 0xFFFF
    total = (total & 0xFFFF) + (total >> 16)
    total = (total + (total >> 16)) & 0xFFFF
    return total + len(data)


def pad_to_signature_alignment(data):
    data.extend(b"\0" * (-len(data) % 8))


def main(path):
    data = bytearray(open(path, "rb").read())
    try:
        image = peimage.PeImage(bytes(data))
    except peimage.PeError as error:
        fail(f"{path} is no PE image ({error})")
    if not image.pe32_plus:
        fail(f"{path} is not a 64-bit image")
    section = image.section_named(SECTION)
    if section is None:
        fail(f"{path} has no {SECTION} section: link the load configuration into it")
    size_field = image.read(section.virtual_address, 4)
    size = struct.unpack("<I", size_field)[0] if size_field is not None else 0
    if size == 0 or size > min(section.extent, section.raw_size):
        fail(f"{path}: the structure in {SECTION} gives its size as {size}")
    struct.pack_into("<II", data, image.directory_offset(peimage.DIRECTORY_LOAD_CONFIG), section.virtual_address, size)
    pad_to_signature_alignment(data)
    checksum_offset = image.checksum_offset
    if struct.unpack_from("<I", data, checksum_offset)[0] != 0:
        struct.pack_into("<I", data, checksum_offset, 0)
        struct.pack_into("<I", data, checksum_offset, pe_checksum(bytes(data), checksum_offset))
    open(path, "wb").write(data)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
