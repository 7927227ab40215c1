#!/usr/bin/env python3
"""Writes images.json beside this script: the one table of PE images that both of the project's
PE readers are held to, pe/PeImage.h (tests/unit/PeImageTest.cpp, natively and under Wine) and
scripts/peimage.py (tests/release/pe-image-table.py). Each row is an image laid out byte by byte,
or a program of the Windows build named by its file, with the facts that a reader must find in
it. The facts are written here by hand, row by row; this script only lays out the bytes (it reads
nothing back), so that any reader, in any language, can be held to the same rows: build each
image from its runs of bytes, read it, compare.

  make-images.py              rewrite images.json
  make-images.py --check      exit 1 when images.json is not what this script writes
  make-images.py --images DIR write each laid-out image of images.json into DIR, one file a row
                              (the PE fuzzer's seeds)

The table also names every fact a row may hold and the readers that know it (FACTS below). A
reader's test checks each fact of a row that it knows, passes over those that only the other
reader knows, and fails on a name that no reader knows.

The address rule the rows hold a reader to: an RVA belongs to the first section with
VirtualAddress <= rva < VirtualAddress + VirtualSize (SizeOfRawData when VirtualSize is 0); it has
file bytes at PointerToRawData + (rva - VirtualAddress) only when rva - VirtualAddress <
SizeOfRawData. An RVA in no section has none.
"""
import json
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, 'images.json')

X64, X86, ARM64 = 0x8664, 0x014C, 0xAA64
NT = 0x40  # where the NT headers begin in every image here


class Bytes:
    def __init__(self, size):
        self.data = bytearray(size)

    def put(self, at, fmt, *values):
        end = at + struct.calcsize(fmt)
        if end > len(self.data):
            self.data.extend(bytes(end - len(self.data)))
        struct.pack_into('<' + fmt, self.data, at, *values)

    def text(self, at, value):
        self.put(at, f'{len(value)}s', value)


IMAGE_BASE_64, IMAGE_BASE_32 = 0x140000000, 0x400000
DLL_CHARACTERISTICS = 0x8160  # high-entropy VA, dynamic base, NX, terminal-server aware


def pe(machine=X64, pe32_plus=True, sections=(), size=0x800, magic=None, directories=16, import_directory=None,
       section_count=None, optional_size=None, directory_entries=()):
    """A PE image: DOS header, NT headers at 0x40, an optional header of PE32+ (or PE32), then the
    section table; sections are (name, VirtualAddress, VirtualSize, SizeOfRawData, PointerToRawData)."""
    image = Bytes(size)
    image.put(0, 'H', 0x5A4D)
    image.put(0x3C, 'I', NT)
    image.put(NT, 'I', 0x00004550)
    optional_size = optional_size if optional_size is not None else 0xF0 if pe32_plus else 0xE0
    image.put(NT + 4, 'HH', machine, len(sections) if section_count is None else section_count)
    image.put(NT + 20, 'HH', optional_size, 0x2022)
    optional = NT + 24
    image.put(optional, 'H', magic if magic is not None else (0x20B if pe32_plus else 0x10B))
    image.put(optional + 40, 'HHHHHH', 6, 1, 2, 3, 6, 2)  # operating system, image, subsystem versions
    image.put(optional + 60, 'I', 0x400)                 # SizeOfHeaders
    image.put(optional + 70, 'H', DLL_CHARACTERISTICS)
    if pe32_plus:
        image.put(optional + 24, 'Q', IMAGE_BASE_64)
    else:
        image.put(optional + 28, 'I', IMAGE_BASE_32)
    count_at = optional + (108 if pe32_plus else 92)
    image.put(count_at, 'I', directories)
    if import_directory:
        image.put(count_at + 4 + 8 * 1, 'II', *import_directory)
    for index, address, length in directory_entries:
        image.put(count_at + 4 + 8 * index, 'II', address, length)
    table = optional + optional_size
    for index, (name, address, virtual_size, raw_size, raw_at) in enumerate(sections):
        header = table + 40 * index
        image.text(header, name.encode())
        image.put(header + 8, 'IIII', virtual_size, address, raw_size, raw_at)
        image.put(header + 36, 'I', 0x40000040)
    return image


