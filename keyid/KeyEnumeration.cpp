#include "keyid/KeyEnumeration.h"

#include <cstring>
#include <memory>
#include <utility>

#include "keyid/KeyIdConversion.h"
#include "keyid/KeyQuery.h"
#include "keyid/TextOps.h"
#include "keyid/VendorCode.h"

std::size_t AppendKeyIdsOfAnswer(std::string_view answer, KeyIdList& keyIds)
{
    if (FindText(answer, kIdOpeningMarker) < 0) {
        return 0;
    }
    // Room for a few keys at once: growing one by one from nothing costs more than the scan.
    keyIds.reserve(keyIds.size() + 16);
    // The answer + separator cut at each separator (the rules as tests/oracle writes them out:
    // SplitTrimmed), here in place and not trimmed: neither marker holds white space, so the same
    // markers are found in a piece with or without it, and the identifier's reading stops before
    // white space behind the digits.
    std::size_t pieces = 0;
    for (std::size_t start = 0;;) {
        const std::size_t separator = fixed_marker::Find(answer, kKeySeparator, start, answer.size());
        const std::size_t pieceEnd = separator == std::string_view::npos ? answer.size() : separator;
        // The text between the piece's opening and closing marker (TextBetween there).
        const std::size_t opening = fixed_marker::Find(answer, kIdOpeningMarker, start, pieceEnd);
        if (opening != std::string_view::npos) {
            const std::size_t idStart = opening + sizeof kIdOpeningMarker - 1;
            const std::size_t closing = fixed_marker::Find(answer, kIdClosingMarker, idStart, pieceEnd);
            const std::size_t idEnd = closing == std::string_view::npos ? pieceEnd : closing;
            // An empty text reads as 0 and is skipped as well.
            const std::uint32_t keyId = ReadKeyId(answer.substr(idStart, idEnd - idStart));
            if (keyId != 0) {
                keyIds.push_back(keyId);
            }
        }
        if (separator == std::string_view::npos) {
            // The text behind the last separator is the last piece and no key piece.
            return pieces;
        }
        ++pieces;
        start = separator + sizeof kKeySeparator - 1;
    }
}

KeyQueryOutcome QueryKeyIds(const KeyRuntimeApi* runtime)
{
    KeyQueryOutcome outcome;
    // Without hasp_free an answer could never be released, so it is not asked for either.
    if (runtime == nullptr || runtime->hasp_get_info == nullptr || runtime->hasp_free == nullptr) {
        return outcome;
    }
    char* answer = nullptr;
    outcome.asked = true;
    outcome.status = runtime->hasp_get_info(kKeyQueryScope, kKeyQueryFormat, VendorCode(), &answer);
    if (answer == nullptr) {
        return outcome;
    }
    // Released exactly once, also when parsing throws.
    const auto release = [runtime](char* text) { runtime->hasp_free(text); };
    const std::unique_ptr<char, decltype(release)> owned(answer, release);
    outcome.answered = true;
    outcome.answerLength = std::strlen(answer);
    outcome.keyPieces = AppendKeyIdsOfAnswer(std::string_view(answer, outcome.answerLength), outcome.keyIds);
    return outcome;
}

void EnumerateKeyIds(KeyIdList& keyIds)
{
    KeyQueryOutcome outcome = QueryKeyIds(g_pKeyRuntime);
    if (keyIds.empty()) {
        keyIds = std::move(outcome.keyIds);
    } else {
        keyIds.insert(keyIds.end(), outcome.keyIds.begin(), outcome.keyIds.end());
    }
}
