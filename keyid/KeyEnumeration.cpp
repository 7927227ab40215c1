#include "keyid/KeyEnumeration.h"

#include <memory>

#include "keyid/KeyIdConversion.h"
#include "keyid/KeyQuery.h"
#include "keyid/TextOps.h"

void AppendKeyIdsOfAnswer(std::string_view answer, KeyIdList& keyIds)
{
    if (FindText(answer, kIdOpeningMarker) < 0) {
        return;
    }
    // The pieces of SplitTrimmed, taken one by one rather than collected first.
    ForEachTrimmedPiece(answer, kKeySeparator, [&keyIds](std::string_view piece) {
        const std::string_view idText = TextBetweenView(piece, kIdOpeningMarker, kIdClosingMarker);
        if (idText.empty()) {
            return;
        }
        const std::uint32_t keyId = ReadKeyId(idText);
        if (keyId != 0) {
            keyIds.push_back(keyId);
        }
    });
}

void EnumerateKeyIdsWith(const KeyRuntimeApi* runtime, KeyIdList& keyIds)
{
    // Without hasp_free an answer could never be released, so it is not asked for either.
    if (runtime == nullptr || runtime->hasp_get_info == nullptr || runtime->hasp_free == nullptr) {
        return;
    }
    char* answer = nullptr;
    runtime->hasp_get_info(kKeyQueryScope, kKeyQueryFormat, VendorCode(), &answer);
    if (answer == nullptr) {
        return;
    }
    // Released exactly once, also when parsing throws.
    const auto release = [runtime](char* text) { runtime->hasp_free(text); };
    const std::unique_ptr<char, decltype(release)> owned(answer, release);
    AppendKeyIdsOfAnswer(answer, keyIds);
}
