#!/usr/bin/env python3
"""Writes the small PE images of the PE reader's table (pe-images.json), byte by byte, each made
to show one rule of where an RVA lies or which version resource counts.
  make-fixtures.py DIR     writes them into DIR (the table's test compares them with the
                           committed ones, so the files and this script stay one)"""
import os
import struct
import sys

FILE_ALIGNMENT = 0x200


def version_block(key, value=b"", children=(), text=False):
    """One block of a version resource: length, value length, type, key, value, children."""
    body = struct.pack("<HHH", 0, len(value) // 2 if text else len(value), 1 if text else 0)
    body += (key + "\0").encode("utf-16-le")
    body += b"\0" * (-len(body) % 4) + value
    for child in children:
        body += b"\0" * (-len(body) % 4) + child
    return struct.pack("<H", len(body)) + body[2:]


def version_resource(version, translations=None):
    numbers = [int(part) for part in version.split(".")]
    ms, ls = numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3]
    fixed = struct.pack("<13I", 0xFEEF04BD, 0x10000, ms, ls, ms, ls, 0x3F, 0, 0x40004, 2, 0, 0, 0)
    children = []
    if translations is not None:
        value = b"".join(struct.pack("<HH", language, codepage) for language, codepage in translations)
        children.append(version_block("VarFileInfo", children=[version_block("Translation", value)]))
    return version_block("VS_VERSION_INFO", fixed, children)


def resource_section(address, versions, data_rva_override=None):
    """A .rsrc holding RT_VERSION entries: [(name (int id or str), language, data)], named ones first
    as the format wants them. data_rva_override points every data entry elsewhere."""
    named = [entry for entry in versions if isinstance(entry[0], str)]
    numbered = sorted((entry for entry in versions if not isinstance(entry[0], str)), key=lambda entry: entry[0])
    entries = named + numbered
    # Layout: root (1 entry), type directory (n entries), one language directory per name,
    # the data entries, the name strings, the data.
    root_size = 16 + 8
    type_size = 16 + 8 * len(entries)
    language_at = root_size + type_size
    data_entry_at = language_at + (16 + 8) * len(entries)
    strings_at = data_entry_at + 16 * len(entries)
    strings = b""
    string_offsets = []
    for name, _, _ in named:
        string_offsets.append(strings_at + len(strings))
        strings += struct.pack("<H", len(name)) + name.encode("utf-16-le")
    data_at = strings_at + len(strings)
    data_at += -data_at % 4
    blob = b""
    data_offsets = []
    for _, _, data in entries:
        data_offsets.append(data_at + len(blob))
        blob += data + b"\0" * (-len(data) % 4)

    out = struct.pack("<IIHHHH", 0, 0, 0, 0, 0, 1) + struct.pack("<II", 16, 0x80000000 | root_size)
    out += struct.pack("<IIHHHH", 0, 0, 0, 0, len(named), len(numbered))
    for index, (name, _, _) in enumerate(entries):
        key = 0x80000000 | string_offsets[index] if isinstance(name, str) else name
        out += struct.pack("<II", key, 0x80000000 | (language_at + 24 * index))
    for index, (_, language, _) in enumerate(entries):
        out += struct.pack("<IIHHHH", 0, 0, 0, 0, 0, 1) + struct.pack("<II", language, data_entry_at + 16 * index)
    for index, (_, _, data) in enumerate(entries):
        rva = data_rva_override if data_rva_override is not None else address + data_offsets[index]
        out += struct.pack("<IIII", rva, len(data), 0, 0)
    out += strings
    out += b"\0" * (data_at - len(out)) + blob
    return out


