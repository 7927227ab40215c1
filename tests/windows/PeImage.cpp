#include "PeImage.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace pe {

PeImage::PeImage(std::string bytes) : bytes_(std::move(bytes))
{
    IMAGE_DOS_HEADER dos;
    if (!ReadAt(0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0) {
        return;
    }
    const std::size_t ntOffset = static_cast<std::size_t>(dos.e_lfanew);
    if (!ReadAt(ntOffset, nt_) || nt_.Signature != IMAGE_NT_SIGNATURE ||
        nt_.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        return;
    }
    const std::size_t sectionsOffset =
        ntOffset + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt_.FileHeader.SizeOfOptionalHeader;
    for (WORD i = 0; i < nt_.FileHeader.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section;
        if (!ReadAt(sectionsOffset + i * sizeof section, section)) {
            return;
        }
        sections_.push_back(section);
    }
    valid_ = true;
}

template <typename T> bool PeImage::ReadAt(std::size_t offset, T& value) const
{
    if (offset == npos || offset > bytes_.size() || bytes_.size() - offset < sizeof value) {
        return false;
    }
    std::memcpy(&value, bytes_.data() + offset, sizeof value);
    return true;
}

IMAGE_DATA_DIRECTORY PeImage::Directory(unsigned index) const
{
    if (index >= nt_.OptionalHeader.NumberOfRvaAndSizes || index >= IMAGE_NUMBEROF_DIRECTORY_ENTRIES) {
        return {};
    }
    return nt_.OptionalHeader.DataDirectory[index];
}

std::size_t PeImage::FileOffset(DWORD rva) const
{
    for (const IMAGE_SECTION_HEADER& section : sections_) {
        if (rva >= section.VirtualAddress && rva - section.VirtualAddress < section.SizeOfRawData) {
            return section.PointerToRawData + (rva - section.VirtualAddress);
        }
    }
    return npos;
}

DWORD PeImage::Rva(std::size_t fileOffset) const
{
    for (const IMAGE_SECTION_HEADER& section : sections_) {
        if (fileOffset >= section.PointerToRawData && fileOffset - section.PointerToRawData < section.SizeOfRawData) {
            return static_cast<DWORD>(section.VirtualAddress + (fileOffset - section.PointerToRawData));
        }
    }
    return 0;
}

std::size_t PeImage::SizeWithoutCertificateTable() const
{
    const IMAGE_DATA_DIRECTORY table = Directory(IMAGE_DIRECTORY_ENTRY_SECURITY);
    const std::size_t size = bytes_.size();
    if (table.Size == 0 || table.VirtualAddress > size || size - table.VirtualAddress != table.Size) {
        return size;
    }
    // Nor may it claim the headers' or any section's bytes.
    std::size_t programEnd = nt_.OptionalHeader.SizeOfHeaders;
    for (const IMAGE_SECTION_HEADER& section : sections_) {
        programEnd = std::max<std::size_t>(programEnd, std::size_t{section.PointerToRawData} + section.SizeOfRawData);
    }
    return table.VirtualAddress >= programEnd ? table.VirtualAddress : size;
}

std::string PeImage::StringAt(DWORD rva) const
{
    const std::size_t at = FileOffset(rva);
    if (at == npos || at >= bytes_.size()) {
        return {};
    }
    const std::size_t end = bytes_.find('\0', at);
    return bytes_.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::vector<Import> PeImage::Imports() const
{
    std::vector<Import> imports;
    const IMAGE_DATA_DIRECTORY directory = Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    for (DWORD at = directory.VirtualAddress; directory.Size != 0; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor;
        if (!ReadAt(FileOffset(at), descriptor) || descriptor.Name == 0) {
            break;
        }
        const std::string dll = StringAt(descriptor.Name);
        // The lookup table names what is imported; the address table is its copy before binding.
        const DWORD lookup = descriptor.OriginalFirstThunk != 0 ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
        for (DWORD thunkAt = lookup;; thunkAt += sizeof(ULONGLONG)) {
            ULONGLONG thunk = 0;
            if (!ReadAt(FileOffset(thunkAt), thunk) || thunk == 0) {
                break;
            }
            if (thunk & IMAGE_ORDINAL_FLAG64) {
                imports.push_back({dll, "#" + std::to_string(IMAGE_ORDINAL64(thunk))});
            } else {
                // Hint (2 bytes), then the name.
                imports.push_back({dll, StringAt(static_cast<DWORD>(thunk) + sizeof(WORD))});
            }
        }
    }
    return imports;
}

bool PeImage::ReadLoadConfiguration(LoadConfiguration& configuration) const
{
    const IMAGE_DATA_DIRECTORY directory = Directory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG);
    const std::size_t at = FileOffset(directory.VirtualAddress);
    if (directory.VirtualAddress == 0 || directory.Size == 0 || at == npos) {
        return false;
    }
    configuration.directorySize = directory.Size;
    return ReadAt(at + offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, Size), configuration.size) &&
           ReadAt(at + offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, Reserved1), configuration.dependentLoadFlags) &&
           ReadAt(at + offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, SecurityCookie), configuration.securityCookie);
}

bool PeImage::ReadQuadWord(DWORD rva, ULONGLONG& value) const
{
    return ReadAt(FileOffset(rva), value);
}

const IMAGE_SECTION_HEADER* PeImage::SectionOf(DWORD rva) const
{
    for (const IMAGE_SECTION_HEADER& section : sections_) {
        if (rva >= section.VirtualAddress && rva - section.VirtualAddress < std::max(section.Misc.VirtualSize, section.SizeOfRawData)) {
            return &section;
        }
    }
    return nullptr;
}

std::vector<IMAGE_RUNTIME_FUNCTION_ENTRY> PeImage::RuntimeFunctions() const
{
    std::vector<IMAGE_RUNTIME_FUNCTION_ENTRY> functions;
    const IMAGE_DATA_DIRECTORY directory = Directory(IMAGE_DIRECTORY_ENTRY_EXCEPTION);
    for (DWORD at = 0; at + sizeof(IMAGE_RUNTIME_FUNCTION_ENTRY) <= directory.Size; at += sizeof(IMAGE_RUNTIME_FUNCTION_ENTRY)) {
        IMAGE_RUNTIME_FUNCTION_ENTRY function;
        if (!ReadAt(FileOffset(directory.VirtualAddress + at), function)) {
            break;
        }
        functions.push_back(function);
    }
    return functions;
}

} // namespace pe
