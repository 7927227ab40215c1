"""Reading PE images (.exe, .dll): the one reader of the build's scripts.

  image = PeImage(data)          # raises PeError for a file that is not a whole PE image
  image.machine, image.pe32_plus, image.sections, image.directory(index)
  image.section_of(rva), image.file_offset(rva), image.read(rva, size)
  image.version_info()           # the version resource as Windows' version functions read it

Where an RVA lies: in the section with VirtualAddress <= rva < VirtualAddress + VirtualSize
(SizeOfRawData when VirtualSize is 0). Its bytes are in the file, at PointerToRawData +
(rva - VirtualAddress), only while rva - VirtualAddress < SizeOfRawData; past that the loader
fills the section with zeros, and the file holds nothing there.

The version resource is the one with id 1 (VS_VERSION_INFO), as GetFileVersionInfo finds it,
not whichever entry comes first (named entries are listed before numbered ones); of its
languages the first listed (the neutral one, 0, when there is one: the entries are sorted).
tests/release/pe-image-table.py holds this reader to the project's table of PE images
(tests/pe/images.json), which the C++ reader (pe/PeImage.h) is held to as well.
"""
import struct
from typing import List, NamedTuple, Optional, Tuple

MACHINE_AMD64 = 0x8664
MACHINE_I386 = 0x14C
DIRECTORY_RESOURCE = 2
DIRECTORY_SECURITY = 4
DIRECTORY_LOAD_CONFIG = 10
RT_VERSION = 16
VS_VERSION_INFO = 1
VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD


class PeError(ValueError):
    """Not a PE image, or one cut short."""


class Section(NamedTuple):
    name: str
    virtual_address: int
    virtual_size: int
    raw_size: int
    raw_offset: int
    header_offset: int  # where its 40-byte header lies in the file

    @property
    def extent(self) -> int:
        """How many bytes of address space it takes, from its VirtualAddress."""
        return self.virtual_size if self.virtual_size else self.raw_size


class VersionInfo(NamedTuple):
    file_version: str                      # "a.b.c.d", from VS_FIXEDFILEINFO
    product_version: str
    translations: List[Tuple[int, int]]    # VarFileInfo\Translation: (language, code page) pairs

    @property
    def languages(self) -> List[int]:
        return [language for language, _ in self.translations]


def _unpack(data, fmt, offset):
    size = struct.calcsize(fmt)
    if offset < 0 or offset + size > len(data):
        raise PeError("cut short: %d bytes wanted at %d of %d" % (size, offset, len(data)))
    return struct.unpack_from(fmt, data, offset)


