#pragma once
// What a PE file's bytes say about it, read as bytes, never loaded: its machine type and the fixed
// file version of its VERSIONINFO resource. Plain C++; every offset in the file is checked
// against its size, since the file may be anything that carries the runtime's name.
#include <cstdint>
#include <string>
#include <string_view>

struct PeImageFacts {
    bool image = false;        // an MZ header that leads to a PE signature
    std::uint16_t machine = 0; // IMAGE_FILE_HEADER.Machine
    bool versioned = false;    // a VERSIONINFO resource with its fixed part
    std::uint16_t fileVersion[4] = {};
};

PeImageFacts ReadPeImageFacts(std::string_view file);

// "x64", "x86", "arm64", "arm" or "ia64"; other machine types as "0x1234".
std::string MachineName(std::uint16_t machine);
