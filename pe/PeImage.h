#pragma once
// A PE file read from its bytes, never loaded: its headers, its sections and where an address of
// the image lies in the file, its imports, its exception table, its load configuration and its
// certificate table. Plain C++: every read is checked against the bytes there are, since the file
// may be anything; a malformed one reads as no image, or as empty lists, never past its end.
//
// An address relative to the image (an RVA) belongs to the first section whose VirtualAddress is
// at or below it and VirtualAddress + VirtualSize above it (SizeOfRawData in place of a
// VirtualSize of 0). It has bytes in the file only where it lies within the section's
// SizeOfRawData: at PointerToRawData + (rva - VirtualAddress). The rest of a section is zeros in
// memory and no byte of the file; an address in no section has no bytes in the file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pe {

// The data directories that something here reads.
inline constexpr unsigned kImportDirectory = 1;
inline constexpr unsigned kExceptionDirectory = 3;
inline constexpr unsigned kCertificateDirectory = 4; // "security": a file offset, not an RVA
inline constexpr unsigned kBaseRelocationDirectory = 5;
inline constexpr unsigned kLoadConfigurationDirectory = 10;

inline constexpr std::uint16_t kPe32Magic = 0x10B;
inline constexpr std::uint16_t kPe32PlusMagic = 0x20B;

struct FileHeader {
    std::uint16_t machine = 0;
    std::uint16_t numberOfSections = 0;
    std::uint16_t sizeOfOptionalHeader = 0;
    std::uint16_t characteristics = 0;
};

struct OptionalHeader {
    std::uint16_t magic = 0; // kPe32Magic or kPe32PlusMagic; the fields below are read only for those
    std::uint64_t imageBase = 0;
    std::uint16_t majorOperatingSystemVersion = 0;
    std::uint16_t minorOperatingSystemVersion = 0;
    std::uint16_t majorSubsystemVersion = 0;
    std::uint16_t minorSubsystemVersion = 0;
    std::uint32_t sizeOfHeaders = 0;
    std::uint16_t dllCharacteristics = 0;
    std::uint32_t numberOfRvaAndSizes = 0;
};

struct DataDirectory {
    std::uint32_t virtualAddress = 0;
    std::uint32_t size = 0;
};

struct Section {
    std::string name; // up to 8 bytes, without its NUL padding
    std::uint32_t virtualSize = 0;
    std::uint32_t virtualAddress = 0;
    std::uint32_t sizeOfRawData = 0;
    std::uint32_t pointerToRawData = 0;
    std::uint32_t characteristics = 0;
};

struct Import {
    std::string dll;
    std::string function; // "#<ordinal>" for an import by ordinal
};

struct RuntimeFunction {
    std::uint32_t beginAddress = 0;
    std::uint32_t endAddress = 0;
    std::uint32_t unwindData = 0;
};

// What the loader reads of the load configuration: the data directory's size and, from the
// structure, its own Size, its DependentLoadFlags and its SecurityCookie (a virtual address).
struct LoadConfiguration {
    std::uint32_t directorySize = 0;
    std::uint32_t size = 0;
    std::uint16_t dependentLoadFlags = 0;
    std::uint64_t securityCookie = 0;
};

// Where the NT headers begin (e_lfanew), read from a file's first bytes: none when they do not
// begin with "MZ" or end before the field.
std::optional<std::uint32_t> NtHeadersOffset(std::string_view fileStart);

// The machine type from the bytes at the NT headers: the "PE\0\0" signature, then the file
// header's Machine; none when the signature is not there or the bytes end before the field.
std::optional<std::uint16_t> MachineAt(std::string_view ntHeaders);

class Image {
public:
    explicit Image(std::string bytes);

    const std::string& Bytes() const { return bytes_; }
    // An MZ header that leads to a PE signature and a file header: the machine is known.
    bool IsPe() const { return pe_; }
    // Also an optional header of PE32 or PE32+ and a section table wholly in the file.
    bool Valid() const { return valid_; }
    bool Pe32Plus() const { return optional_.magic == kPe32PlusMagic; }
    const FileHeader& Header() const { return file_; }
    const OptionalHeader& Optional() const { return optional_; }
    const std::vector<Section>& Sections() const { return sections_; }
    // Zero for a directory past NumberOfRvaAndSizes, or past what the optional header holds.
    DataDirectory Directory(unsigned index) const;

    // The section an address belongs to; null when none does.
    const Section* SectionOf(std::uint32_t rva) const;
    // The file offset of an address's bytes; none where the file holds none.
    std::optional<std::uint64_t> FileOffsetOf(std::uint32_t rva) const;
    // The address whose bytes lie at a file offset; none when no section's bytes are there.
    std::optional<std::uint32_t> RvaOfFileOffset(std::uint64_t fileOffset) const;

    // Eight bytes at an address, little-endian.
    std::optional<std::uint64_t> QuadWordAt(std::uint32_t rva) const;

    std::vector<Import> Imports() const;
    std::vector<RuntimeFunction> RuntimeFunctions() const;
    // None when the directory is empty or its structure does not lie in the file.
    std::optional<LoadConfiguration> ReadLoadConfiguration() const;

    // The file's size without its certificate table (the Authenticode signature, which the
    // certificate directory locates by file offset). Only a table that ends the file, as signing
    // leaves it, after the headers and every section: a directory pointing anywhere else leaves
    // the whole file counted.
    std::uint64_t SizeWithoutCertificateTable() const;

private:
    std::optional<std::uint16_t> U16(std::uint64_t offset) const;
    std::optional<std::uint32_t> U32(std::uint64_t offset) const;
    std::optional<std::uint64_t> U64(std::uint64_t offset) const;
    // A virtual address or a thunk: 64 bits in PE32+ (wide), 32 in PE32.
    std::optional<std::uint64_t> Address(std::uint64_t offset, bool wide) const;
    std::string StringAt(std::uint32_t rva) const;

    std::string bytes_;
    bool pe_ = false;
    bool valid_ = false;
    std::uint64_t optionalAt_ = 0;
    FileHeader file_;
    OptionalHeader optional_;
    std::vector<Section> sections_;
};

// The machine type of a file read piece by piece, front to back, without keeping it: the bytes
// the machine needs (the DOS header's start and the NT headers' start) are taken as they pass.
// Gives what Image gives for the same bytes.
class MachineReader {
public:
    // The next piece of the file; pieces come in order, none left out.
    void Take(std::string_view piece);
    bool IsPe() const { return Machine().has_value(); }
    std::optional<std::uint16_t> Machine() const;

private:
    void Keep(std::string_view piece, std::uint64_t pieceAt);

    std::uint64_t passed_ = 0;   // bytes taken so far
    std::string fileStart_;      // the first bytes, up to e_lfanew's end
    std::optional<std::uint32_t> ntAt_;
    std::string ntStart_;        // the signature and the machine, as far as they have passed
};

// "x64", "x86", "arm64", "arm" or "ia64"; other machine types as "0x1234".
std::string MachineName(std::uint16_t machine);

} // namespace pe
