#pragma once
// Counting fake entry points of the key runtime: hands out copies of a set answer and checks
// that each is released once.
#include <optional>
#include <set>
#include <string>

#include "runtime/KeyRuntimeApi.h"

// Entry points put where the enumeration calls through (g_pKeyRuntime) for the life of the object,
// as LoadKeyRuntime binds the runtime's; null there again afterwards. Without a table: null.
class BoundKeyRuntime {
public:
    explicit BoundKeyRuntime(const KeyRuntimeApi& api) : api_(api) { g_pKeyRuntime = &api_; }
    BoundKeyRuntime() { g_pKeyRuntime = nullptr; }
    ~BoundKeyRuntime() { g_pKeyRuntime = nullptr; }
    BoundKeyRuntime(const BoundKeyRuntime&) = delete;
    BoundKeyRuntime& operator=(const BoundKeyRuntime&) = delete;

private:
    KeyRuntimeApi api_ = {};
};

struct FakeKeyRuntime {
    // The next answer; nullopt leaves the answer pointer null.
    static std::optional<std::string> answer;
    static HaspStatus status;
    static int queries;
    static int frees;
    static int unknownFrees;
    static std::set<char*> live;
    static std::string lastScope, lastFormat, lastVendorCode;
    static bool answerPointerWasNull;

    static void Reset(std::optional<std::string> nextAnswer);
    static KeyRuntimeApi Api();
    static HaspStatus GetInfo(const char* scope, const char* format, const char* vendorCode, char** info);
    static void Free(char* info);
};
