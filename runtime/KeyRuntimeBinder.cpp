#include "runtime/KeyRuntimeBinder.h"

#include <type_traits>

#include "runtime/KeyRuntimeLocator.h"
#include "runtime/SafeLibraryLoading.h"
#include "runtime/Utf16Text.h"

HMODULE g_hKeyRuntime = nullptr;
bool g_bKeyRuntimeLoaded = false;

namespace {

// The runtime's folder stays in the process's library search while it is loaded.
FolderLibrary g_keyRuntimeLibrary;

} // namespace

bool LoadKeyRuntimeFrom(const std::wstring& path, DWORD* loadError)
{
    g_keyRuntimeLibrary = LoadLibraryFromItsFolder(path, loadError);
    g_hKeyRuntime = g_keyRuntimeLibrary.module;
    if (g_hKeyRuntime == nullptr) {
        return false;
    }
    ForEachKeyRuntimeEntryPoint(g_keyRuntimeApi, [](const char* name, auto& member) {
        member = FindExport<std::remove_reference_t<decltype(member)>>(g_hKeyRuntime, name);
    });
    g_pKeyRuntime = &g_keyRuntimeApi;
    g_bKeyRuntimeLoaded = true;
    return true;
}

bool LoadKeyRuntime()
{
    if (g_bKeyRuntimeLoaded) {
        return true;
    }
    const KeyRuntimeLocation location = LocateKeyRuntime();
    if (location.chosen.empty()) {
        return false;
    }
    return LoadKeyRuntimeFrom(AsWide(location.chosen), nullptr);
}

void UnloadKeyRuntime()
{
    if (g_hKeyRuntime != nullptr) {
        FreeLibraryFromItsFolder(g_keyRuntimeLibrary);
        g_hKeyRuntime = nullptr;
    }
}
