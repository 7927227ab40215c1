#pragma once
// Text between UTF-16, as Windows holds it, and a multi-byte encoding: the one place where the
// product asks the system to convert.
#include <string>
#include <string_view>

// The text decoded from that code page; empty when it is empty or cannot be decoded. The flags
// are MultiByteToWideChar's (MB_ERR_INVALID_CHARS: a byte sequence the page lacks is an error,
// not a replacement character).
std::wstring WideFromMultiByte(unsigned codePage, std::string_view text, unsigned long flags = 0);
// The text encoded in that code page; empty when it is empty or cannot be encoded.
std::string MultiByteFromWide(unsigned codePage, std::wstring_view text);

inline constexpr unsigned kUtf8CodePage = 65001; // CP_UTF8

inline std::string Utf8FromWide(std::wstring_view text)
{
    return MultiByteFromWide(kUtf8CodePage, text);
}

inline std::wstring WideFromUtf8(std::string_view text)
{
    return WideFromMultiByte(kUtf8CodePage, text);
}