def linked(sections, machine=X64, directories=None, cut_at=None):
    """An image laid out as a linker lays one out: a whole optional header of 16 directories, the
    headers padded to the file alignment (0x200), then each section's file data in turn. Sections
    are (name, VirtualAddress, VirtualSize, the bytes of its file data, SizeOfRawData);
    directories are {index: (RVA, size)}."""
    alignment = 0x200
    pe32_plus = machine == X64
    directories = directories or {}
    optional_size = (112 if pe32_plus else 96) + 16 * 8
    headers_end = NT + 24 + optional_size + 40 * len(sections)
    size_of_headers = headers_end + (-headers_end % alignment)
    image_size = max([0x1000] + [address + max(virtual_size, len(raw), 1) for _, address, virtual_size, raw, _ in sections])
    image_size += -image_size % 0x1000
    if pe32_plus:
        optional = struct.pack('<HBBIIIIIQIIHHHHHHIIIIHHQQQQII', 0x20B, 2, 40, 0, 0, 0, 0x1000, 0x1000, IMAGE_BASE_64,
                               0x1000, alignment, 6, 0, 0, 0, 6, 0, 0, image_size, size_of_headers, 0, 2, 0x160,
                               0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    else:
        optional = struct.pack('<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII', 0x10B, 2, 40, 0, 0, 0, 0x1000, 0x1000, 0, IMAGE_BASE_32,
                               0x1000, alignment, 6, 0, 0, 0, 6, 0, 0, image_size, size_of_headers, 0, 2, 0x140,
                               0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    for index in range(16):
        optional += struct.pack('<II', *directories.get(index, (0, 0)))
    coff = struct.pack('<HHIIIHH', machine, len(sections), 0, 0, 0, optional_size, 0x22 if pe32_plus else 0x102)
    table = b''
    raw_data = b''
    raw_offset = size_of_headers
    for name, address, virtual_size, raw, raw_size in sections:
        table += struct.pack('<8sIIIIIIHHI', name.encode(), virtual_size, address, raw_size, raw_offset, 0, 0, 0, 0,
                             0x40000040)
        raw_data += raw + bytes(raw_size - len(raw))
        raw_offset += raw_size
    head = b'MZ' + bytes(0x3A) + struct.pack('<I', NT) + b'PE\0\0' + coff + optional + table
    data = head + bytes(size_of_headers - len(head)) + raw_data
    return bytearray(data[:cut_at] if cut_at is not None else data)


def filled(size, seed):
    """Bytes that are not zeros, so that a reader looking in the wrong place finds something."""
    return bytes((seed + index * 7) & 0xFF for index in range(size))


def version_block(key, value=b'', children=(), text=False):
    """One block of a version resource: length, value length, type, key, value, children."""
    body = struct.pack('<HHH', 0, len(value) // 2 if text else len(value), 1 if text else 0)
    body += (key + '\0').encode('utf-16-le')
    body += bytes(-len(body) % 4) + value
    for child in children:
        body += bytes(-len(body) % 4) + child
    return struct.pack('<H', len(body)) + body[2:]


def version_resource(version, translations=None):
    """VS_VERSION_INFO with its fixed file information and, given translations ((language,
    code page) pairs), VarFileInfo\\Translation."""
    numbers = [int(part) for part in version.split('.')]
    ms, ls = numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3]
    fixed = struct.pack('<13I', 0xFEEF04BD, 0x10000, ms, ls, ms, ls, 0x3F, 0, 0x40004, 2, 0, 0, 0)
    children = []
    if translations is not None:
        value = b''.join(struct.pack('<HH', language, codepage) for language, codepage in translations)
        children.append(version_block('VarFileInfo', children=[version_block('Translation', value)]))
    return version_block('VS_VERSION_INFO', fixed, children)


def resource_section(address, versions, data_rva_override=None):
    """A .rsrc holding RT_VERSION entries [(name (an int id or a str), language, data)], the named
    ones first as the format wants them. data_rva_override points every data entry elsewhere."""
    named = [entry for entry in versions if isinstance(entry[0], str)]
    numbered = sorted((entry for entry in versions if not isinstance(entry[0], str)), key=lambda entry: entry[0])
    entries = named + numbered
    # The root (one entry), the type's directory (one entry a name), one language directory a
    # name, the data entries, the names, the data.
    root_size = 16 + 8
    type_size = 16 + 8 * len(entries)
    language_at = root_size + type_size
    data_entry_at = language_at + (16 + 8) * len(entries)
    strings_at = data_entry_at + 16 * len(entries)
    strings = b''
    string_offsets = []
    for name, _, _ in named:
        string_offsets.append(strings_at + len(strings))
        strings += struct.pack('<H', len(name)) + name.encode('utf-16-le')
    data_at = strings_at + len(strings)
    data_at += -data_at % 4
    blob = b''
    data_offsets = []
    for _, _, data in entries:
        data_offsets.append(data_at + len(blob))
        blob += data + bytes(-len(data) % 4)

    out = struct.pack('<IIHHHH', 0, 0, 0, 0, 0, 1) + struct.pack('<II', 16, 0x80000000 | root_size)
    out += struct.pack('<IIHHHH', 0, 0, 0, 0, len(named), len(numbered))
    for index, (name, _, _) in enumerate(entries):
        key = 0x80000000 | string_offsets[index] if isinstance(name, str) else name
        out += struct.pack('<II', key, 0x80000000 | (language_at + 24 * index))
    for index, (_, language, _) in enumerate(entries):
        out += struct.pack('<IIHHHH', 0, 0, 0, 0, 0, 1) + struct.pack('<II', language, data_entry_at + 16 * index)
    for index, (_, _, data) in enumerate(entries):
        rva = data_rva_override if data_rva_override is not None else address + data_offsets[index]
        out += struct.pack('<IIII', rva, len(data), 0, 0)
    out += strings
    out += bytes(data_at - len(out)) + blob
    return out


class Built:
    """A program of the Windows build, by its file name in the build's bin folder."""

    def __init__(self, file):
        self.file = file


def runs(data):
    """The image as runs of bytes between stretches of zeros: {offset: hex}."""
    out = {}
    at = 0
    while at < len(data):
        if data[at] == 0:
            at += 1
            continue
        end = at
        while end < len(data) and (data[end] != 0 or any(data[end:end + 8])):
            end += 1
        out[str(at)] = data[at:end].hex()
        at = end
    return out


def image_bytes(row):
    """The bytes of a row of images.json laid out byte by byte (None for a built program's row)."""
    if 'builtFile' in row:
        return None
    data = bytearray(row['size'])
    for offset, hex_digits in row['bytes'].items():
        run = bytes.fromhex(hex_digits)
        data[int(offset):int(offset) + len(run)] = run
    return bytes(data)


def address(rva, section, file_offset):
    return {'rva': rva, 'section': section, 'fileOffset': file_offset}


def headers(pe32_plus=True, directories=16):
    """The header fields that pe() writes, as a reader must read them back."""
    return {'imageBase': IMAGE_BASE_64 if pe32_plus else IMAGE_BASE_32, 'sizeOfHeaders': 0x400,
            'dllCharacteristics': DLL_CHARACTERISTICS, 'operatingSystemVersion': [6, 1], 'subsystemVersion': [6, 2],
            'numberOfRvaAndSizes': directories, 'characteristics': 0x2022}


CPP, PYTHON = 'cpp', 'python'
READERS = {CPP: 'pe/PeImage.h, held to the table by tests/unit/PeImageTest.cpp (natively and under Wine)',
           PYTHON: 'scripts/peimage.py, held to the table by tests/release/pe-image-table.py'}

# Every fact a row may name: the readers that know it, and what it says.
FACTS = {
    'peImage': ([CPP], 'an MZ header that leads to the PE signature and a file header, so that the machine is known'),
    'machine': ([CPP, PYTHON], "the file header's Machine; null when there is none"),
    'valid': ([CPP, PYTHON], 'also an optional header of PE32 or PE32+ and a section table wholly in the file; the Python '
                             'reader refuses any other file, and of such a row it is asked nothing else'),
    'pe32Plus': ([CPP, PYTHON], 'the optional header is PE32+ (false: PE32)'),
    'sections': ([CPP, PYTHON], "the sections' names, in the order of the section table"),
    'headers': ([CPP], "fields of the file and the optional header"),
    'addresses': ([CPP, PYTHON], 'RVAs, each with the index of the section it belongs to and its file offset (null: none)'),
    'fileOffsets': ([CPP], 'file offsets, each with the RVA whose byte lies there (null: none)'),
    'directories': ([CPP, PYTHON], "data directories by index: RVA and size (zeros for one the header does not hold)"),
    'loadConfigurationSection': ([CPP, PYTHON], "the name of the section the load configuration's directory points "
                                                'into, with all its bytes in the file; null when not so'),
    'loadConfiguration': ([CPP], "the load configuration's directory size, its own Size, DependentLoadFlags and "
                                 'SecurityCookie (a row laid out byte by byte without it has none)'),
    'runtimeFunctions': ([CPP], "the exception table's entries: begin, end, unwind data"),
    'quadWords': ([CPP], 'the eight bytes at an RVA, little-endian (null: not in the file)'),
    'sizeWithoutCertificateTable': ([CPP], "the file's size without a certificate table that ends it (a row laid out "
                                           'byte by byte without it: the whole size)'),
    'imports': ([CPP], 'the imports: DLL and function (#ordinal for one by ordinal)'),
    'fileVersion': ([PYTHON], "the file version of the version resource with id 1, as Windows' version functions read "
                              "it; null when there is none. '@VERSION@' stands for the build's product version"),
    'languages': ([PYTHON], "the languages of that version resource's VarFileInfo\\Translation"),
}
# Of every row (the C++ reader reads the machine piece by piece too), and of every row laid out
# byte by byte.
ALWAYS = ('peImage', 'machine', 'valid')
ALWAYS_LAID_OUT = ALWAYS + ('sections',)


def rows():
    two_sections = [('.text', 0x1000, 0x180, 0x200, 0x400), ('.rsrc', 0x2000, 0x300, 0x200, 0x600)]
    yield 'x64_two_sections', pe(sections=two_sections), {
        'peImage': True, 'machine': X64, 'valid': True, 'pe32Plus': True, 'sections': ['.text', '.rsrc'],
        'headers': headers(),
        # A file offset leads back to its address only within both sizes of its section.
        'fileOffsets': [{'offset': 0x400, 'rva': 0x1000}, {'offset': 0x57F, 'rva': 0x117F}, {'offset': 0x580, 'rva': None},
                        {'offset': 0x3FF, 'rva': None}, {'offset': 0x7FF, 'rva': 0x21FF}, {'offset': 0x800, 'rva': None}],
        'addresses': [
            address(0x1000, 0, 0x400), address(0x117F, 0, 0x57F),
            # Past the virtual size, though the raw size would cover it: in no section.
            address(0x1180, None, None), address(0x11FF, None, None),
            address(0x0FFF, None, None),  # the headers lie in no section
            address(0x2000, 1, 0x600), address(0x21FF, 1, 0x7FF),
            # Past the raw size, within the virtual size: zeros in memory, no byte of the file.
            address(0x2200, 1, None), address(0x22FF, 1, None),
            address(0x2300, None, None)]}
    yield 'virtual_size_0_takes_the_raw_size', pe(sections=[('.data', 0x1000, 0, 0x200, 0x400)]), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': ['.data'],
        'addresses': [address(0x1000, 0, 0x400), address(0x11FF, 0, 0x5FF), address(0x1200, None, None)]}
    # The same, where the section's file data ends the file: its last byte is the file's.
    yield 'virtual_size_0_raw_data_ending_the_file', linked([('.data', 0x1000, 0, filled(0x200, 1), 0x200)]), {
        'peImage': True, 'machine': X64, 'valid': True, 'pe32Plus': True, 'sections': ['.data'],
        'addresses': [address(0x1000, 0, 0x200), address(0x11FF, 0, 0x3FF), address(0x1200, None, None)]}
    # Another section's file data follows, where a reader that forgot the zero fill would look.
    yield 'past_the_raw_size_zeros_before_the_next_sections_data', linked(
        [('.data', 0x1000, 0x1000, filled(0x200, 2), 0x200), ('.rdata', 0x2000, 0x200, filled(0x200, 9), 0x200)]), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': ['.data', '.rdata'],
        'addresses': [address(0x1100, 0, 0x300), address(0x11FF, 0, 0x3FF), address(0x1200, 0, None),
                      address(0x1FFF, 0, None), address(0x2000, 1, 0x400)]}
    # A section ends at its VirtualSize even when its file data is longer.
    yield 'raw_data_longer_than_the_virtual_size', linked(
        [('.data', 0x1000, 0x100, filled(0x200, 3), 0x200), ('.rdata', 0x2000, 0x80, filled(0x200, 4), 0x200)]), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': ['.data', '.rdata'],
        'addresses': [address(0x10FF, 0, 0x2FF), address(0x1100, None, None), address(0x2000, 1, 0x400),
                      address(0x2080, None, None)]}
    yield 'x86_pe32', pe(machine=X86, pe32_plus=False, sections=[('.text', 0x1000, 0x100, 0x200, 0x400)]), {
        'peImage': True, 'machine': X86, 'valid': True, 'pe32Plus': False, 'sections': ['.text'],
        'headers': headers(pe32_plus=False), 'addresses': [address(0x10FF, 0, 0x4FF), address(0x1100, None, None)]}
    # A 32-bit image keeps its data directories 96 bytes into the optional header, not 112.
    yield 'pe32_directories_96_bytes_into_the_optional_header', linked(
        [('.ldcfg', 0x1000, 0x48, struct.pack('<I', 0x48) + filled(0x44, 6), 0x200)], machine=X86,
        directories={10: (0x1000, 0x48)}), {
        'peImage': True, 'machine': X86, 'valid': True, 'pe32Plus': False, 'sections': ['.ldcfg'],
        'directories': [{'index': 10, 'virtualAddress': 0x1000, 'size': 0x48}, {'index': 2, 'virtualAddress': 0, 'size': 0}],
        'loadConfigurationSection': '.ldcfg',
        # The filled bytes at 54 and 60 of the structure.
        'loadConfiguration': {'directorySize': 0x48, 'size': 0x48, 'dependentLoadFlags': 0x6B64,
                              'securityCookie': 0xA39C958E}}
    yield 'arm64', pe(machine=ARM64, sections=[('.text', 0x1000, 0x100, 0x200, 0x400)]), {
        'peImage': True, 'machine': ARM64, 'valid': True, 'sections': ['.text'], 'addresses': [address(0x1000, 0, 0x400)]}
    yield 'overlapping_sections_the_first_wins', pe(sections=[('.a', 0x1000, 0x200, 0x200, 0x400),
                                                              ('.b', 0x1100, 0x200, 0x200, 0x600)]), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': ['.a', '.b'],
        'addresses': [address(0x1150, 0, 0x550), address(0x1250, 1, 0x750)]}
    # VirtualAddress + VirtualSize is past 32 bits: the sum must not wrap.
    yield 'a_section_at_the_top_of_the_address_space', pe(sections=[('.top', 0xFFFFF000, 0x2000, 0x100, 0x400)]), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': ['.top'],
        'addresses': [address(0xFFFFF0FF, 0, 0x4FF), address(0xFFFFF100, 0, None), address(0xFFFFFFFF, 0, None),
                      address(0x1000, None, None)]}
    # The offset is where the bytes would be; that the file ends before is the reading's concern.
    yield 'raw_data_past_the_files_end', pe(sections=[('.far', 0x1000, 0x200, 0x200, 0x10000)]), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': ['.far'], 'addresses': [address(0x1010, 0, 0x10010)]}
    yield 'a_section_table_cut_by_the_files_end', pe(sections=[('.text', 0x1000, 0x100, 0x200, 0x400)], size=0x170,
                                                     section_count=2), {
        'peImage': True, 'machine': X64, 'valid': False, 'sections': [], 'addresses': [address(0x1000, None, None)]}
    # Cut inside the second section's header, the first one whole.
    yield 'cut_inside_the_second_sections_header', linked(
        [('.text', 0x1000, 0x10, filled(0x10, 7), 0x200), ('.data', 0x2000, 0x10, filled(0x10, 8), 0x200)],
        cut_at=NT + 24 + 240 + 40 + 20), {
        'peImage': True, 'machine': X64, 'valid': False, 'sections': []}
    yield 'an_optional_header_of_another_magic', pe(magic=0x20C, sections=[('.text', 0x1000, 0x100, 0x200, 0x400)]), {
        'peImage': True, 'machine': X64, 'valid': False, 'sections': [], 'addresses': [address(0x1000, None, None)]}
    base = pe(sections=[('.text', 0x1000, 0x100, 0x200, 0x400)]).data
    yield 'cut_behind_the_machine', base[:NT + 6], {'peImage': True, 'machine': X64, 'valid': False, 'sections': []}
    yield 'cut_inside_the_machine', base[:NT + 5], {'peImage': False, 'machine': None, 'valid': False, 'sections': []}
    no_pe = bytearray(base)
    no_pe[NT:NT + 4] = b'PE\0\1'
    yield 'mz_without_pe', no_pe, {'peImage': False, 'machine': None, 'valid': False, 'sections': []}
    yield 'mz_with_an_ne_signature', bytearray(b'MZ' + bytes(0x3A) + struct.pack('<I', NT) + b'NE\0\0' + bytes(0x100)), {
        'peImage': False, 'machine': None, 'valid': False, 'sections': []}
    far = bytearray(base)
    far[0x3C:0x40] = struct.pack('<I', 0xFFFFFFF0)
    yield 'mz_leading_past_the_end', far, {'peImage': False, 'machine': None, 'valid': False, 'sections': []}
    yield 'a_text_file', bytearray(b'this is not a library\r\n'), {'peImage': False, 'machine': None, 'valid': False,
                                                                   'sections': []}
    yield 'empty', bytearray(), {'peImage': False, 'machine': None, 'valid': False, 'sections': []}
    # The load configuration (its size, DependentLoadFlags and SecurityCookie) and the exception
    # table's entries, read through the section that holds them, in PE32+ and PE32.
    for name, wide in (('load_configuration_and_exception_table', True), ('pe32_load_configuration_and_exception_table', False)):
        image = pe(pe32_plus=wide, machine=X64 if wide else X86, sections=[('.rdata', 0x1000, 0x200, 0x200, 0x400)],
                   directory_entries=[(3, 0x1000, 24), (10, 0x1100, 0x94 if wide else 0x5C)])
        image.put(0x400, 'IIIIII', 0x2000, 0x2010, 0x3000, 0x2010, 0x2020, 0x3008)
        image.put(0x500, 'I', 0x94 if wide else 0x5C)
        if wide:
            image.put(0x500 + 78, 'H', 0x800)
            image.put(0x500 + 88, 'Q', 0x140003000)
        else:
            image.put(0x500 + 54, 'H', 0x800)
            image.put(0x500 + 60, 'II', 0x403000, 0x11111111)  # the cookie, then the next field
        cookie_at = 0x1100 + (88 if wide else 60)
        yield name, image, {
            'peImage': True, 'machine': X64 if wide else X86, 'valid': True, 'pe32Plus': wide, 'sections': ['.rdata'],
            'headers': headers(pe32_plus=wide),
            'directories': [{'index': 3, 'virtualAddress': 0x1000, 'size': 24},
                            {'index': 10, 'virtualAddress': 0x1100, 'size': 0x94 if wide else 0x5C},
                            {'index': 16, 'virtualAddress': 0, 'size': 0}],
            'loadConfigurationSection': '.rdata',
            'loadConfiguration': {'directorySize': 0x94 if wide else 0x5C, 'size': 0x94 if wide else 0x5C,
                                  'dependentLoadFlags': 0x800, 'securityCookie': 0x140003000 if wide else 0x403000},
            'runtimeFunctions': [[0x2000, 0x2010, 0x3000], [0x2010, 0x2020, 0x3008]],
            # Eight bytes, also where the structure's field is four.
            'quadWords': [{'rva': cookie_at, 'value': (0x140003000 if wide else 0x1111111100403000)},
                          {'rva': 0x1200, 'value': None}, {'rva': 0x0FF8, 'value': None}]}
    # The directory's size reaches past the section's file data: its bytes are not all in the file.
    load_config_cut = pe(sections=[('.rdata', 0x1000, 0x400, 0x200, 0x400)], directory_entries=[(10, 0x1100, 0x140)])
    load_config_cut.put(0x500, 'I', 0x140)
    yield 'a_load_configuration_past_its_sections_file_data', load_config_cut, {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': ['.rdata'],
        'directories': [{'index': 10, 'virtualAddress': 0x1100, 'size': 0x140}],
        'loadConfigurationSection': None,
        'loadConfiguration': {'directorySize': 0x140, 'size': 0x140, 'dependentLoadFlags': 0, 'securityCookie': 0}}
    # A directory is read only within NumberOfRvaAndSizes and within the optional header's own
    # size: here the header ends right behind the import directory (index 1).
    cut_directories = pe(sections=[('.text', 0x1000, 0x100, 0x200, 0x400)], optional_size=112 + 16,
                         directory_entries=[(1, 0x1000, 40), (2, 0x1040, 8)])
    yield 'directories_past_the_optional_headers_size', cut_directories, {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': ['.text'], 'headers': headers(),
        'directories': [{'index': 0, 'virtualAddress': 0, 'size': 0}, {'index': 1, 'virtualAddress': 0x1000, 'size': 40},
                        {'index': 2, 'virtualAddress': 0, 'size': 0}]}
    yield 'fewer_directories_than_written', pe(sections=[('.text', 0x1000, 0x100, 0x200, 0x400)], directories=2,
                                               directory_entries=[(1, 0x1000, 40), (2, 0x1040, 8)]), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': ['.text'], 'headers': headers(directories=2),
        'directories': [{'index': 1, 'virtualAddress': 0x1000, 'size': 40}, {'index': 2, 'virtualAddress': 0, 'size': 0}]}
    # The certificate table is left out of the size only where it ends the file, behind the
    # headers and every section.
    for name, table, left_out in (('a_certificate_table_ending_the_file', (0x600, 0x200), True),
                                  ('a_certificate_table_short_of_the_files_end', (0x600, 0x100), False),
                                  ('a_certificate_table_over_the_last_section', (0x500, 0x300), False)):
        image = pe(sections=[('.text', 0x1000, 0x200, 0x200, 0x400)], directory_entries=[(4,) + table])
        image.put(0x7FF, 'B', 0x5A)
        yield name, image, {'peImage': True, 'machine': X64, 'valid': True, 'sections': ['.text'],
                            'sizeWithoutCertificateTable': 0x600 if left_out else 0x800}
    # One DLL with an import by name and one by ordinal.
    imports = pe(sections=[('.idata', 0x1000, 0x200, 0x200, 0x400)], import_directory=(0x1000, 40))
    imports.put(0x400, 'IIIII', 0x1040, 0, 0, 0x1080, 0x1060)  # lookup table, name, address table
    imports.put(0x440, 'QQQ', 0x10A0, 0x8000000000000005, 0)
    imports.put(0x460, 'QQQ', 0x10A0, 0x8000000000000005, 0)
    imports.text(0x480, b'KERNEL32.dll\0')
    imports.put(0x4A0, 'H', 0)
    imports.text(0x4A2, b'GetTickCount\0')
    yield 'imports_by_name_and_by_ordinal', imports, {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': ['.idata'],
        'imports': [['KERNEL32.dll', 'GetTickCount'], ['KERNEL32.dll', '#5']]}

    # The version resource, as Windows' version functions find it: the one with id 1 (named
    # entries are listed before numbered ones), in the first of its languages.
    rsrc = 0x2000
    named_first = resource_section(rsrc, [('VERSION', 0x407, version_resource('9.9.9.9', [(0x407, 1252)])),
                                          (1, 0x409, version_resource('2.3.4.5', [(0x409, 1200), (0x804, 1200)]))])
    yield 'version_resource_id_1_behind_a_named_entry', linked(
        [('.text', 0x1000, 0x10, filled(0x10, 5), 0x200), ('.rsrc', rsrc, len(named_first), named_first, 0x400)],
        directories={2: (rsrc, len(named_first))}), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': ['.text', '.rsrc'],
        'directories': [{'index': 2, 'virtualAddress': rsrc, 'size': len(named_first)}],
        'fileVersion': '2.3.4.5', 'languages': [0x409, 0x804]}
    id_two = resource_section(rsrc, [(2, 0x409, version_resource('3.0.0.1', [(0x409, 1200)]))])
    yield 'version_resource_of_id_2_only', linked([('.rsrc', rsrc, len(id_two), id_two, 0x200)],
                                                  directories={2: (rsrc, len(id_two))}), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': ['.rsrc'], 'fileVersion': None, 'languages': []}
    no_translation = resource_section(rsrc, [(1, 0x804, version_resource('4.5.6.7'))])
    yield 'version_resource_without_translation', linked([('.rsrc', rsrc, len(no_translation), no_translation, 0x200)],
                                                         directories={2: (rsrc, len(no_translation))}), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': ['.rsrc'], 'fileVersion': '4.5.6.7', 'languages': []}
    # The data entry points past the section's file data, into what the loader fills with zeros;
    # where a reader that forgot the zero fill would look (0x100 into the next section's file
    # data), a whole version resource lies.
    in_tail = resource_section(rsrc, [(1, 0x409, version_resource('5.0.0.0', [(0x409, 1200)]))],
                               data_rva_override=rsrc + 0x300)
    decoy = bytes(0x100) + version_resource('5.0.0.0', [(0x409, 1200)])
    yield 'version_data_in_the_zero_filled_tail', linked([('.rsrc', rsrc, 0x1000, in_tail, 0x200),
                                                          ('.data', 0x3000, 0x200, decoy, 0x200)],
                                                         directories={2: (rsrc, 0x1000)}), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': ['.rsrc', '.data'],
        'addresses': [address(rsrc + 0x300, 0, None)], 'fileVersion': None, 'languages': []}

    # The programs as built: their own load configuration section, their version resources.
    built = {'peImage': True, 'machine': X64, 'valid': True, 'pe32Plus': True, 'loadConfigurationSection': '.ldcfg'}
    yield 'built_keyvane_diag', Built('KeyvaneDiag.exe'), dict(built, fileVersion='@VERSION@.0', languages=[0x804])
    yield 'built_keyvane', Built('Keyvane.exe'), dict(built, fileVersion=None, languages=[])
    yield 'built_runtime_in_us_english', Built('liblthasp-misbehaves.dll'), dict(built, fileVersion='8.1.2.3',
                                                                                 languages=[0x409])
    yield 'built_stand_in_runtime', Built('liblthasp.dll'), dict(built, fileVersion=None, languages=[])


