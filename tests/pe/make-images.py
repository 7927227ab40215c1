#!/usr/bin/env python3
"""Writes images.json beside this script: PE images laid out byte by byte, each with the facts
that a reader of PE files must find in it. The facts are written here by hand, row by row; this
script only lays out the bytes (it reads nothing back), so that any reader, in any language, can
be held to the same rows: build each image from its runs of bytes, read it, compare.

  make-images.py           rewrite images.json
  make-images.py --check   exit 1 when images.json is not what this script writes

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


def address(rva, section, file_offset):
    return {'rva': rva, 'section': section, 'fileOffset': file_offset}


def headers(pe32_plus=True, directories=16):
    """The header fields that pe() writes, as a reader must read them back."""
    return {'imageBase': IMAGE_BASE_64 if pe32_plus else IMAGE_BASE_32, 'sizeOfHeaders': 0x400,
            'dllCharacteristics': DLL_CHARACTERISTICS, 'operatingSystemVersion': [6, 1], 'subsystemVersion': [6, 2],
            'numberOfRvaAndSizes': directories, 'characteristics': 0x2022}


def rows():
    two_sections = [('.text', 0x1000, 0x180, 0x200, 0x400), ('.rsrc', 0x2000, 0x300, 0x200, 0x600)]
    yield 'x64_two_sections', pe(sections=two_sections), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': 2, 'headers': headers(),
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
        'peImage': True, 'machine': X64, 'valid': True, 'sections': 1,
        'addresses': [address(0x1000, 0, 0x400), address(0x11FF, 0, 0x5FF), address(0x1200, None, None)]}
    yield 'x86_pe32', pe(machine=X86, pe32_plus=False, sections=[('.text', 0x1000, 0x100, 0x200, 0x400)]), {
        'peImage': True, 'machine': X86, 'valid': True, 'sections': 1, 'headers': headers(pe32_plus=False),
        'addresses': [address(0x10FF, 0, 0x4FF), address(0x1100, None, None)]}
    yield 'arm64', pe(machine=ARM64, sections=[('.text', 0x1000, 0x100, 0x200, 0x400)]), {
        'peImage': True, 'machine': ARM64, 'valid': True, 'sections': 1, 'addresses': [address(0x1000, 0, 0x400)]}
    yield 'overlapping_sections_the_first_wins', pe(sections=[('.a', 0x1000, 0x200, 0x200, 0x400),
                                                              ('.b', 0x1100, 0x200, 0x200, 0x600)]), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': 2,
        'addresses': [address(0x1150, 0, 0x550), address(0x1250, 1, 0x750)]}
    # VirtualAddress + VirtualSize is past 32 bits: the sum must not wrap.
    yield 'a_section_at_the_top_of_the_address_space', pe(sections=[('.top', 0xFFFFF000, 0x2000, 0x100, 0x400)]), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': 1,
        'addresses': [address(0xFFFFF0FF, 0, 0x4FF), address(0xFFFFF100, 0, None), address(0xFFFFFFFF, 0, None),
                      address(0x1000, None, None)]}
    # The offset is where the bytes would be; that the file ends before is the reading's concern.
    yield 'raw_data_past_the_files_end', pe(sections=[('.far', 0x1000, 0x200, 0x200, 0x10000)]), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': 1, 'addresses': [address(0x1010, 0, 0x10010)]}
    yield 'a_section_table_cut_by_the_files_end', pe(sections=[('.text', 0x1000, 0x100, 0x200, 0x400)], size=0x170,
                                                     section_count=2), {
        'peImage': True, 'machine': X64, 'valid': False, 'sections': 0, 'addresses': [address(0x1000, None, None)]}
    yield 'an_optional_header_of_another_magic', pe(magic=0x20C, sections=[('.text', 0x1000, 0x100, 0x200, 0x400)]), {
        'peImage': True, 'machine': X64, 'valid': False, 'sections': 0, 'addresses': [address(0x1000, None, None)]}
    base = pe(sections=[('.text', 0x1000, 0x100, 0x200, 0x400)]).data
    yield 'cut_behind_the_machine', Bytes(0), {'peImage': True, 'machine': X64, 'valid': False, 'sections': 0}, base[:NT + 6]
    yield 'cut_inside_the_machine', Bytes(0), {'peImage': False, 'machine': None, 'valid': False, 'sections': 0}, base[:NT + 5]
    no_pe = bytearray(base)
    no_pe[NT:NT + 4] = b'PE\0\1'
    yield 'mz_without_pe', Bytes(0), {'peImage': False, 'machine': None, 'valid': False, 'sections': 0}, no_pe
    far = bytearray(base)
    far[0x3C:0x40] = struct.pack('<I', 0xFFFFFFF0)
    yield 'mz_leading_past_the_end', Bytes(0), {'peImage': False, 'machine': None, 'valid': False, 'sections': 0}, far
    yield 'a_text_file', Bytes(0), {'peImage': False, 'machine': None, 'valid': False, 'sections': 0}, \
        bytearray(b'this is not a library\r\n')
    yield 'empty', Bytes(0), {'peImage': False, 'machine': None, 'valid': False, 'sections': 0}, bytearray()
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
            'peImage': True, 'machine': X64 if wide else X86, 'valid': True, 'sections': 1, 'headers': headers(pe32_plus=wide),
            'directories': [{'index': 3, 'virtualAddress': 0x1000, 'size': 24},
                            {'index': 10, 'virtualAddress': 0x1100, 'size': 0x94 if wide else 0x5C},
                            {'index': 16, 'virtualAddress': 0, 'size': 0}],
            'loadConfiguration': {'directorySize': 0x94 if wide else 0x5C, 'size': 0x94 if wide else 0x5C,
                                  'dependentLoadFlags': 0x800, 'securityCookie': 0x140003000 if wide else 0x403000},
            'runtimeFunctions': [[0x2000, 0x2010, 0x3000], [0x2010, 0x2020, 0x3008]],
            # Eight bytes, also where the structure's field is four.
            'quadWords': [{'rva': cookie_at, 'value': (0x140003000 if wide else 0x1111111100403000)},
                          {'rva': 0x1200, 'value': None}, {'rva': 0x0FF8, 'value': None}]}
    # A directory is read only within NumberOfRvaAndSizes and within the optional header's own
    # size: here the header ends right behind the import directory (index 1).
    cut_directories = pe(sections=[('.text', 0x1000, 0x100, 0x200, 0x400)], optional_size=112 + 16,
                         directory_entries=[(1, 0x1000, 40), (2, 0x1040, 8)])
    yield 'directories_past_the_optional_headers_size', cut_directories, {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': 1, 'headers': headers(),
        'directories': [{'index': 0, 'virtualAddress': 0, 'size': 0}, {'index': 1, 'virtualAddress': 0x1000, 'size': 40},
                        {'index': 2, 'virtualAddress': 0, 'size': 0}]}
    yield 'fewer_directories_than_written', pe(sections=[('.text', 0x1000, 0x100, 0x200, 0x400)], directories=2,
                                               directory_entries=[(1, 0x1000, 40), (2, 0x1040, 8)]), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': 1, 'headers': headers(directories=2),
        'directories': [{'index': 1, 'virtualAddress': 0x1000, 'size': 40}, {'index': 2, 'virtualAddress': 0, 'size': 0}]}
    # The certificate table is left out of the size only where it ends the file, behind the
    # headers and every section.
    for name, table, left_out in (('a_certificate_table_ending_the_file', (0x600, 0x200), True),
                                  ('a_certificate_table_short_of_the_files_end', (0x600, 0x100), False),
                                  ('a_certificate_table_over_the_last_section', (0x500, 0x300), False)):
        image = pe(sections=[('.text', 0x1000, 0x200, 0x200, 0x400)], directory_entries=[(4,) + table])
        image.put(0x7FF, 'B', 0x5A)
        yield name, image, {'peImage': True, 'machine': X64, 'valid': True, 'sections': 1,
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
        'peImage': True, 'machine': X64, 'valid': True, 'sections': 1,
        'imports': [['KERNEL32.dll', 'GetTickCount'], ['KERNEL32.dll', '#5']]}


def table():
    images = []
    for row in rows():
        name, image, facts = row[0], row[1], row[2]
        data = row[3] if len(row) > 3 else image.data
        images.append({'name': name, 'size': len(data), 'bytes': runs(data), 'facts': facts})
    return json.dumps({'about': 'PE images as runs of bytes over zeros ({offset: hex}), with the facts a reader must find; '
                                'written by make-images.py', 'images': images}, indent=1) + '\n'


def main():
    text = table()
    if sys.argv[1:] == ['--check']:
        with open(TABLE, encoding='utf-8') as current:
            if current.read() != text:
                print(f'{TABLE} is not what {os.path.basename(__file__)} writes: run it', file=sys.stderr)
                return 1
        return 0
    with open(TABLE, 'w', encoding='utf-8') as out:
        out.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
