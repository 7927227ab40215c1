#pragma once
// The key runtime's entry points, in binding order. Plain C++, so the parsing can be tested and
// fuzzed on any host with fake entry points.
#include <cstddef>
#include <cstdint>

using HaspStatus = std::uint32_t;

// scope, format, vendor code, address of the answer pointer (null in, runtime-allocated out).
using HaspGetInfoEntry = HaspStatus (*)(const char* scope, const char* format, const char* vendorCode, char** info);
// Releases an answer of hasp_get_info.
using HaspFreeEntry = void (*)(char* info);

// The one list of the entry points: ENTRY(export name, type of its member in KeyRuntimeApi).
// The binder binds, the companion reports and the tests check what this list names. Only the
// query's two are ever called; the other four are bound so that their presence can be seen.
#define KEY_RUNTIME_ENTRY_POINTS(ENTRY)    \
    ENTRY(hasp_login, void*)               \
    ENTRY(hasp_logout, void*)              \
    ENTRY(hasp_read, void*)                \
    ENTRY(hasp_write, void*)               \
    ENTRY(hasp_get_info, HaspGetInfoEntry) \
    ENTRY(hasp_free, HaspFreeEntry)

struct KeyRuntimeApi {
#define KEY_RUNTIME_MEMBER(name, type) type name;
    KEY_RUNTIME_ENTRY_POINTS(KEY_RUNTIME_MEMBER)
#undef KEY_RUNTIME_MEMBER
};

// The export names, in binding order.
inline constexpr const char* kKeyRuntimeEntryPointNames[] = {
#define KEY_RUNTIME_NAME(name, type) #name,
    KEY_RUNTIME_ENTRY_POINTS(KEY_RUNTIME_NAME)
#undef KEY_RUNTIME_NAME
};
inline constexpr std::size_t kKeyRuntimeEntryPointCount = sizeof kKeyRuntimeEntryPointNames / sizeof *kKeyRuntimeEntryPointNames;

// The process's one table of the runtime's entry points, and the pointer through which the key
// enumeration calls them: null until LoadKeyRuntime has bound the table. Only the binder writes
// them (and the tests, with entry points of their own).
extern KeyRuntimeApi g_keyRuntimeApi;
extern KeyRuntimeApi* g_pKeyRuntime;

// Calls visit(export name, member) for each entry point of the table, in binding order; the
// member is a reference of its own type, so the visitor can bind it or test it.
template <typename Api, typename Visitor>
void ForEachKeyRuntimeEntryPoint(Api& api, Visitor&& visit)
{
#define KEY_RUNTIME_VISIT(name, type) visit(#name, api.name);
    KEY_RUNTIME_ENTRY_POINTS(KEY_RUNTIME_VISIT)
#undef KEY_RUNTIME_VISIT
}
