// Runs the key runtime's locator and binder from wherever it is copied to and reports what
// they did, one "name=value" line each in UTF-8, into the file named by its first argument.
// A second argument names a library to copy beside the probe after a failed load, before
// loading again; or, as "--load-from=PATH", a path to load directly, reporting the loader's error;
// or, as "--bare-load-first", loads the runtime's helper by its bare name before anything else;
// or, as "--move-own-folder-to=PATH", first moves the folder it lies in, as it runs, to PATH;
// or, as "--locator-in-library=PATH", has the locator linked into the library at PATH report.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "runtime/KeyRuntime.h"
#include "runtime/SafeLibraryLoading.h"
#include "text/WideText.h"

// The program's own import of SetDllDirectoryW, which the code under test calls through.
extern "C" BOOL(WINAPI* __imp_SetDllDirectoryW)(LPCWSTR);

namespace {

const wchar_t kHelper[] = L"lthasphelper.dll";

// Each SetDllDirectoryW call of the process, and whether it came before wmain: the current
// directory's removal from the search cannot be seen through the loader under Wine, which keeps
// it there all the same.
// Plain data: filled before the program's static objects are built.
struct DllDirectoryCall {
    wchar_t directory[64];
    bool beforeMain;
};
DllDirectoryCall g_dllDirectoryCalls[8];
int g_dllDirectoryCallCount = 0;
bool g_mainBegun = false;
BOOL(WINAPI* g_setDllDirectory)(LPCWSTR) = nullptr;

BOOL WINAPI RecordSetDllDirectory(LPCWSTR directory)
{
    if (g_dllDirectoryCallCount < 8) {
        DllDirectoryCall& call = g_dllDirectoryCalls[g_dllDirectoryCallCount];
        lstrcpynW(call.directory, directory != nullptr ? directory : L"(null)", 64);
        call.beforeMain = !g_mainBegun;
    }
    ++g_dllDirectoryCallCount;
    return g_setDllDirectory(directory);
}

// Runs before the callback that restricts the search (the loader calls them in the order of
// their sections' names), so that it sees the call the program makes at start.
void NTAPI RecordDllDirectoryCalls(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_PROCESS_ATTACH || g_setDllDirectory != nullptr) {
        return;
    }
    DWORD protection = 0;
    if (VirtualProtect(&__imp_SetDllDirectoryW, sizeof __imp_SetDllDirectoryW, PAGE_READWRITE, &protection)) {
        g_setDllDirectory = __imp_SetDllDirectoryW;
        __imp_SetDllDirectoryW = RecordSetDllDirectory;
        VirtualProtect(&__imp_SetDllDirectoryW, sizeof __imp_SetDllDirectoryW, protection, &protection);
    }
}

extern "C" {
extern const PIMAGE_TLS_CALLBACK g_recordDllDirectoryCalls;
__attribute__((used, section(".CRT$XLAB"))) const PIMAGE_TLS_CALLBACK g_recordDllDirectoryCalls = RecordDllDirectoryCalls;
}

std::string DllDirectoryCalls()
{
    std::string calls = std::to_string(g_dllDirectoryCallCount) + (g_setDllDirectory ? "" : " unhooked");
    for (int i = 0; i < g_dllDirectoryCallCount && i < 8; ++i) {
        calls += std::string(" \"") + Utf8FromWide(g_dllDirectoryCalls[i].directory) + "\"" +
                 (g_dllDirectoryCalls[i].beforeMain ? "@start" : "@later");
    }
    return calls;
}

// Whether the helper is found by its bare name now; it is released again at once.
const char* HelperByName()
{
    const HMODULE helper = LoadLibraryW(kHelper);
    if (helper == nullptr) {
        return "missing";
    }
    FreeLibrary(helper);
    return "found";
}

std::string Members()
{
    std::string bits;
    ForEachKeyRuntimeEntryPoint(g_keyRuntimeApi, [&](const char*, const auto& member) { bits += member != nullptr ? '1' : '0'; });
    return bits;
}

std::string State()
{
    wchar_t module[32768] = {};
    if (g_hKeyRuntime != nullptr) {
        GetModuleFileNameW(g_hKeyRuntime, module, 32768);
    }
    return std::string("handle=") + (g_hKeyRuntime ? "set" : "null") + " pointer=" +
           (g_pKeyRuntime == nullptr ? "null" : g_pKeyRuntime == &g_keyRuntimeApi ? "table" : "other") +
           " loaded=" + (g_bKeyRuntimeLoaded ? "1" : "0") + " members=" + Members() + " module=" + Utf8FromWide(module);
}

