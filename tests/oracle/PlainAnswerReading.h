#pragma once
// The answer-reading rules written out the plain way, step by step as they are stated, for the
// unit tables and the differential fuzzer to hold the product's faster code against. Slow on purpose: copies, erases
// from the front, std::string::find. Shares no code with keyid/.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plain {

// First position of pattern in text, or -1.
std::int32_t FindText(const std::string& text, const std::string& pattern);

// Text + delimiter, cut at each delimiter from the front; each piece trimmed in six steps.
std::vector<std::string> SplitTrimmed(const std::string& text, const std::string& delimiter);

// From behind the first opening marker up to the next closing marker, or to the end.
std::string TextBetween(const std::string& text, const std::string& opening, const std::string& closing);

// strtoul with base 0 and a 32-bit result.
std::uint32_t ReadKeyId(const std::string& text);

struct AnswerReading {
    std::vector<std::uint32_t> keyIds;
    std::size_t keyPieces = 0; // pieces in front of a separator; 0 when the answer holds no <id>
};

AnswerReading ReadAnswer(const std::string& answer);

} // namespace plain