def checked(name, facts, built):
    """The row's facts, after making sure that each names a fact of FACTS that some reader is
    asked of this row."""
    for fact in facts:
        if fact not in FACTS:
            raise SystemExit(f'{name}: no reader knows the fact {fact}')
    missing = [fact for fact in (ALWAYS if built else ALWAYS_LAID_OUT) if fact not in facts]
    if missing:
        raise SystemExit(f'{name}: lacks {", ".join(missing)}')
    if not facts['valid']:
        unasked = [fact for fact in facts if CPP not in FACTS[fact][0]]
        if unasked:
            raise SystemExit(f'{name}: of a file that is no valid image only the C++ reader is asked {", ".join(unasked)}')
    return facts


def table():
    images = []
    for name, image, facts in rows():
        if isinstance(image, Built):
            images.append({'name': name, 'builtFile': image.file, 'facts': checked(name, facts, True)})
            continue
        data = image.data if isinstance(image, Bytes) else image
        images.append({'name': name, 'size': len(data), 'bytes': runs(data), 'facts': checked(name, facts, False)})
    names = [image['name'] for image in images]
    if len(set(names)) != len(names):
        raise SystemExit('two rows of one name')
    return json.dumps({
        'about': 'The PE images that every PE reader of the project is held to, written by make-images.py: each '
                 'laid out as runs of bytes over zeros ({offset: hex}) in a file of its size, or a program of the '
                 "Windows build's bin folder (builtFile), with the facts a reader must find in it. facts names "
                 'each fact a row may hold and the readers that know it.',
        'readers': READERS,
        'facts': {fact: {'readers': readers, 'means': means} for fact, (readers, means) in FACTS.items()},
        'images': images}, indent=1) + '\n'


def write_images(directory):
    with open(TABLE, encoding='utf-8') as current:
        images = json.load(current)['images']
    os.makedirs(directory, exist_ok=True)
    for row in images:
        data = image_bytes(row)
        if data is not None:
            with open(os.path.join(directory, row['name']), 'wb') as out:
                out.write(data)


def main():
    if sys.argv[1:2] == ['--images'] and len(sys.argv) == 3:
        write_images(sys.argv[2])
        return 0
    text = table()
    if sys.argv[1:] == ['--check']:
        with open(TABLE, encoding='utf-8') as current:
            if current.read() != text:
                print(f'{TABLE} is not what {os.path.basename(__file__)} writes: run it', file=sys.stderr)
                return 1
        return 0
    if sys.argv[1:]:
        print(__doc__, file=sys.stderr)
        return 2
    with open(TABLE, 'w', encoding='utf-8') as out:
        out.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
