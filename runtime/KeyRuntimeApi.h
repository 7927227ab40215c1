#pragma once
// The key runtime's entry points, in binding order. Plain C++, so the parsing can be tested and
// fuzzed on any host with fake entry points.
#include <cstdint>

using HaspStatus = std::uint32_t;

// scope, format, vendor code, address of the answer pointer (null in, runtime-allocated out).
using HaspGetInfoEntry = HaspStatus (*)(const char* scope, const char* format, const char* vendorCode, char** info);
// Releases an answer of hasp_get_info.
using HaspFreeEntry = void (*)(char* info);

struct KeyRuntimeApi {
    void* hasp_login;
    void* hasp_logout;
    void* hasp_read;
    void* hasp_write;
    HaspGetInfoEntry hasp_get_info;
    HaspFreeEntry hasp_free;
};
