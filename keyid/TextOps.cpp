#include "keyid/TextOps.h"

#include <limits>

std::int32_t FindText(std::string_view text, std::string_view pattern)
{
    const std::size_t position = text.find(pattern);
    if (position == std::string_view::npos || position > std::size_t(std::numeric_limits<std::int32_t>::max())) {
        return -1;
    }
    return static_cast<std::int32_t>(position);
}

std::string TextBetween(std::string_view text, std::string_view openingMarker, std::string_view closingMarker)
{
    const std::size_t opening = text.find(openingMarker);
    if (opening == std::string_view::npos) {
        return {};
    }
    const std::size_t start = opening + openingMarker.size();
    const std::size_t closing = text.find(closingMarker, start);
    if (closing == std::string_view::npos) {
        return std::string(text.substr(start));
    }
    return std::string(text.substr(start, closing - start));
}

namespace {

std::string_view TrimFront(std::string_view text, char c)
{
    const std::size_t first = text.find_first_not_of(c);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimBack(std::string_view text, char c)
{
    const std::size_t last = text.find_last_not_of(c);
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

} // namespace

std::string_view TrimPiece(std::string_view piece)
{
    for (char c : {' ', '\n', '\t'}) {
        piece = TrimBack(TrimFront(piece, c), c);
    }
    return piece;
}

std::vector<std::string_view> SplitTrimmedViews(std::string_view workText, std::string_view delimiter)
{
    std::vector<std::string_view> pieces;
    if (delimiter.empty()) {
        // An empty delimiter occurs everywhere and would never consume anything.
        pieces.push_back(TrimPiece(workText));
        return pieces;
    }
    // Searching on from behind the last delimiter is the same as cutting the consumed front off
    // and searching the rest from its start, without copying the rest each time.
    std::size_t start = 0;
    for (std::size_t found = workText.find(delimiter); found != std::string_view::npos;
         found = workText.find(delimiter, start)) {
        pieces.push_back(TrimPiece(workText.substr(start, found - start)));
        start = found + delimiter.size();
    }
    return pieces;
}

void SplitTrimmed(std::string_view text, NarrowTextList& pieces, std::string_view delimiter)
{
    if (text.empty()) {
        return;
    }
    std::string workText;
    workText.reserve(text.size() + delimiter.size());
    workText.append(text).append(delimiter);
    for (std::string_view piece : SplitTrimmedViews(workText, delimiter)) {
        pieces.emplace_back(piece);
    }
}