class PeImage:
    def __init__(self, data: bytes):
        self.data = data
        if data[:2] != b"MZ":
            raise PeError("no MZ header")
        (self.nt_offset,) = _unpack(data, "<I", 0x3C)
        if data[self.nt_offset:self.nt_offset + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        self.machine, section_count, _, _, _, optional_size, _ = _unpack(data, "<HHIIIHH", self.nt_offset + 4)
        self.optional_offset = self.nt_offset + 24
        (magic,) = _unpack(data, "<H", self.optional_offset)
        if magic not in (0x10B, 0x20B):
            raise PeError("optional header magic 0x%X" % magic)
        self.pe32_plus = magic == 0x20B
        self.checksum_offset = self.optional_offset + 64
        directories_at = 112 if self.pe32_plus else 96
        (directory_count,) = _unpack(data, "<I", self.optional_offset + directories_at - 4)
        self.directories_offset = self.optional_offset + directories_at
        self.directory_count = min(directory_count, 16, max(0, (optional_size - directories_at) // 8))
        table = self.optional_offset + optional_size
        self.sections = []
        for index in range(section_count):
            header = table + 40 * index
            name, virtual_size, address, raw_size, raw_offset = _unpack(data, "<8sIIII", header)
            self.sections.append(Section(name.rstrip(b"\0").decode("latin-1"), address, virtual_size, raw_size,
                                         raw_offset, header))

    def directory(self, index: int) -> Tuple[int, int]:
        """The data directory's (RVA, size); (0, 0) for one the header does not have."""
        if index >= self.directory_count:
            return (0, 0)
        return _unpack(self.data, "<II", self.directories_offset + 8 * index)

    def directory_offset(self, index: int) -> int:
        """Where the data directory's entry lies in the file (for writing it)."""
        return self.directories_offset + 8 * index

    def section_named(self, name: str) -> Optional[Section]:
        return next((section for section in self.sections if section.name == name), None)

    def section_of(self, rva: int) -> Optional[Section]:
        for section in self.sections:
            if section.virtual_address <= rva < section.virtual_address + section.extent:
                return section
        return None

    def file_offset(self, rva: int) -> Optional[int]:
        """Where the byte at rva lies in the file; None when it lies in no section or the
        section's file data ends before it (zero-filled when loaded). A section's file data may
        reach past the file's end: whether the file holds the byte is the reading's concern."""
        section = self.section_of(rva)
        if section is None or rva - section.virtual_address >= section.raw_size:
            return None
        return section.raw_offset + rva - section.virtual_address

    def read(self, rva: int, size: int) -> Optional[bytes]:
        """The size bytes at rva when all of them are in the file, inside one section's file data."""
        if size == 0:
            return b""
        start = self.file_offset(rva)
        if start is None or self.file_offset(rva + size - 1) != start + size - 1 or start + size > len(self.data):
            return None
        return self.data[start:start + size]

    # Resources ----------------------------------------------------------------------------

    def _resource_entries(self, base_rva: int, directory_rva: int):
        """(id or name, is_directory, target RVA) of a resource directory, named entries first."""
        header = self.read(directory_rva, 16)
        if header is None:
            return []
        named, numbered = struct.unpack_from("<HH", header, 12)
        table = self.read(directory_rva + 16, 8 * (named + numbered))
        if table is None:
            return []
        entries = []
        for index in range(named + numbered):
            name, target = struct.unpack_from("<II", table, 8 * index)
            if name & 0x80000000:
                length_bytes = self.read(base_rva + (name & 0x7FFFFFFF), 2)
                length = struct.unpack("<H", length_bytes)[0] if length_bytes else 0
                text = self.read(base_rva + (name & 0x7FFFFFFF) + 2, 2 * length) if length_bytes else None
                key = text.decode("utf-16-le", "replace") if text is not None else ""
            else:
                key = name
            entries.append((key, bool(target & 0x80000000), base_rva + (target & 0x7FFFFFFF)))
        return entries

    def resource(self, type_id: int, name_id: int) -> Optional[bytes]:
        """The bytes of the resource with these numeric type and name ids, in the first of its
        languages (the entries are sorted, so the neutral one, 0, when there is one). None when
        absent or not in the file."""
        base, size = self.directory(DIRECTORY_RESOURCE)
        if not base or not size:
            return None

        def find(directory_rva, key):
            for entry_key, is_directory, target in self._resource_entries(base, directory_rva):
                if entry_key == key and is_directory:
                    return target
            return None

        names = find(base, type_id)
        languages = find(names, name_id) if names is not None else None
        if languages is None:
            return None
        leaves = [target for _, is_directory, target in self._resource_entries(base, languages) if not is_directory]
        if not leaves:
            return None
        leaf = leaves[0]
        entry = self.read(leaf, 16)
        if entry is None:
            return None
        data_rva, data_size = struct.unpack_from("<II", entry, 0)
        return self.read(data_rva, data_size)

    def version_info(self) -> Optional[VersionInfo]:
        block = self.resource(RT_VERSION, VS_VERSION_INFO)
        return parse_version_block(block) if block is not None else None


# The version resource's blocks: wLength, wValueLength, wType, a NUL-ended UTF-16 key, the value
# and the children, each aligned to 32 bits from the block's start.

def _align(offset: int) -> int:
    return (offset + 3) & ~3


def _version_block(data: bytes, start: int, end: int):
    """(key, value bytes, [(child start, child end)]) of the block at start, or None."""
    if start + 6 > end:
        return None
    length, value_length, kind = struct.unpack_from("<HHH", data, start)
    block_end = start + length
    if length < 6 or block_end > end:
        return None
    key_end = start + 6
    while key_end + 2 <= block_end and data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    if key_end + 2 > block_end:
        return None
    key = data[start + 6:key_end].decode("utf-16-le", "replace")
    value_start = _align(key_end + 2)
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[value_start:min(value_start + value_size, block_end)]
    children = []
    at = _align(value_start + value_size)
    while at + 6 <= block_end:
        (child_length,) = struct.unpack_from("<H", data, at)
        if child_length < 6 or at + child_length > block_end:
            break
        children.append((at, at + child_length))
        at = _align(at + child_length)
    return key, value, children


def parse_version_block(data: bytes) -> Optional[VersionInfo]:
    root = _version_block(data, 0, len(data))
    if root is None:
        return None
    key, fixed, children = root
    if key != "VS_VERSION_INFO" or len(fixed) < 52:
        return None
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed, 0)
    if signature != VS_FIXEDFILEINFO_SIGNATURE:
        return None

    def dotted(ms, ls):
        return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    translations = []
    for child_start, child_end in children:
        child = _version_block(data, child_start, child_end)
        if child is None or child[0] != "VarFileInfo":
            continue
        for var_start, var_end in child[2]:
            var = _version_block(data, var_start, var_end)
            if var is not None and var[0] == "Translation":
                value = var[1]
                translations += [struct.unpack_from("<HH", value, at) for at in range(0, len(value) - 3, 4)]
    return VersionInfo(dotted(file_ms, file_ls), dotted(product_ms, product_ls), translations)
