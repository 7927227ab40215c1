#pragma once
// SHA-256 (FIPS 180-4), so that a report can name which vendor code a build carries without
// showing it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

std::array<std::uint8_t, 32> Sha256(std::string_view bytes);

// The digest in lower-case hexadecimal, 64 digits.
std::string Sha256Hex(std::string_view bytes);