def image(sections, machine=0x8664, directories=None, cut_at=None):
    """A PE image: sections as (name, virtual address, virtual size, raw bytes, raw size)."""
    pe32_plus = machine == 0x8664
    directories = directories or {}
    optional_size = (112 if pe32_plus else 96) + 16 * 8
    headers_end = 0x40 + 24 + optional_size + 40 * len(sections)
    size_of_headers = headers_end + (-headers_end % FILE_ALIGNMENT)
    image_size = max([0x1000] + [address + max(vsize, len(raw), 1) for _, address, vsize, raw, _ in sections])
    image_size += -image_size % 0x1000
    if pe32_plus:
        optional = struct.pack("<HBBIIIIIQIIHHHHHHIIIIHHQQQQII", 0x20B, 2, 40, 0, 0, 0, 0x1000, 0x1000, 0x140000000,
                               0x1000, FILE_ALIGNMENT, 6, 0, 0, 0, 6, 0, 0, image_size, size_of_headers, 0, 2, 0x160,
                               0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    else:
        optional = struct.pack("<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII", 0x10B, 2, 40, 0, 0, 0, 0x1000, 0x1000, 0, 0x400000,
                               0x1000, FILE_ALIGNMENT, 6, 0, 0, 0, 6, 0, 0, image_size, size_of_headers, 0, 2, 0x140,
                               0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    for index in range(16):
        optional += struct.pack("<II", *directories.get(index, (0, 0)))
    coff = struct.pack("<HHIIIHH", machine, len(sections), 0, 0, 0, optional_size, 0x22 if pe32_plus else 0x102)
    table = b""
    raw_data = b""
    raw_offset = size_of_headers
    for name, address, vsize, raw, raw_size in sections:
        table += struct.pack("<8sIIIIIIHHI", name.encode(), vsize, address, raw_size, raw_offset, 0, 0, 0, 0, 0x40000040)
        chunk = raw + b"\0" * (raw_size - len(raw))
        raw_data += chunk
        raw_offset += raw_size
    dos = b"MZ" + b"\0" * 0x3A + struct.pack("<I", 0x40)
    head = dos + b"PE\0\0" + coff + optional + table
    data = head + b"\0" * (size_of_headers - len(head)) + raw_data
    return data[:cut_at] if cut_at is not None else data


def filled(size, seed):
    return bytes((seed + index * 7) & 0xFF for index in range(size))


def fixtures():
    rsrc = 0x2000
    yield "section-virtual-size-zero", image([(".data", 0x1000, 0, filled(0x200, 1), 0x200)])
    # Another section's file data follows, where a reader that forgot the zero fill would look.
    yield "section-zero-filled-tail", image([(".data", 0x1000, 0x1000, filled(0x200, 2), 0x200),
                                             (".rdata", 0x2000, 0x200, filled(0x200, 9), 0x200)])
    yield "section-raw-larger-than-virtual", image([(".data", 0x1000, 0x100, filled(0x200, 3), 0x200),
                                                    (".rdata", 0x2000, 0x80, filled(0x200, 4), 0x200)])
    named_first = resource_section(rsrc, [("VERSION", 0x407, version_resource("9.9.9.9", [(0x407, 1252)])),
                                          (1, 0x409, version_resource("2.3.4.5", [(0x409, 1200), (0x804, 1200)]))])
    yield "version-named-entry-first", image([(".text", 0x1000, 0x10, filled(0x10, 5), 0x200),
                                              (".rsrc", rsrc, len(named_first), named_first, 0x400)],
                                             directories={2: (rsrc, len(named_first))})
    id_two = resource_section(rsrc, [(2, 0x409, version_resource("3.0.0.1", [(0x409, 1200)]))])
    yield "version-id-2-only", image([(".rsrc", rsrc, len(id_two), id_two, 0x200)], directories={2: (rsrc, len(id_two))})
    no_translation = resource_section(rsrc, [(1, 0x804, version_resource("4.5.6.7"))])
    yield "version-without-translation", image([(".rsrc", rsrc, len(no_translation), no_translation, 0x200)],
                                               directories={2: (rsrc, len(no_translation))})
    # The data entry points past the section's file data, into what the loader fills with zeros.
    in_tail = resource_section(rsrc, [(1, 0x409, version_resource("5.0.0.0", [(0x409, 1200)]))],
                               data_rva_override=rsrc + 0x300)
    # Where a reader that forgot the zero fill would look (0x100 into the next section's file
    # data), a whole version resource lies.
    decoy = b"\0" * 0x100 + version_resource("5.0.0.0", [(0x409, 1200)])
    yield "version-data-in-zero-filled-tail", image([(".rsrc", rsrc, 0x1000, in_tail, 0x200),
                                                     (".data", 0x3000, 0x200, decoy, 0x200)],
                                                    directories={2: (rsrc, 0x1000)})
    yield "pe32-i386", image([(".ldcfg", 0x1000, 0x48, struct.pack("<I", 0x48) + filled(0x44, 6), 0x200)],
                             machine=0x14C, directories={10: (0x1000, 0x48)})
    yield "not-pe", b"MZ" + b"\0" * 0x3A + struct.pack("<I", 0x40) + b"NE\0\0" + b"\0" * 0x100
    whole = image([(".text", 0x1000, 0x10, filled(0x10, 7), 0x200), (".data", 0x2000, 0x10, filled(0x10, 8), 0x200)])
    # Cut inside the second section's header.
    yield "cut-short-in-section-table", whole[:0x40 + 24 + 240 + 40 + 20]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, data in fixtures():
        with open(os.path.join(sys.argv[1], name + ".bin"), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
