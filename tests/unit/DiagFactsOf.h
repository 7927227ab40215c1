#pragma once
// Facts for the report tables, as the Windows side would fill them in.
#include <string>

#include "diag/report/DiagnosisFacts.h"

// The UTF-16 units of a UTF-8 text, as the system counts a path's length.
inline std::size_t Utf16Units(const std::string& utf8)
{
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;     // one for each character's first byte
        units += (byte & 0xF8) == 0xF0;     // and one more for a surrogate pair
    }
    return units;
}

inline ExecutableFacts ExecutableAt(std::string path, bool cut, bool fullyQualified, unsigned codePage, std::string dialog)
{
    ExecutableFacts facts;
    facts.pathUnits = Utf16Units(path);
    facts.path = std::move(path);
    facts.cut = cut;
    facts.fullyQualified = fullyQualified;
    facts.ansiCodePage = codePage;
    facts.dialogPath = std::move(dialog);
    return facts;
}

inline CandidateFacts CandidateAt(std::string path, bool exists, bool tried)
{
    CandidateFacts facts;
    facts.pathUnits = Utf16Units(path);
    facts.tooLong = facts.pathUnits >= 260;
    facts.path = std::move(path);
    facts.exists = exists;
    facts.tried = tried;
    return facts;
}
