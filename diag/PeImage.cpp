#include "diag/PeImage.h"

#include <cstdio>

namespace {

const std::uint16_t kOptionalHeader32 = 0x10B;
const std::uint16_t kOptionalHeader64 = 0x20B;
const std::uint32_t kResourceDirectory = 2;
const std::uint32_t kVersionResource = 16; // RT_VERSION
const std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

// Little-endian reads that fail, rather than read past the end, at an offset out of the file.
class Bytes {
public:
    explicit Bytes(std::string_view file) : file_(file) {}

    bool Has(std::uint64_t offset, std::uint64_t size) const { return offset <= file_.size() && size <= file_.size() - offset; }

    bool U16(std::uint64_t offset, std::uint16_t& value) const
    {
        if (!Has(offset, 2)) {
            return false;
        }
        value = static_cast<std::uint16_t>(Byte(offset) | Byte(offset + 1) << 8);
        return true;
    }

    bool U32(std::uint64_t offset, std::uint32_t& value) const
    {
        std::uint16_t low = 0, high = 0;
        if (!U16(offset, low) || !U16(offset + 2, high)) {
            return false;
        }
        value = static_cast<std::uint32_t>(low) | static_cast<std::uint32_t>(high) << 16;
        return true;
    }

private:
    unsigned Byte(std::uint64_t offset) const { return static_cast<unsigned char>(file_[static_cast<std::size_t>(offset)]); }

    std::string_view file_;
};

struct Sections {
    std::uint64_t table = 0; // file offset of the first section header
    std::uint16_t count = 0;
};

// The file offset of an address relative to the image, through the section whose bytes in the
// file hold it, as the system reads a file's resources without loading it: by the section's raw
// size, also past its virtual size; where the virtual size is the larger, the rest is zeros in
// memory and no byte of the file.
bool FileOffsetOf(const Bytes& bytes, const Sections& sections, std::uint32_t rva, std::uint64_t& offset)
{
    for (std::uint16_t i = 0; i < sections.count; ++i) {
        const std::uint64_t header = sections.table + 40ull * i;
        std::uint32_t virtualAddress = 0, rawSize = 0, rawOffset = 0;
        if (!bytes.U32(header + 12, virtualAddress) || !bytes.U32(header + 16, rawSize) || !bytes.U32(header + 20, rawOffset)) {
            return false;
        }
        if (rva >= virtualAddress && rva - virtualAddress < rawSize) {
            offset = static_cast<std::uint64_t>(rawOffset) + (rva - virtualAddress);
            return true;
        }
    }
    return false;
}

// The first entry of a resource directory (id given: the entry of that numeric id), as the
// offset behind it within the resource section, and whether it leads to another directory.
bool ResourceEntry(const Bytes& bytes, std::uint64_t directory, const std::uint32_t* id, std::uint32_t& target, bool& subdirectory)
{
    std::uint16_t named = 0, numbered = 0;
    if (!bytes.U16(directory + 12, named) || !bytes.U16(directory + 14, numbered)) {
        return false;
    }
    const unsigned entries = static_cast<unsigned>(named) + numbered;
    for (unsigned i = 0; i < entries; ++i) {
        std::uint32_t name = 0, offset = 0;
        if (!bytes.U32(directory + 16 + 8ull * i, name) || !bytes.U32(directory + 20 + 8ull * i, offset)) {
            return false;
        }
        if (id != nullptr && name != *id) { // a named entry has its high bit set and matches no id
            continue;
        }
        target = offset & 0x7FFFFFFFu;
        subdirectory = (offset & 0x80000000u) != 0;
        return true;
    }
    return false;
}

// VS_VERSIONINFO: its length, the length of its value, its type, the key "VS_VERSION_INFO" in
// UTF-16 with its NUL, padding to 4 bytes, then VS_FIXEDFILEINFO.
void ReadFileVersion(const Bytes& bytes, std::uint64_t at, std::uint32_t size, PeImageFacts& facts)
{
    static const char16_t kKey[] = u"VS_VERSION_INFO";
    const std::uint64_t fixed = at + 6 + sizeof kKey + 2; // 6 + 32 bytes, padded to 40
    std::uint16_t valueLength = 0;
    std::uint32_t signature = 0, mostSignificant = 0, leastSignificant = 0;
    if (size < fixed - at + 52 || !bytes.Has(at, size) || !bytes.U16(at + 2, valueLength) || valueLength < 52 ||
        !bytes.U32(fixed, signature) || signature != kFixedFileInfoSignature || !bytes.U32(fixed + 8, mostSignificant) ||
        !bytes.U32(fixed + 12, leastSignificant)) {
        return;
    }
    std::uint64_t unitAt = at + 6;
    for (const char16_t expected : std::u16string_view(kKey)) {
        std::uint16_t unit = 0;
        if (!bytes.U16(unitAt, unit) || unit != expected) {
            return;
        }
        unitAt += 2;
    }
    facts.versioned = true;
    facts.fileVersion[0] = static_cast<std::uint16_t>(mostSignificant >> 16);
    facts.fileVersion[1] = static_cast<std::uint16_t>(mostSignificant & 0xFFFF);
    facts.fileVersion[2] = static_cast<std::uint16_t>(leastSignificant >> 16);
    facts.fileVersion[3] = static_cast<std::uint16_t>(leastSignificant & 0xFFFF);
}

} // namespace

