// Fuzzes the answer parsing through the entry points, as the runtime would hand it an answer:
// whatever the bytes, no identifier is 0, and the answer is released exactly once.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "keyid/KeyEnumeration.h"

namespace {

const std::uint8_t* g_input = nullptr;
std::size_t g_size = 0;
char* g_handedOut = nullptr;
int g_frees = 0;

HaspStatus GetInfo(const char*, const char*, const char*, char** info)
{
    g_handedOut = static_cast<char*>(std::malloc(g_size + 1));
    std::memcpy(g_handedOut, g_input, g_size);
    g_handedOut[g_size] = '\0';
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    g_input = data;
    g_size = size;
    g_frees = 0;
    KeyRuntimeApi api = {};
    api.hasp_get_info = &GetInfo;
    api.hasp_free = &Free;

    KeyIdList keyIds;
    EnumerateKeyIdsWith(&api, keyIds);

    if (g_frees != 1) {
        std::abort(); // the answer was not released
    }
    for (std::uint32_t keyId : keyIds) {
        if (keyId == 0) {
            std::abort();
        }
    }
    return 0;
}
