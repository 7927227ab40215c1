#include "diag/report/TimeStamp.h"

#include <cstdio>

namespace {

const unsigned char kOctetString = 0x04;

} // namespace

std::string_view TstInfoOf(std::string_view content)
{
    if (content.size() < 2 || static_cast<unsigned char>(content[0]) != kOctetString) {
        return content;
    }
    // DER length: one byte below 0x80, else 0x80 + the number of length bytes that follow.
    const unsigned first = static_cast<unsigned char>(content[1]);
    std::size_t length = 0;
    std::size_t header = 2;
    if (first < 0x80) {
        length = first;
    } else {
        const std::size_t lengthBytes = first - 0x80;
        if (lengthBytes == 0 || lengthBytes > 4 || content.size() < 2 + lengthBytes) {
            return content;
        }
        for (std::size_t i = 0; i < lengthBytes; ++i) {
            length = length << 8 | static_cast<unsigned char>(content[2 + i]);
        }
        header += lengthBytes;
    }
    if (content.size() - header != length) {
        return content;
    }
    return content.substr(header);
}

std::string UtcTimeText(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60) {
        return {};
    }
    char text[32] = {};
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, hour, minute, second);
    return text;
}
