#pragma once
// Counting fake entry points of the key runtime: hands out copies of a set answer and checks
// that each is released once.
#include <optional>
#include <set>
#include <string>

#include "runtime/KeyRuntimeApi.h"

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
