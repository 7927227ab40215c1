#include "FakeKeyRuntime.h"

#include <cstring>

std::optional<std::string> FakeKeyRuntime::answer;
HaspStatus FakeKeyRuntime::status = 0;
int FakeKeyRuntime::queries = 0;
int FakeKeyRuntime::frees = 0;
int FakeKeyRuntime::unknownFrees = 0;
std::set<char*> FakeKeyRuntime::live;
std::string FakeKeyRuntime::lastScope, FakeKeyRuntime::lastFormat, FakeKeyRuntime::lastVendorCode;
bool FakeKeyRuntime::answerPointerWasNull = false;

void FakeKeyRuntime::Reset(std::optional<std::string> nextAnswer)
{
    for (char* text : live) {
        delete[] text;
    }
    live.clear();
    answer = std::move(nextAnswer);
    status = 0;
    queries = frees = unknownFrees = 0;
    lastScope.clear();
    lastFormat.clear();
    lastVendorCode.clear();
    answerPointerWasNull = false;
}

KeyRuntimeApi FakeKeyRuntime::Api()
{
    KeyRuntimeApi api = {};
    api.hasp_get_info = &GetInfo;
    api.hasp_free = &Free;
    return api;
}

HaspStatus FakeKeyRuntime::GetInfo(const char* scope, const char* format, const char* vendorCode, char** info)
{
    ++queries;
    lastScope = scope;
    lastFormat = format;
    lastVendorCode = vendorCode;
    answerPointerWasNull = *info == nullptr;
    if (!answer) {
        return status;
    }
    // A block of exactly the answer's bytes and its NUL, so the sanitizers see any read in
    // front of or behind it. Copied with its size, so an answer may hold a NUL before its end.
    char* text = new char[answer->size() + 1];
    std::memcpy(text, answer->data(), answer->size());
    text[answer->size()] = '\0';
    live.insert(text);
    *info = text;
    return status;
}

void FakeKeyRuntime::Free(char* info)
{
    ++frees;
    if (live.erase(info) == 0) {
        ++unknownFrees;
        return;
    }
    delete[] info;
}
