#include "runtime/KeyRuntime.h"

#include <io.h>

#include "runtime/SafeLibraryLoading.h"

HMODULE g_hKeyRuntime = nullptr;
KeyRuntimeApi g_keyRuntimeApi = {};
KeyRuntimeApi* g_pKeyRuntime = nullptr;
bool g_bKeyRuntimeLoaded = false;

namespace {

const wchar_t kBesideExecutable[] = L"liblthasp.dll";
const wchar_t kUnderInstallRoot[] = L"application\\dlls\\x64\\liblthasp.dll";

// The runtime's folder stays in the process's library search while it is loaded.
FolderLibrary g_keyRuntimeLibrary;

// A candidate of an empty directory would be a relative path, which lets the loader search
// the current directory and PATH: such a candidate is none.
std::wstring Candidate(const std::wstring& directory, const wchar_t* tail)
{
    return directory.empty() ? std::wstring() : directory + tail;
}

} // namespace

std::wstring KeyRuntimeBesideExecutable()
{
    return Candidate(GetAppPath(ExeDir), kBesideExecutable);
}

std::wstring KeyRuntimeUnderInstallRoot()
{
    return Candidate(GetAppPath(InstallRoot), kUnderInstallRoot);
}

// The wide form of the run-time library's existence test: any entry counts, a folder too, as
// with the narrow one; the path reaches the file system in UTF-16, as it was read.
bool FileSystemEntryExists(const std::wstring& path)
{
    return _waccess(path.c_str(), 0) == 0;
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

bool LoadKeyRuntimeFrom(const std::wstring& path, DWORD* loadError)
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
