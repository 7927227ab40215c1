/*
 * Formats a 32-bit value as ten characters, which fit the buffer.
 */
#include "diag/report/HexText.h"

#include <cstdio>

std::string HexIdentifier(std::uint32_t value)
{
    char text[16] = {};
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}
