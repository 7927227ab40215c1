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

std::string TextBetween(std::string_view text, std::string_view openingMarker, std::string_view closingMarker)
{
    const std::size_t opening = FindFrom(text, openingMarker);
    if (opening == std::string_view::npos) {
        return {};
    }
    const std::size_t start = opening + openingMarker.size();
    const std::size_t closing = FindFrom(text, closingMarker, start);
    return std::string(closing == std::string_view::npos ? text.substr(start) : text.substr(start, closing - start));
}

namespace {

std::string_view TrimFront(std::string_view text, char c)
{
    std::size_t first = 0;
    while (first < text.size() && text[first] == c) {
        ++first;
    }
    return text.substr(first);
}

std::string_view TrimBack(std::string_view text, char c)
{
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == c) {
        --end;
    }
    return text.substr(0, end);
}

// Spaces, then line feeds, then tabs, each from the front and then from the back; nothing else.
std::string_view TrimPiece(std::string_view piece)
{
    for (char c : {' ', '\n', '\t'}) {
        piece = TrimBack(TrimFront(piece, c), c);
    }
    return piece;
}

// True when a proper prefix of the delimiter is also its suffix, so that an occurrence could
// start inside the text and end inside a delimiter appended to it.
bool OverlapsItself(std::string_view delimiter)
{
    for (std::size_t shift = 1; shift < delimiter.size(); ++shift) {
        if (delimiter.substr(shift) == delimiter.substr(0, delimiter.size() - shift)) {
            return true;
        }
    }
    return false;
}

} // namespace

void SplitTrimmed(std::string_view text, NarrowTextList& pieces, std::string_view delimiter)
{
    if (text.empty()) {
        return;
    }
    if (delimiter.empty()) {
        // An empty delimiter occurs everywhere and would never consume anything.
        pieces.emplace_back(TrimPiece(text));
        return;
    }
    std::string workText;
    std::string_view work = text;
    const bool delimiterAppended = OverlapsItself(delimiter);
    if (delimiterAppended) {
        workText.reserve(text.size() + delimiter.size());
        workText.append(text).append(delimiter);
        work = workText;
    }
    // Searching on from behind the last delimiter is the same as cutting the consumed front off
    // and searching the rest from its start.
    std::size_t start = 0;
    for (std::size_t found = FindFrom(work, delimiter); found != std::string_view::npos;
         found = FindFrom(work, delimiter, start)) {
        pieces.emplace_back(TrimPiece(work.substr(start, found - start)));
        start = found + delimiter.size();
    }
    if (!delimiterAppended) {
        // Without self-overlap the appended delimiter is found only at the end: the rest is the last piece.
        pieces.emplace_back(TrimPiece(work.substr(start)));
    }
}