bool StartsWith(const wchar_t* text, const std::wstring& prefix)
{
    return std::wcsncmp(text, prefix.c_str(), prefix.size()) == 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    g_mainBegun = true;
    if (argc < 2) {
        return 2;
    }
    const wchar_t* option = argc > 2 ? argv[2] : L"";
    const std::wstring bareLoadFirst = L"--bare-load-first";
    if (option == bareLoadFirst) {
        const HMODULE helper = LoadLibraryW(kHelper);
        const DWORD error = helper == nullptr ? GetLastError() : 0;
        FILE* early = _wfopen(argv[1], L"wb");
        if (early == nullptr) {
            return 3;
        }
        std::fprintf(early, "bare_load_first=%s error=%lu\n", helper != nullptr ? "found" : "missing", error);
        std::fclose(early);
        return 0;
    }
    const std::wstring locatorInLibrary = L"--locator-in-library=";
    if (StartsWith(option, locatorInLibrary)) {
        using Report = int (*)(const wchar_t*);
        const HMODULE library = LoadLibraryW(option + locatorInLibrary.size());
        const auto report = library == nullptr ? nullptr
                                               : reinterpret_cast<Report>(reinterpret_cast<void (*)()>(
                                                     GetProcAddress(library, "ReportLocatorPaths")));
        return report != nullptr && report(argv[1]) ? 0 : 5;
    }
    const std::wstring moveOwnFolderTo = L"--move-own-folder-to=";
    if (StartsWith(option, moveOwnFolderTo)) {
        const std::wstring folder = GetAppPath(ExeDir);
        if (!MoveFileW(folder.substr(0, folder.size() - 1).c_str(), option + moveOwnFolderTo.size())) {
            return 4;
        }
    }
    FILE* report = _wfopen(argv[1], L"wb");
    if (report == nullptr) {
        return 3;
    }
    std::fprintf(report, "search=%s\n", LoaderSearchesLibraryFolders() ? "library-folders" : "fallback");
    std::fprintf(report, "dll_directory_calls=%s\n", DllDirectoryCalls().c_str());
    const ModuleFileName exe = ReadModuleFileName(nullptr);
    std::fprintf(report, "exe_path=%s cut=%d qualified=%d\n", Utf8FromWide(exe.path).c_str(), exe.cut, exe.fullyQualified);
    std::fprintf(report, "exe_dir=%s\n", Utf8FromWide(GetAppPath(ExeDir)).c_str());
    std::fprintf(report, "install_root=%s\n", Utf8FromWide(GetAppPath(InstallRoot)).c_str());

    const std::wstring loadFrom = L"--load-from=";
    if (StartsWith(option, loadFrom)) {
        DWORD error = ERROR_GEN_FAILURE; // each outcome writes its own
        const bool loaded = LoadKeyRuntimeFrom(option + loadFrom.size(), &error);
        std::fprintf(report, "load_from=%d error=%lu %s\n", loaded, error, State().c_str());
        // A folder whose runtime did not load is out of the search again.
        if (!loaded && LoaderSearchesLibraryFolders()) {
            std::fprintf(report, "helper_after_failed_load=%s\n", HelperByName());
        }
        UnloadKeyRuntime();
        std::fclose(report);
        return 0;
    }

    bool loaded = LoadKeyRuntime();
    std::fprintf(report, "load=%d %s\n", loaded, State().c_str());
    if (!loaded && argc > 2 && !StartsWith(option, moveOwnFolderTo)) {
        const std::wstring beside = GetAppPath(ExeDir) + L"liblthasp.dll";
        CopyFileW(option, beside.c_str(), FALSE);
        loaded = LoadKeyRuntime();
        std::fprintf(report, "retry=%d %s\n", loaded, State().c_str());
    }
    if (loaded) {
        const KeyRuntimeApi before = g_keyRuntimeApi;
        const HMODULE handle = g_hKeyRuntime;
        const bool again = LoadKeyRuntime();
        const bool same = std::memcmp(&before, &g_keyRuntimeApi, sizeof before) == 0 && handle == g_hKeyRuntime;
        std::fprintf(report, "second_load=%d same=%d\n", again, same);
    }
    UnloadKeyRuntime();
    std::fprintf(report, "unload %s\n", State().c_str());
    UnloadKeyRuntime();
    std::fprintf(report, "unload_again %s\n", State().c_str());
    // The runtime's folder left the search with it: its helper is no longer found by name.
    // (Only where the folder was added; Wine 8 keeps the current directory in the search even
    // after SetDllDirectoryW(L""), so the fallback would find a planted copy there.)
    if (LoaderSearchesLibraryFolders()) {
        std::fprintf(report, "helper_after_unload=%s\n", HelperByName());
    }
    std::fclose(report);
    return 0;
}
