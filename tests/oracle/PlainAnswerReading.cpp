#include "oracle/PlainAnswerReading.h"

namespace plain {

std::int32_t FindText(const std::string& text, const std::string& pattern)
{
    const std::size_t position = text.find(pattern);
    return position == std::string::npos ? -1 : static_cast<std::int32_t>(position);
}

namespace {

void RemoveLeading(std::string& piece, char c)
{
    while (!piece.empty() && piece.front() == c) {
        piece.erase(0, 1);
    }
}

void RemoveTrailing(std::string& piece, char c)
{
    while (!piece.empty() && piece.back() == c) {
        piece.pop_back();
    }
}

std::string Trimmed(std::string piece)
{
    RemoveLeading(piece, ' ');
    RemoveTrailing(piece, ' ');
    RemoveLeading(piece, '\n');
    RemoveTrailing(piece, '\n');
    RemoveLeading(piece, '\t');
    RemoveTrailing(piece, '\t');
    return piece;
}

} // namespace

std::vector<std::string> SplitTrimmed(const std::string& text, const std::string& delimiter)
{
    std::vector<std::string> pieces;
    if (text.empty()) {
        return pieces;
    }
    if (delimiter.empty()) {
        // Found again at the front of the rest forever: the product takes the whole text once.
        pieces.push_back(Trimmed(text));
        return pieces;
    }
    std::string work = text + delimiter;
    for (std::size_t p = work.find(delimiter); p != std::string::npos; p = work.find(delimiter)) {
        pieces.push_back(Trimmed(work.substr(0, p)));
        work.erase(0, p + delimiter.size());
    }
    return pieces;
}

std::string TextBetween(const std::string& text, const std::string& opening, const std::string& closing)
{
    const std::size_t found = text.find(opening);
    if (found == std::string::npos) {
        return "";
    }
    const std::size_t start = found + opening.size();
    const std::size_t end = text.find(closing, start);
    return end == std::string::npos ? text.substr(start) : text.substr(start, end - start);
}

std::uint32_t ReadKeyId(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\v' || text[i] == '\f' || text[i] == '\r')) {
        ++i;
    }
    bool minus = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        minus = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == '0') {
        base = 8;
    }
    const std::string digits = std::string("0123456789abcdef").substr(0, base);
    const std::string upperDigits = std::string("0123456789ABCDEF").substr(0, base);
    bool tooLarge = false;
    unsigned long long magnitude = 0;
    for (; i < text.size(); ++i) {
        std::size_t digit = digits.find(text[i]);
        if (digit == std::string::npos) {
            digit = upperDigits.find(text[i]);
        }
        if (digit == std::string::npos) {
            break;
        }
        if (!tooLarge) {
            magnitude = magnitude * base + digit;
            tooLarge = magnitude > 4294967295ull;
        }
    }
    if (tooLarge) {
        return 4294967295u;
    }
    const auto value = static_cast<std::uint32_t>(magnitude);
    return minus ? static_cast<std::uint32_t>(0u - value) : value;
}

AnswerReading ReadAnswer(const std::string& answer)
{
    AnswerReading reading;
    if (FindText(answer, "<id>") < 0) {
        return reading;
    }
    const std::vector<std::string> pieces = SplitTrimmed(answer, "</hasp>");
    reading.keyPieces = pieces.size() - 1;
    for (const std::string& piece : pieces) {
        const std::string idText = TextBetween(piece, "<id>", "</id>");
        if (idText.empty()) {
            continue;
        }
        const std::uint32_t keyId = ReadKeyId(idText);
        if (keyId != 0) {
            reading.keyIds.push_back(keyId);
        }
    }
    return reading;
}

} // namespace plain
