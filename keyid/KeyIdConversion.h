#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Reads an identifier as strtoul does with base 0 where unsigned long is 32 bits wide: leading
// white space, an optional sign, 0x/0X for hex, a leading 0 for octal; saturates at 4294967295
// with either sign; a '-' negates modulo 2^32; no digit gives 0. Same result on every platform.
std::uint32_t ReadKeyId(std::string_view text);

// The identifier's decimal digits, no sign, no leading zeros, no grouping.
std::string UIntToText(std::uint32_t value);
