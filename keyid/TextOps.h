#pragma once
// Byte-wise operations on narrow text: no decoding, no locale, case-sensitive.
#include <cstdint>
#include <cstring>
#include <string_view>

// Position of the first occurrence of pattern at or after from; npos when there is none.
std::size_t FindFrom(std::string_view text, std::string_view pattern, std::size_t from = 0);

// Zero-based position of the first occurrence of pattern in text, or -1 when it does not occur.
std::int32_t FindText(std::string_view text, std::string_view pattern);

// The same searches for the fixed markers of the answer: their length is known when compiling,
// so each candidate is checked with a few loads instead of a call, and the loop is inlined.
namespace fixed_marker {

template <std::size_t N>
inline bool At(const char* at, const char (&marker)[N])
{
    return std::memcmp(at, marker, N - 1) == 0;
}

// As FindFrom(text.substr(0, end), marker, from) for a marker of two or more bytes; end <= text.size().
// The markers all begin with '<', which every tag has; their second byte is rarer, so that one is
// looked for.
template <std::size_t N>
inline std::size_t Find(std::string_view text, const char (&marker)[N], std::size_t from, std::size_t end)
{
    constexpr std::size_t length = N - 1;
    static_assert(length >= 2, "a marker of two or more bytes");
    if (from >= end || end - from < length) {
        return std::string_view::npos;
    }
    const char* const begin = text.data();
    const char* const lastKey = begin + (end - length) + 1;
    for (const char* at = begin + from + 1; at <= lastKey;) {
        const auto* candidate = static_cast<const char*>(std::memchr(at, marker[1], static_cast<std::size_t>(lastKey - at) + 1));
        if (candidate == nullptr) {
            break;
        }
        if (At(candidate - 1, marker)) {
            return static_cast<std::size_t>(candidate - 1 - begin);
        }
        at = candidate + 1;
    }
    return std::string_view::npos;
}

} // namespace fixed_marker
