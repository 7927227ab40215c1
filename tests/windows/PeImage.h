#pragma once
// A 64-bit PE file read from its bytes, as the Windows loader will see it: headers, sections,
// imports, the exception table. Every read is bounds-checked; a malformed file reads as invalid
// or empty rather than crashing the test.
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace pe {

struct Import {
    std::string dll;
    std::string function; // "#<ordinal>" for an import by ordinal
};

class PeImage {
public:
    explicit PeImage(std::string bytes);

    bool Valid() const { return valid_; }
    const std::string& Bytes() const { return bytes_; }
    const IMAGE_NT_HEADERS64& Headers() const { return nt_; }
    const std::vector<IMAGE_SECTION_HEADER>& Sections() const { return sections_; }
    IMAGE_DATA_DIRECTORY Directory(unsigned index) const;

    // The file offset of an RVA, or npos where no section's raw data holds it.
    std::size_t FileOffset(DWORD rva) const;
    // The RVA of a file offset inside a section's raw data, or 0.
    DWORD Rva(std::size_t fileOffset) const;

    // The file's size without its certificate table (the Authenticode signature, which the
    // security directory locates by file offset). Only a table that ends the file, as signing
    // leaves it, after the headers and every section: a directory pointing anywhere else leaves
    // the whole file counted.
    std::size_t SizeWithoutCertificateTable() const;

    std::vector<Import> Imports() const;

    // The load configuration that the loader reads: the data directory's size and, from the
    // structure (laid out as winnt.h's IMAGE_LOAD_CONFIG_DIRECTORY64), its own Size, its
    // DependentLoadFlags (Reserved1 there) and its SecurityCookie (a virtual address). False when
    // the directory is empty or does not lie in the file.
    struct LoadConfiguration {
        DWORD directorySize = 0;
        DWORD size = 0;
        WORD dependentLoadFlags = 0;
        ULONGLONG securityCookie = 0;
    };
    bool ReadLoadConfiguration(LoadConfiguration& configuration) const;
    // Eight bytes of the file at an RVA.
    bool ReadQuadWord(DWORD rva, ULONGLONG& value) const;
    // The section that holds an RVA; null when none does.
    const IMAGE_SECTION_HEADER* SectionOf(DWORD rva) const;
    std::vector<IMAGE_RUNTIME_FUNCTION_ENTRY> RuntimeFunctions() const;

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    template <typename T> bool ReadAt(std::size_t offset, T& value) const;
    std::string StringAt(DWORD rva) const;

    std::string bytes_;
    bool valid_ = false;
    IMAGE_NT_HEADERS64 nt_ = {};
    std::vector<IMAGE_SECTION_HEADER> sections_;
};

} // namespace pe
