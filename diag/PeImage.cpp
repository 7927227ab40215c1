#include "diag/PeImage.h"

#include <cstdio>
#include <optional>

namespace {

const std::uint16_t kOptionalHeader32 = 0x10B;
const std::uint16_t kOptionalHeader64 = 0x20B;
const std::uint32_t kResourceDirectory = 2;
const std::uint32_t kVersionResource = 16; // RT_VERSION
const std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

// Little-endian reads that give nothing, rather than read past the end, at an offset out of the
// file.
class Bytes {
public:
    explicit Bytes(std::string_view file) : file_(file) {}

    bool Has(std::uint64_t offset, std::uint64_t size) const { return offset <= file_.size() && size <= file_.size() - offset; }

    std::optional<std::uint16_t> U16(std::uint64_t offset) const
    {
        if (!Has(offset, 2)) {
            return std::nullopt;
        }
        return static_cast<std::uint16_t>(Byte(offset) | Byte(offset + 1) << 8);
    }

    std::optional<std::uint32_t> U32(std::uint64_t offset) const
    {
        if (!Has(offset, 4)) {
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(Byte(offset) | Byte(offset + 1) << 8 | Byte(offset + 2) << 16) |
               static_cast<std::uint32_t>(Byte(offset + 3)) << 24;
    }

private:
    unsigned Byte(std::uint64_t offset) const { return static_cast<unsigned char>(file_[static_cast<std::size_t>(offset)]); }

    std::string_view file_;
};

struct Sections {
    std::uint64_t table; // file offset of the first section header
    std::uint16_t count;
};

// The file offset of an address relative to the image, through the section whose bytes in the
// file hold it, as the system reads a file's resources without loading it: by the section's raw
// size, also past its virtual size; where the virtual size is the larger, the rest is zeros in
// memory and no byte of the file.
std::optional<std::uint64_t> FileOffsetOf(const Bytes& bytes, const Sections& sections, std::uint32_t rva)
{
    for (std::uint16_t i = 0; i < sections.count; ++i) {
        const std::uint64_t header = sections.table + 40ull * i;
        const auto virtualAddress = bytes.U32(header + 12);
        const auto rawSize = bytes.U32(header + 16);
        const auto rawOffset = bytes.U32(header + 20);
        if (!virtualAddress || !rawSize || !rawOffset) {
            return std::nullopt;
        }
        if (rva >= *virtualAddress && rva - *virtualAddress < *rawSize) {
            return static_cast<std::uint64_t>(*rawOffset) + (rva - *virtualAddress);
        }
    }
    return std::nullopt;
}

struct ResourceTarget {
    std::uint32_t offset;  // within the resource section
    bool subdirectory;     // another directory, not a data entry
};

// The first entry of a resource directory (id given: the entry of that numeric id), as what lies
// behind it.
std::optional<ResourceTarget> ResourceEntry(const Bytes& bytes, std::uint64_t directory, std::optional<std::uint32_t> id)
{
    const auto named = bytes.U16(directory + 12);
    const auto numbered = bytes.U16(directory + 14);
    if (!named || !numbered) {
        return std::nullopt;
    }
    const unsigned entries = static_cast<unsigned>(*named) + *numbered;
    for (unsigned i = 0; i < entries; ++i) {
        const auto name = bytes.U32(directory + 16 + 8ull * i);
        const auto offset = bytes.U32(directory + 20 + 8ull * i);
        if (!name || !offset) {
            return std::nullopt;
        }
        if (id && *name != *id) { // a named entry has its high bit set and matches no id
            continue;
        }
        return ResourceTarget{*offset & 0x7FFFFFFFu, (*offset & 0x80000000u) != 0};
    }
    return std::nullopt;
}

// VS_VERSIONINFO: its length, the length of its value, its type, the key "VS_VERSION_INFO" in
// UTF-16 with its NUL, padding to 4 bytes, then VS_FIXEDFILEINFO.
void ReadFileVersion(const Bytes& bytes, std::uint64_t at, std::uint32_t size, PeImageFacts& facts)
{
    static const char16_t kKey[] = u"VS_VERSION_INFO";
    const std::uint64_t fixed = at + 6 + sizeof kKey + 2; // 6 + 32 bytes, padded to 40
    if (size < fixed - at + 52 || !bytes.Has(at, size)) {
        return;
    }
    const auto valueLength = bytes.U16(at + 2);
    const auto signature = bytes.U32(fixed);
    const auto mostSignificant = bytes.U32(fixed + 8);
    const auto leastSignificant = bytes.U32(fixed + 12);
    if (!valueLength || *valueLength < 52 || !signature || *signature != kFixedFileInfoSignature || !mostSignificant ||
        !leastSignificant) {
        return;
    }
    std::uint64_t unitAt = at + 6;
    for (const char16_t expected : std::u16string_view(kKey)) {
        const auto unit = bytes.U16(unitAt);
        if (!unit || *unit != expected) {
            return;
        }
        unitAt += 2;
    }
    facts.versioned = true;
    facts.fileVersion[0] = static_cast<std::uint16_t>(*mostSignificant >> 16);
    facts.fileVersion[1] = static_cast<std::uint16_t>(*mostSignificant & 0xFFFF);
    facts.fileVersion[2] = static_cast<std::uint16_t>(*leastSignificant >> 16);
    facts.fileVersion[3] = static_cast<std::uint16_t>(*leastSignificant & 0xFFFF);
}

} // namespace

PeImageFacts ReadPeImageFacts(std::string_view file)
{
    PeImageFacts facts;
    const Bytes bytes(file);
    const auto mz = bytes.U16(0);
    const auto peOffset = bytes.U32(0x3C);
    if (!mz || *mz != 0x5A4D || !peOffset) {
        return facts;
    }
    const auto signature = bytes.U32(*peOffset);
    const std::uint64_t fileHeader = static_cast<std::uint64_t>(*peOffset) + 4;
    const auto machine = bytes.U16(fileHeader);
    if (!signature || *signature != 0x00004550 || !machine) {
        return facts;
    }
    facts.image = true;
    facts.machine = *machine;
    const std::uint64_t optional = fileHeader + 20;
    const auto sectionCount = bytes.U16(fileHeader + 2);
    const auto optionalSize = bytes.U16(fileHeader + 16);
    const auto magic = bytes.U16(optional);
    if (!sectionCount || !optionalSize || !magic || (*magic != kOptionalHeader32 && *magic != kOptionalHeader64)) {
        return facts;
    }
    // The data directories follow the fields, 96 bytes of them in PE32, 112 in PE32+.
    const std::uint64_t countField = optional + (*magic == kOptionalHeader64 ? 108 : 92);
    const auto directoryCount = bytes.U32(countField);
    const auto resourceRva = bytes.U32(countField + 4 + 8 * kResourceDirectory);
    if (!directoryCount || *directoryCount <= kResourceDirectory || !resourceRva || *resourceRva == 0) {
        return facts;
    }
    const Sections sections{optional + *optionalSize, *sectionCount};
    const auto root = FileOffsetOf(bytes, sections, *resourceRva);
    if (!root) {
        return facts;
    }
    // Type, then the first name and the first language under it, then the data entry.
    const auto type = ResourceEntry(bytes, *root, kVersionResource);
    const auto name = type && type->subdirectory ? ResourceEntry(bytes, *root + type->offset, std::nullopt) : std::nullopt;
    const auto language = name && name->subdirectory ? ResourceEntry(bytes, *root + name->offset, std::nullopt) : std::nullopt;
    if (!language || language->subdirectory) {
        return facts;
    }
    const auto dataRva = bytes.U32(*root + language->offset);
    const auto dataSize = bytes.U32(*root + language->offset + 4);
    const auto data = dataRva ? FileOffsetOf(bytes, sections, *dataRva) : std::nullopt;
    if (!data || !dataSize) {
        return facts;
    }
    ReadFileVersion(bytes, *data, *dataSize, facts);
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
