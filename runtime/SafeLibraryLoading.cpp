#include "runtime/SafeLibraryLoading.h"

#include "runtime/AppPathWalk.h"
#include "runtime/Utf16Text.h"

namespace {

using SetDefaultDllDirectoriesEntry = BOOL(WINAPI*)(DWORD flags);
using AddDllDirectoryEntry = void*(WINAPI*)(PCWSTR directory);
using RemoveDllDirectoryEntry = BOOL(WINAPI*)(void* cookie);

// Found at run time: Windows 7 without its loader update lacks them, and the program must
// still start there, so they are never imported.
struct LoaderSearchFunctions {
    SetDefaultDllDirectoriesEntry setDefaultDllDirectories = nullptr;
    AddDllDirectoryEntry addDllDirectory = nullptr;
    RemoveDllDirectoryEntry removeDllDirectory = nullptr;

    bool Complete() const { return setDefaultDllDirectories && addDllDirectory && removeDllDirectory; }
};

const LoaderSearchFunctions& SearchFunctions()
{
    static const LoaderSearchFunctions functions = [] {
        LoaderSearchFunctions found;
#ifdef KEYVANE_TEST_WITHOUT_LOADER_UPDATE
        // A test build that behaves as on Windows 7 without its loader update.
        return found;
#endif
        // kernel32 is in every process already: a handle, not a load.
        if (const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll")) {
            found.setDefaultDllDirectories = FindExport<SetDefaultDllDirectoriesEntry>(kernel32, "SetDefaultDllDirectories");
            found.addDllDirectory = FindExport<AddDllDirectoryEntry>(kernel32, "AddDllDirectory");
            found.removeDllDirectory = FindExport<RemoveDllDirectoryEntry>(kernel32, "RemoveDllDirectory");
        }
        return found;
    }();
    return functions;
}

// The folder of a library path, for AddDllDirectory; empty when it has none.
std::wstring FolderOf(const std::wstring& path)
{
    return AsWide(AppPathFromModulePath(ExeDir, AsUtf16(path)));
}

void NTAPI RestrictLibrarySearchAtStart(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        RestrictLibrarySearch();
    }
}

} // namespace

// A TLS callback runs before the run-time library's start-up and before any static object is
// built, so no library is loaded on the program's behalf before the search is restricted.
extern "C" {
extern const PIMAGE_TLS_CALLBACK g_restrictLibrarySearchAtStart;
__attribute__((used, section(".CRT$XLB"))) const PIMAGE_TLS_CALLBACK g_restrictLibrarySearchAtStart =
    RestrictLibrarySearchAtStart;
}

void RestrictLibrarySearch()
{
    static bool restricted = false;
    if (restricted) {
        return;
    }
    restricted = true;
    const LoaderSearchFunctions& functions = SearchFunctions();
    // System32 and the folders added with AddDllDirectory (the runtime's, while it is loaded).
    // Not the exe's folder: the program is linked statically and needs nothing from there, and
    // a library planted beside it, in the current directory or on PATH is never found.
    if (functions.Complete() &&
        functions.setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS)) {
        return;
    }
    SetDllDirectoryW(L"");
}

bool LoaderSearchesLibraryFolders()
{
    return SearchFunctions().Complete();
}

HMODULE LoadSystemLibrary(const wchar_t* fileName)
{
    RestrictLibrarySearch();
    if (SearchFunctions().Complete()) {
        return LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    // Without the loader update: by its full path in the system folder, its imports searched
    // from that folder first.
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return nullptr;
    }
    const std::wstring path = std::wstring(folder, length) + L"\\" + fileName;
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

FolderLibrary LoadLibraryFromItsFolder(const std::wstring& path, DWORD* error)
{
    RestrictLibrarySearch();
    FolderLibrary library;
    // A relative path would let the current directory or PATH decide which code runs.
    if (!IsFullyQualifiedPath(AsUtf16(path))) {
        if (error != nullptr) {
            *error = ERROR_BAD_PATHNAME;
        }
        return library;
    }
    const LoaderSearchFunctions& functions = SearchFunctions();
    if (functions.Complete()) {
        // The folder joins the search before the library's own code runs: what its DllMain
        // loads by bare name is found beside it too, and still nowhere but there and System32.
        const std::wstring folder = FolderOf(path);
        if (!folder.empty()) {
            library.folderCookie = functions.addDllDirectory(folder.c_str());
        }
        // The library's imports come from its own folder, then System32.
        library.module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    } else {
        // Without the loader update: its folder first, then the standard order, in which
        // SetDllDirectoryW(L"") has taken out the current directory.
        library.module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (library.module == nullptr) {
        const DWORD loadError = GetLastError();
        // A folder whose library did not load stays out of the search.
        if (library.folderCookie != nullptr) {
            functions.removeDllDirectory(library.folderCookie);
            library.folderCookie = nullptr;
        }
        if (error != nullptr) {
            *error = loadError;
        }
        return library;
    }
    if (error != nullptr) {
        *error = ERROR_SUCCESS;
    }
    return library;
}

void FreeLibraryFromItsFolder(FolderLibrary& library)
{
    if (library.module != nullptr) {
        FreeLibrary(library.module);
        library.module = nullptr;
    }
    if (library.folderCookie != nullptr) {
        SearchFunctions().removeDllDirectory(library.folderCookie);
        library.folderCookie = nullptr;
    }
}
