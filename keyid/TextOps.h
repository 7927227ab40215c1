#pragma once
// Byte-wise operations on narrow text: no decoding, no locale, case-sensitive.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using NarrowTextList = std::vector<std::string>;

// Zero-based position of the first occurrence of pattern in text, or -1 when it does not occur.
std::int32_t FindText(std::string_view text, std::string_view pattern);

// The text between the first opening marker and the next closing marker behind it; everything
// behind the opening marker when no closing marker follows; empty without an opening marker.
std::string TextBetween(std::string_view text, std::string_view openingMarker, std::string_view closingMarker);

// Cuts text + delimiter at each delimiter and appends every piece, trimmed, to pieces (also empty ones).
void SplitTrimmed(std::string_view text, NarrowTextList& pieces, std::string_view delimiter);

// The same cut as SplitTrimmed, as views into workText, which must be text + delimiter.
std::vector<std::string_view> SplitTrimmedViews(std::string_view workText, std::string_view delimiter);

// Spaces, then line feeds, then tabs, each from the front and then from the back; nothing else.
std::string_view TrimPiece(std::string_view piece);
