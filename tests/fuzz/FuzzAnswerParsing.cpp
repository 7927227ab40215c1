// Fuzzes the answer parsing through the entry points, as the runtime would hand it an answer,
// and directly over the raw bytes: whatever the bytes, no identifier is 0, both ways read the
// same text alike, and the answer is released exactly once. Every text lies in a heap block of
// exactly its length, so the sanitizers see any read in front of or behind it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "keyid/KeyEnumeration.h"

namespace {

const std::uint8_t* g_input = nullptr;
std::size_t g_textLength = 0; // the input up to its first NUL
char* g_handedOut = nullptr;
int g_frees = 0;

HaspStatus GetInfo(const char*, const char*, const char*, char** info)
{
    // The text and its NUL, and not a byte more.
    g_handedOut = static_cast<char*>(std::malloc(g_textLength + 1));
    std::memcpy(g_handedOut, g_input, g_textLength);
    g_handedOut[g_textLength] = '\0';
    *info = g_handedOut;
    return 0;
}

void Free(char* info)
{
    if (info != g_handedOut || g_frees != 0) {
        std::abort(); // released twice, or something that was never handed out
    }
    ++g_frees;
    std::free(info);
}

void ExpectNoZero(const KeyIdList& keyIds)
{
    for (std::uint32_t keyId : keyIds) {
        if (keyId == 0) {
            std::abort();
        }
    }
}

// The ids of bytes handed over as a view of a block that holds them and nothing else.
KeyIdList ParseExactBlock(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<char[]> block(new char[size]);
    if (size != 0) {
        std::memcpy(block.get(), data, size);
    }
    KeyIdList keyIds;
    AppendKeyIdsOfAnswer(std::string_view(block.get(), size), keyIds);
    return keyIds;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, '\0', size));
    g_input = data;
    g_textLength = nul != nullptr ? static_cast<std::size_t>(nul - data) : size;
    g_frees = 0;
    KeyRuntimeApi api = {};
    api.hasp_get_info = &GetInfo;
    api.hasp_free = &Free;

    KeyIdList keyIds;
    g_pKeyRuntime = &api;
    EnumerateKeyIds(keyIds);
    g_pKeyRuntime = nullptr;
    if (g_frees != 1) {
        std::abort(); // the answer was not released
    }
    ExpectNoZero(keyIds);

    if (ParseExactBlock(data, g_textLength) != keyIds) {
        std::abort(); // the text read as a view names other keys than the answer does
    }
    // All the bytes, NULs included, as a view.
    ExpectNoZero(ParseExactBlock(data, size));
    return 0;
}
