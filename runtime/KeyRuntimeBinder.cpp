#include "runtime/KeyRuntime.h"

#include <io.h>

#include "runtime/SafeLibraryLoading.h"

HMODULE g_hKeyRuntime = nullptr;
KeyRuntimeApi g_keyRuntimeApi = {};
KeyRuntimeApi* g_pKeyRuntime = nullptr;
bool g_bKeyRuntimeLoaded = false;

namespace {

const char kBesideExecutable[] = "liblthasp.dll";
const char kUnderInstallRoot[] = "application\\dlls\\x64\\liblthasp.dll";

// The runtime's folder stays in the process's library search while it is loaded.
FolderLibrary g_keyRuntimeLibrary;

// A candidate of an empty directory would be a relative path, which lets the loader search
// the current directory and PATH: such a candidate is none.
std::string Candidate(const std::string& directory, const char* tail)
{
    return directory.empty() ? std::string() : directory + tail;
}

} // namespace

std::string KeyRuntimeBesideExecutable()
{
    return Candidate(GetAppPath(ExeDir), kBesideExecutable);
}

std::string KeyRuntimeUnderInstallRoot()
{
    return Candidate(GetAppPath(InstallRoot), kUnderInstallRoot);
}

bool FileSystemEntryExists(const std::string& path)
{
    return _access(path.c_str(), 0) == 0;
}

KeyRuntimeLocation LocateKeyRuntime()
{
    KeyRuntimeLocation location;
    location.besideExecutable = KeyRuntimeBesideExecutable();
    location.besideExecutableExists = !location.besideExecutable.empty() && FileSystemEntryExists(location.besideExecutable);
    if (location.besideExecutableExists) {
        location.chosen = location.besideExecutable;
        return location;
    }
    location.underInstallRoot = KeyRuntimeUnderInstallRoot();
    location.chosen = location.underInstallRoot;
    return location;
}

bool LoadKeyRuntimeFrom(const std::string& path, DWORD* loadError)
{
    g_keyRuntimeLibrary = LoadLibraryFromItsFolder(path, loadError);
    g_hKeyRuntime = g_keyRuntimeLibrary.module;
    if (g_hKeyRuntime == nullptr) {
        return false;
    }
    g_keyRuntimeApi.hasp_login = FindExport<void*>(g_hKeyRuntime, "hasp_login");
    g_keyRuntimeApi.hasp_logout = FindExport<void*>(g_hKeyRuntime, "hasp_logout");
    g_keyRuntimeApi.hasp_read = FindExport<void*>(g_hKeyRuntime, "hasp_read");
    g_keyRuntimeApi.hasp_write = FindExport<void*>(g_hKeyRuntime, "hasp_write");
    g_keyRuntimeApi.hasp_get_info = FindExport<HaspGetInfoEntry>(g_hKeyRuntime, "hasp_get_info");
    g_keyRuntimeApi.hasp_free = FindExport<HaspFreeEntry>(g_hKeyRuntime, "hasp_free");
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
    return LoadKeyRuntimeFrom(location.chosen, nullptr);
}

void UnloadKeyRuntime()
{
    if (g_hKeyRuntime != nullptr) {
        FreeLibraryFromItsFolder(g_keyRuntimeLibrary);
        g_hKeyRuntime = nullptr;
    }
}
