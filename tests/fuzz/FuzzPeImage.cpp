// Fuzzes the PE reader over any bytes: every reading stays inside the bytes (the sanitisers see
// to that), an address's file offset lies in the section it belongs to, and the machine read
// piece by piece, as KeyvaneDiag reads a runtime file, is the one the whole image gives.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pe/PeImage.h"

namespace {

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const pe::Image image(bytes);
    Require(!image.Valid() || image.IsPe());

    for (const pe::Section& section : image.Sections()) {
        for (const std::uint32_t into : {0u, 1u, section.sizeOfRawData - 1, section.virtualSize, section.sizeOfRawData}) {
            const std::uint64_t rva64 = std::uint64_t{section.virtualAddress} + into;
            if (rva64 > UINT32_MAX) {
                continue;
            }
            const auto rva = static_cast<std::uint32_t>(rva64);
            const pe::Section* owner = image.SectionOf(rva);
            const auto offset = image.FileOffsetOf(rva);
            if (offset) {
                Require(owner != nullptr && rva - owner->virtualAddress < owner->sizeOfRawData);
                Require(*offset == std::uint64_t{owner->pointerToRawData} + (rva - owner->virtualAddress));
            }
        }
    }
    image.Imports();
    image.RuntimeFunctions();
    image.ReadLoadConfiguration();
    Require(image.SizeWithoutCertificateTable() <= size);

    // The same bytes in pieces of a size the input chooses.
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 97;
    pe::MachineReader reader;
    for (std::size_t at = 0; at < size; at += piece) {
        reader.Take(std::string_view(bytes).substr(at, piece));
    }
    Require(reader.IsPe() == image.IsPe());
    Require(!image.IsPe() || reader.Machine() == image.Header().machine);
    return 0;
}
