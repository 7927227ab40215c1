#pragma once
// Numbers as the reports write them in hexadecimal.
#include <cstdint>
#include <string>

// "0x0001E240": eight upper-case hexadecimal digits, for key identifiers, exception codes and
// the system's result codes alike.
std::string HexIdentifier(std::uint32_t value);
