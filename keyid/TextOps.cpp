#include "keyid/TextOps.h"

#include <cstring>
#include <limits>

std::size_t FindFrom(std::string_view text, std::string_view pattern, std::size_t from)
{
    if (pattern.empty()) {
        return from <= text.size() ? from : std::string_view::npos;
    }
    if (from >= text.size() || text.size() - from < pattern.size()) {
        return std::string_view::npos;
    }
    // memchr to each candidate, then compare the whole pattern. The markers all begin with '<',
    // which every tag has; their second byte is rarer, so that one is looked for.
    const std::size_t key = pattern.size() > 1 ? 1 : 0;
    const char* const begin = text.data();
    const char* const lastKey = begin + (text.size() - pattern.size()) + key;
    for (const char* at = begin + from + key; at <= lastKey;) {
        const auto* candidate = static_cast<const char*>(std::memchr(at, pattern[key], static_cast<std::size_t>(lastKey - at) + 1));
        if (candidate == nullptr) {
            break;
        }
        const char* start = candidate - key;
        if (std::memcmp(start, pattern.data(), pattern.size()) == 0) {
            return static_cast<std::size_t>(start - begin);
        }
        at = candidate + 1;
    }
    return std::string_view::npos;
}

std::int32_t FindText(std::string_view text, std::string_view pattern)
{
    const std::size_t position = FindFrom(text, pattern);
    if (position == std::string_view::npos || position > std::size_t(std::numeric_limits<std::int32_t>::max())) {
        return -1;
    }
    return static_cast<std::int32_t>(position);
}
