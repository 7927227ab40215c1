#include "keyid/KeyEnumeration.h"

#include <cstring>
#include <memory>

#include "keyid/KeyIdConversion.h"
#include "keyid/KeyQuery.h"
#include "keyid/TextOps.h"

std::size_t AppendKeyIdsOfAnswer(std::string_view answer, KeyIdList& keyIds)
{
    if (FindText(answer, kIdOpeningMarker) < 0) {
        return 0;
    }
    std::size_t pieces = 0;
    // The pieces of SplitTrimmed, taken one by one rather than collected first.
    ForEachTrimmedPiece(answer, kKeySeparator, [&keyIds, &pieces](std::string_view piece) {
        ++pieces;
        const std::string_view idText = TextBetweenView(piece, kIdOpeningMarker, kIdClosingMarker);
        if (idText.empty()) {
            return;
        }
        const std::uint32_t keyId = ReadKeyId(idText);
        if (keyId != 0) {
            keyIds.push_back(keyId);
        }
    });
    // The last piece is the text behind the last separator.
    return pieces - 1;
}

KeyQueryOutcome QueryKeyIdsWith(const KeyRuntimeApi* runtime)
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

void EnumerateKeyIdsWith(const KeyRuntimeApi* runtime, KeyIdList& keyIds)
{
    const KeyQueryOutcome outcome = QueryKeyIdsWith(runtime);
    keyIds.insert(keyIds.end(), outcome.keyIds.begin(), outcome.keyIds.end());
}
