#include "pe/PeImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace pe {

namespace {

const std::uint16_t kDosSignature = 0x5A4D;     // "MZ"
const std::uint32_t kNtSignature = 0x00004550;  // "PE\0\0"
const std::uint64_t kNtOffsetField = 0x3C;      // e_lfanew
const std::uint64_t kFileHeaderSize = 20;
const std::uint64_t kSectionHeaderSize = 40;
const std::uint64_t kImportDescriptorSize = 20;
const std::uint64_t kRuntimeFunctionSize = 12;
const std::uint64_t kOrdinalFlag64 = 0x8000000000000000ull;
const std::uint32_t kOrdinalFlag32 = 0x80000000u;

// Field offsets in the optional header of PE32+ and of PE32.
struct OptionalLayout {
    std::uint64_t imageBase;
    bool wideImageBase;
    std::uint64_t numberOfRvaAndSizes;
    std::uint64_t dataDirectories;
};
const OptionalLayout kPe32PlusLayout = {24, true, 108, 112};
const OptionalLayout kPe32Layout = {28, false, 92, 96};

// Field offsets in the load configuration of PE32+ and of PE32.
struct LoadConfigurationLayout {
    std::uint64_t dependentLoadFlags;
    std::uint64_t securityCookie;
    bool wideCookie;
};
const LoadConfigurationLayout kLoadConfiguration64 = {78, 88, true};
const LoadConfigurationLayout kLoadConfiguration32 = {54, 60, false};

std::optional<std::uint32_t> LittleEndian32(std::string_view bytes, std::size_t at)
{
    if (at > bytes.size() || bytes.size() - at < 4) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

std::optional<std::uint16_t> LittleEndian16(std::string_view bytes, std::size_t at)
{
    if (at > bytes.size() || bytes.size() - at < 2) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// How far a section reaches in memory from its VirtualAddress.
std::uint64_t VirtualExtent(const Section& section)
{
    return section.virtualSize != 0 ? section.virtualSize : section.sizeOfRawData;
}

} // namespace

std::optional<std::uint32_t> NtHeadersOffset(std::string_view fileStart)
{
    const auto signature = LittleEndian16(fileStart, 0);
    if (!signature || *signature != kDosSignature) {
        return std::nullopt;
    }
    return LittleEndian32(fileStart, kNtOffsetField);
}

std::optional<std::uint16_t> MachineAt(std::string_view ntHeaders)
{
    const auto signature = LittleEndian32(ntHeaders, 0);
    if (!signature || *signature != kNtSignature) {
        return std::nullopt;
    }
    return LittleEndian16(ntHeaders, 4);
}

Image::Image(std::string bytes) : bytes_(std::move(bytes))
{
    const auto ntAt = NtHeadersOffset(bytes_);
    if (!ntAt) {
        return;
    }
    const auto machine = U16(std::uint64_t{*ntAt} + 4);
    const auto signature = U32(*ntAt);
    if (!machine || !signature || *signature != kNtSignature) {
        return;
    }
    pe_ = true;
    file_.machine = *machine;
    const std::uint64_t fileHeader = std::uint64_t{*ntAt} + 4;
    const auto sections = U16(fileHeader + 2);
    const auto optionalSize = U16(fileHeader + 16);
    const auto characteristics = U16(fileHeader + 18);
    if (!sections || !optionalSize || !characteristics) {
        return;
    }
    file_.numberOfSections = *sections;
    file_.sizeOfOptionalHeader = *optionalSize;
    file_.characteristics = *characteristics;

    optionalAt_ = fileHeader + kFileHeaderSize;
    const auto magic = U16(optionalAt_);
    if (!magic || (*magic != kPe32Magic && *magic != kPe32PlusMagic)) {
        return;
    }
    const OptionalLayout& layout = *magic == kPe32PlusMagic ? kPe32PlusLayout : kPe32Layout;
    const auto imageBase = Address(optionalAt_ + layout.imageBase, layout.wideImageBase);
    const auto majorOs = U16(optionalAt_ + 40);
    const auto minorOs = U16(optionalAt_ + 42);
    const auto majorSubsystem = U16(optionalAt_ + 48);
    const auto minorSubsystem = U16(optionalAt_ + 50);
    const auto sizeOfHeaders = U32(optionalAt_ + 60);
    const auto dllCharacteristics = U16(optionalAt_ + 70);
    const auto directories = U32(optionalAt_ + layout.numberOfRvaAndSizes);
    if (!imageBase || !majorOs || !minorOs || !majorSubsystem || !minorSubsystem || !sizeOfHeaders || !dllCharacteristics ||
        !directories) {
        return;
    }
    optional_.magic = *magic;
    optional_.imageBase = *imageBase;
    optional_.majorOperatingSystemVersion = *majorOs;
    optional_.minorOperatingSystemVersion = *minorOs;
    optional_.majorSubsystemVersion = *majorSubsystem;
    optional_.minorSubsystemVersion = *minorSubsystem;
    optional_.sizeOfHeaders = *sizeOfHeaders;
    optional_.dllCharacteristics = *dllCharacteristics;
    optional_.numberOfRvaAndSizes = *directories;

    const std::uint64_t table = optionalAt_ + file_.sizeOfOptionalHeader;
    for (std::uint16_t i = 0; i < file_.numberOfSections; ++i) {
        const std::uint64_t header = table + kSectionHeaderSize * i;
        Section section;
        const auto virtualSize = U32(header + 8);
        const auto virtualAddress = U32(header + 12);
        const auto rawSize = U32(header + 16);
        const auto rawPointer = U32(header + 20);
        const auto sectionCharacteristics = U32(header + 36);
        if (!virtualSize || !virtualAddress || !rawSize || !rawPointer || !sectionCharacteristics) {
            sections_.clear();
            return; // a section table cut by the file's end: no image the loader maps
        }
        const std::string_view name(bytes_.data() + header, 8);
        section.name = std::string(name.substr(0, std::min(name.find('\0'), name.size())));
        section.virtualSize = *virtualSize;
        section.virtualAddress = *virtualAddress;
        section.sizeOfRawData = *rawSize;
        section.pointerToRawData = *rawPointer;
        section.characteristics = *sectionCharacteristics;
        sections_.push_back(std::move(section));
    }
    valid_ = true;
}

std::optional<std::uint16_t> Image::U16(std::uint64_t offset) const
{
    if (offset > bytes_.size()) {
        return std::nullopt;
    }
    return LittleEndian16(bytes_, static_cast<std::size_t>(offset));
}

std::optional<std::uint32_t> Image::U32(std::uint64_t offset) const
{
    if (offset > bytes_.size()) {
        return std::nullopt;
    }
    return LittleEndian32(bytes_, static_cast<std::size_t>(offset));
}

std::optional<std::uint64_t> Image::U64(std::uint64_t offset) const
{
    const auto low = U32(offset);
    const auto high = offset <= UINT64_MAX - 4 ? U32(offset + 4) : std::nullopt;
    if (!low || !high) {
        return std::nullopt;
    }
    return std::uint64_t{*high} << 32 | *low;
}

std::optional<std::uint64_t> Image::Address(std::uint64_t offset, bool wide) const
{
    if (wide) {
        return U64(offset);
    }
    const auto narrow = U32(offset);
    if (!narrow) {
        return std::nullopt;
    }
    return std::uint64_t{*narrow};
}

DataDirectory Image::Directory(unsigned index) const
{
    if (optional_.magic == 0 || index >= optional_.numberOfRvaAndSizes) {
        return {};
    }
    const OptionalLayout& layout = Pe32Plus() ? kPe32PlusLayout : kPe32Layout;
    const std::uint64_t entry = layout.dataDirectories + 8ull * index;
    // Only what the optional header holds, by its own size.
    if (entry + 8 > file_.sizeOfOptionalHeader) {
        return {};
    }
    const auto address = U32(optionalAt_ + entry);
    const auto size = U32(optionalAt_ + entry + 4);
    if (!address || !size) {
        return {};
    }
    return {*address, *size};
}

const Section* Image::SectionOf(std::uint32_t rva) const
{
    for (const Section& section : sections_) {
        if (rva >= section.virtualAddress && rva - section.virtualAddress < VirtualExtent(section)) {
            return &section;
        }
    }
    return nullptr;
}

std::optional<std::uint64_t> Image::FileOffsetOf(std::uint32_t rva) const
{
    const Section* section = SectionOf(rva);
    if (section == nullptr || rva - section->virtualAddress >= section->sizeOfRawData) {
        return std::nullopt;
    }
    return std::uint64_t{section->pointerToRawData} + (rva - section->virtualAddress);
}

std::optional<std::uint32_t> Image::RvaOfFileOffset(std::uint64_t fileOffset) const
{
    for (const Section& section : sections_) {
        if (fileOffset < section.pointerToRawData) {
            continue;
        }
        const std::uint64_t into = fileOffset - section.pointerToRawData;
        if (into >= section.sizeOfRawData || into >= VirtualExtent(section)) {
            continue;
        }
        const std::uint64_t rva = section.virtualAddress + into;
        // Only where the address leads back here: not into an earlier section that overlaps.
        if (rva <= UINT32_MAX && FileOffsetOf(static_cast<std::uint32_t>(rva)) == fileOffset) {
            return static_cast<std::uint32_t>(rva);
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> Image::QuadWordAt(std::uint32_t rva) const
{
    const auto at = FileOffsetOf(rva);
    return at ? U64(*at) : std::nullopt;
}

std::string Image::StringAt(std::uint32_t rva) const
{
    const auto at = FileOffsetOf(rva);
    if (!at || *at >= bytes_.size()) {
        return {};
    }
    const std::size_t start = static_cast<std::size_t>(*at);
    const std::size_t end = bytes_.find('\0', start);
    return bytes_.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<Import> Image::Imports() const
{
    std::vector<Import> imports;
    const DataDirectory directory = Directory(kImportDirectory);
    if (directory.size == 0) {
        return imports;
    }
    const std::uint64_t thunkSize = Pe32Plus() ? 8 : 4;
    for (std::uint64_t at = directory.virtualAddress; at <= UINT32_MAX; at += kImportDescriptorSize) {
        const auto descriptor = FileOffsetOf(static_cast<std::uint32_t>(at));
        const auto lookupTable = descriptor ? U32(*descriptor) : std::nullopt;
        const auto name = descriptor ? U32(*descriptor + 12) : std::nullopt;
        const auto addressTable = descriptor ? U32(*descriptor + 16) : std::nullopt;
        if (!lookupTable || !name || !addressTable || *name == 0) {
            break;
        }
        const std::string dll = StringAt(*name);
        // The lookup table names what is imported; the address table is its copy before binding.
        const std::uint32_t lookup = *lookupTable != 0 ? *lookupTable : *addressTable;
        for (std::uint64_t thunkAt = lookup; thunkAt <= UINT32_MAX; thunkAt += thunkSize) {
            const auto entry = FileOffsetOf(static_cast<std::uint32_t>(thunkAt));
            const auto thunk = entry ? Address(*entry, Pe32Plus()) : std::nullopt;
            if (!thunk || *thunk == 0) {
                break;
            }
            const bool byOrdinal = Pe32Plus() ? (*thunk & kOrdinalFlag64) != 0 : (*thunk & kOrdinalFlag32) != 0;
            if (byOrdinal) {
                imports.push_back({dll, "#" + std::to_string(*thunk & 0xFFFF)});
            } else {
                // Hint (2 bytes), then the name.
                imports.push_back({dll, StringAt(static_cast<std::uint32_t>(*thunk) + 2)});
            }
        }
    }
    return imports;
}

std::vector<RuntimeFunction> Image::RuntimeFunctions() const
{
    std::vector<RuntimeFunction> functions;
    const DataDirectory directory = Directory(kExceptionDirectory);
    for (std::uint64_t into = 0; into + kRuntimeFunctionSize <= directory.size; into += kRuntimeFunctionSize) {
        const std::uint64_t rva = directory.virtualAddress + into;
        const auto at = rva <= UINT32_MAX ? FileOffsetOf(static_cast<std::uint32_t>(rva)) : std::nullopt;
        const auto begin = at ? U32(*at) : std::nullopt;
        const auto end = at ? U32(*at + 4) : std::nullopt;
        const auto unwind = at ? U32(*at + 8) : std::nullopt;
        if (!begin || !end || !unwind) {
            break;
        }
        functions.push_back({*begin, *end, *unwind});
    }
    return functions;
}

std::optional<LoadConfiguration> Image::ReadLoadConfiguration() const
{
    const DataDirectory directory = Directory(kLoadConfigurationDirectory);
    const auto at = directory.virtualAddress != 0 && directory.size != 0 ? FileOffsetOf(directory.virtualAddress) : std::nullopt;
    if (!at) {
        return std::nullopt;
    }
    const LoadConfigurationLayout& layout = Pe32Plus() ? kLoadConfiguration64 : kLoadConfiguration32;
    const auto size = U32(*at);
    const auto dependentLoadFlags = U16(*at + layout.dependentLoadFlags);
    const auto cookie = Address(*at + layout.securityCookie, layout.wideCookie);
    if (!size || !dependentLoadFlags || !cookie) {
        return std::nullopt;
    }
    return LoadConfiguration{directory.size, *size, *dependentLoadFlags, *cookie};
}

std::uint64_t Image::SizeWithoutCertificateTable() const
{
    const DataDirectory table = Directory(kCertificateDirectory);
    const std::uint64_t size = bytes_.size();
    if (table.size == 0 || table.virtualAddress > size || size - table.virtualAddress != table.size) {
        return size;
    }
    // Nor may it claim the headers' or any section's bytes.
    std::uint64_t programEnd = optional_.sizeOfHeaders;
    for (const Section& section : sections_) {
        programEnd = std::max(programEnd, std::uint64_t{section.pointerToRawData} + section.sizeOfRawData);
    }
    return table.virtualAddress >= programEnd ? table.virtualAddress : size;
}

void MachineReader::Take(std::string_view piece)
{
    Keep(piece, passed_);
    passed_ += piece.size();
}

void MachineReader::Keep(std::string_view piece, std::uint64_t pieceAt)
{
    const std::uint64_t kFileStart = kNtOffsetField + 4;
    if (fileStart_.size() < kFileStart) {
        fileStart_.append(piece.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), kFileStart - pieceAt))));
        if (fileStart_.size() == kFileStart) {
            ntAt_ = NtHeadersOffset(fileStart_);
            if (ntAt_ && *ntAt_ < kFileStart) {
                ntStart_ = fileStart_.substr(*ntAt_, 6);
            }
        }
    }
    if (!ntAt_ || ntStart_.size() >= 6) {
        return;
    }
    // The next byte of the NT headers' start that is still missing, where this piece holds it.
    const std::uint64_t wanted = std::uint64_t{*ntAt_} + ntStart_.size();
    if (wanted >= pieceAt && wanted - pieceAt < piece.size()) {
        ntStart_.append(piece.substr(static_cast<std::size_t>(wanted - pieceAt), 6 - ntStart_.size()));
    }
}

std::optional<std::uint16_t> MachineReader::Machine() const
{
    return ntAt_ ? MachineAt(ntStart_) : std::nullopt;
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

} // namespace pe