PeImageFacts ReadPeImageFacts(std::string_view file)
{
    PeImageFacts facts;
    const Bytes bytes(file);
    std::uint16_t mz = 0;
    std::uint32_t peOffset = 0, signature = 0;
    if (!bytes.U16(0, mz) || mz != 0x5A4D || !bytes.U32(0x3C, peOffset) || !bytes.U32(peOffset, signature) ||
        signature != 0x00004550) {
        return facts;
    }
    const std::uint64_t fileHeader = static_cast<std::uint64_t>(peOffset) + 4;
    std::uint16_t sectionCount = 0, optionalSize = 0, magic = 0;
    if (!bytes.U16(fileHeader, facts.machine)) {
        return facts;
    }
    facts.image = true;
    const std::uint64_t optional = fileHeader + 20;
    if (!bytes.U16(fileHeader + 2, sectionCount) || !bytes.U16(fileHeader + 16, optionalSize) || !bytes.U16(optional, magic) ||
        (magic != kOptionalHeader32 && magic != kOptionalHeader64)) {
        return facts;
    }
    // The data directories follow the fields, 96 bytes of them in PE32, 112 in PE32+.
    const std::uint64_t countField = optional + (magic == kOptionalHeader64 ? 108 : 92);
    std::uint32_t directoryCount = 0, resourceRva = 0;
    if (!bytes.U32(countField, directoryCount) || directoryCount <= kResourceDirectory ||
        !bytes.U32(countField + 4 + 8 * kResourceDirectory, resourceRva) || resourceRva == 0) {
        return facts;
    }
    const Sections sections{optional + optionalSize, sectionCount};
    std::uint64_t root = 0;
    if (!FileOffsetOf(bytes, sections, resourceRva, root)) {
        return facts;
    }
    // Type, then the first name and the first language under it, then the data entry.
    std::uint32_t target = 0;
    bool subdirectory = false;
    if (!ResourceEntry(bytes, root, &kVersionResource, target, subdirectory) || !subdirectory ||
        !ResourceEntry(bytes, root + target, nullptr, target, subdirectory) || !subdirectory ||
        !ResourceEntry(bytes, root + target, nullptr, target, subdirectory) || subdirectory) {
        return facts;
    }
    std::uint32_t dataRva = 0, dataSize = 0;
    std::uint64_t data = 0;
    if (!bytes.U32(root + target, dataRva) || !bytes.U32(root + target + 4, dataSize) ||
        !FileOffsetOf(bytes, sections, dataRva, data)) {
        return facts;
    }
    ReadFileVersion(bytes, data, dataSize, facts);
    return facts;
}

std::string MachineName(std::uint16_t machine)
{
    switch (machine) {
    case 0x8664:
        return "x64";
    case 0x014C:
        return "x86";
    case 0xAA64:
        return "arm64";
    case 0x01C4:
        return "arm";
    case 0x0200:
        return "ia64";
    default:
        break;
    }
    char text[8] = {};
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(machine));
    return text;
}
