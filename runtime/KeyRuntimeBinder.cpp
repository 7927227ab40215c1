#include "runtime/KeyRuntime.h"

#include <io.h>

HMODULE g_hKeyRuntime = nullptr;
KeyRuntimeApi g_keyRuntimeApi = {};
KeyRuntimeApi* g_pKeyRuntime = nullptr;
bool g_bKeyRuntimeLoaded = false;

namespace {

const char kBesideExecutable[] = "liblthasp.dll";
const char kUnderInstallRoot[] = "application\\dlls\\x64\\liblthasp.dll";

bool EntryExists(const std::string& path)
{
    return _access(path.c_str(), 0) == 0;
}

// Only absolute paths are ever loaded: a relative one would make the loader search the current
// directory and PATH, handing the choice of code to whoever controls those. An empty directory
// therefore names no candidate.
std::string ChooseLibraryPath()
{
    const std::string executableDirectory = GetAppPath(ExeDir);
    if (!executableDirectory.empty()) {
        const std::string besideExecutable = executableDirectory + kBesideExecutable;
        if (EntryExists(besideExecutable)) {
            return besideExecutable;
        }
    }
    const std::string installRoot = GetAppPath(InstallRoot);
    if (installRoot.empty()) {
        return {};
    }
    return installRoot + kUnderInstallRoot;
}

template <typename Entry>
Entry BindExport(HMODULE module, const char* name)
{
    // Through the generic function type, which GCC lets convert to any other without a warning.
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

bool LoadKeyRuntime()
{
    if (g_bKeyRuntimeLoaded) {
        return true;
    }
    const std::string libraryPath = ChooseLibraryPath();
    if (libraryPath.empty()) {
        return false;
    }
    g_hKeyRuntime = LoadLibraryA(libraryPath.c_str());
    if (g_hKeyRuntime == nullptr) {
        return false;
    }
    g_keyRuntimeApi.hasp_login = BindExport<void*>(g_hKeyRuntime, "hasp_login");
    g_keyRuntimeApi.hasp_logout = BindExport<void*>(g_hKeyRuntime, "hasp_logout");
    g_keyRuntimeApi.hasp_read = BindExport<void*>(g_hKeyRuntime, "hasp_read");
    g_keyRuntimeApi.hasp_write = BindExport<void*>(g_hKeyRuntime, "hasp_write");
    g_keyRuntimeApi.hasp_get_info = BindExport<HaspGetInfoEntry>(g_hKeyRuntime, "hasp_get_info");
    g_keyRuntimeApi.hasp_free = BindExport<HaspFreeEntry>(g_hKeyRuntime, "hasp_free");
    g_pKeyRuntime = &g_keyRuntimeApi;
    g_bKeyRuntimeLoaded = true;
    return true;
}

void UnloadKeyRuntime()
{
    if (g_hKeyRuntime != nullptr) {
        FreeLibrary(g_hKeyRuntime);
        g_hKeyRuntime = nullptr;
    }
}
