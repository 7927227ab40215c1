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


def pe(machine=X64, pe32_plus=True, sections=(), size=0x800, magic=None, directories=16, import_directory=None,
       section_count=None):
    """A PE image: DOS header, NT headers at 0x40, an optional header of PE32+ (or PE32), then the
    section table; sections are (name, VirtualAddress, VirtualSize, SizeOfRawData, PointerToRawData)."""
    image = Bytes(size)
    image.put(0, 'H', 0x5A4D)
    image.put(0x3C, 'I', NT)
    image.put(NT, 'I', 0x00004550)
    optional_size = 0xF0 if pe32_plus else 0xE0
    image.put(NT + 4, 'HH', machine, len(sections) if section_count is None else section_count)
    image.put(NT + 20, 'HH', optional_size, 0x2022)
    optional = NT + 24
    image.put(optional, 'H', magic if magic is not None else (0x20B if pe32_plus else 0x10B))
    image.put(optional + 40, 'HHHHHH', 6, 0, 0, 0, 6, 0)  # operating system, image, subsystem versions
    image.put(optional + 60, 'I', 0x400)                 # SizeOfHeaders
    count_at = optional + (108 if pe32_plus else 92)
    image.put(count_at, 'I', directories)
    if import_directory:
        image.put(count_at + 4 + 8 * 1, 'II', *import_directory)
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


def rows():
    two_sections = [('.text', 0x1000, 0x180, 0x200, 0x400), ('.rsrc', 0x2000, 0x300, 0x200, 0x600)]
    yield 'x64_two_sections', pe(sections=two_sections), {
        'peImage': True, 'machine': X64, 'valid': True, 'sections': 2,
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
        'peImage': True, 'machine': X86, 'valid': True, 'sections': 1,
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
