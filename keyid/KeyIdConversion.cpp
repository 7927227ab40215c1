#include "keyid/KeyIdConversion.h"

#include <cstdio>

namespace {

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    return 99;
}

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::uint32_t ReadKeyId(std::string_view text)
{
    constexpr std::uint64_t kMaximum = 0xFFFFFFFFu;
    // The runtime writes plain decimal numbers: a text that begins with 1 to 9 is decimal and
    // unsigned. Nine digits cannot exceed 32 bits; only from the tenth on is saturation checked.
    // White space, signs, hexadecimal and octal take the general way below.
    if (!text.empty() && text[0] >= '1' && text[0] <= '9') {
        const std::size_t unchecked = text.size() < 9 ? text.size() : 9;
        std::uint32_t value = 0;
        std::size_t i = 0;
        for (; i < unchecked && IsDecimalDigit(text[i]); ++i) {
            value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
        }
        std::uint64_t magnitude = value;
        for (; i < text.size() && IsDecimalDigit(text[i]); ++i) {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
            if (magnitude > kMaximum) {
                return static_cast<std::uint32_t>(kMaximum);
            }
        }
        return static_cast<std::uint32_t>(magnitude);
    }
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == '0') {
        base = 8;
    }
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
        magnitude = magnitude * base + DigitValue(text[i]);
        if (magnitude > kMaximum) {
            overflow = true;
            magnitude = kMaximum; // keeps the product small; the result is saturated anyway
        }
    }
    if (overflow) {
        return static_cast<std::uint32_t>(kMaximum);
    }
    const auto value = static_cast<std::uint32_t>(magnitude);
    return negative ? static_cast<std::uint32_t>(0u - value) : value;
}

std::string UIntToText(std::uint32_t value)
{
    char buffer[50] = {};
    std::snprintf(buffer, sizeof buffer, "%lu", static_cast<unsigned long>(value));
    return std::string(buffer);
}
