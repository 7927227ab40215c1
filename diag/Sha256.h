#pragma once
// SHA-256 (FIPS 180-4) of bytes given piece by piece: the runtime file's digest, which support
// compares with the vendor's. Plain C++; no library of the system is loaded for it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class Sha256 {
public:
    Sha256();
    void Update(std::string_view bytes);
    // The digest of everything given, as 64 lower-case hexadecimal digits; ends the hashing.
    std::string HexDigest();

private:
    void Compress(const unsigned char* block);

    std::array<std::uint32_t, 8> state_;
    std::array<unsigned char, 64> pending_ = {};
    std::size_t pendingSize_ = 0;
    std::uint64_t totalBytes_ = 0;
};
