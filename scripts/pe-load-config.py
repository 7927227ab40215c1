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

SECTION = b".ldcfg"
LOAD_CONFIG_DIRECTORY = 10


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
    if data[:2] != b"MZ":
        fail(f"{path} is no PE image")
    nt = struct.unpack_from("<I", data, 0x3C)[0]
    if data[nt:nt + 4] != b"PE\0\0":
        fail(f"{path} is no PE image")
    sections_count, optional_size = struct.unpack_from("<H12xH", data, nt + 6)
    optional = nt + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        fail(f"{path} is not a 64-bit image")
    checksum_offset = optional + 64
    directories = optional + 112
    table = optional + optional_size
    for index in range(sections_count):
        header = table + 40 * index
        name = bytes(data[header:header + 8]).rstrip(b"\0")
        if name != SECTION:
            continue
        virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<4I", data, header + 8)
        size = struct.unpack_from("<I", data, raw_offset)[0]
        if size == 0 or size > min(virtual_size, raw_size):
            fail(f"{path}: the structure in {SECTION.decode()} gives its size as {size}")
        struct.pack_into("<II", data, directories + 8 * LOAD_CONFIG_DIRECTORY, rva, size)
        pad_to_signature_alignment(data)
        if struct.unpack_from("<I", data, checksum_offset)[0] != 0:
            struct.pack_into("<I", data, checksum_offset, 0)
            struct.pack_into("<I", data, checksum_offset, pe_checksum(bytes(data), checksum_offset))
        open(path, "wb").write(data)
        return
    fail(f"{path} has no {SECTION.decode()} section: link the load configuration into it")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
