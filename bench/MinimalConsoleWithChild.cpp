// The floors for KeyvaneDiag --json, whose runtime part runs in a child process of its own so that
// a crash or a hang of the runtime cannot take the report with it: the least console program
// that starts itself once more by its full path, detached, waits for that child to end, then
// writes a line and exits with the child's exit code. The child does nothing but exit; built with
// FLOOR_CHILD_QUERIES_THE_RUNTIME (minimal_isolated_query) it does KeyvaneDiag's isolated work
// instead: it loads the runtime beside it by its full path, asks it once for the keys with the
// product's query and vendor code, frees the answer and unloads it. No job, no section, no
// filter, no report: what KeyvaneDiag costs above that floor is theirs.
#include <windows.h>

#include <cwchar>

#ifdef FLOOR_CHILD_QUERIES_THE_RUNTIME
#include "keyid/KeyQuery.h"
#include "keyid/VendorCode.h"
#endif

namespace {

#ifdef FLOOR_CHILD_QUERIES_THE_RUNTIME
using GetInfo = unsigned (*)(const char*, const char*, const char*, char**);
using Free = void (*)(char*);

int QueryOnce(const wchar_t* exePath)
{
    wchar_t runtime[MAX_PATH] = {};
    std::wcscpy(runtime, exePath);
    wchar_t* slash = std::wcsrchr(runtime, L'\\');
    if (slash == nullptr || static_cast<std::size_t>(slash - runtime) + 16 >= MAX_PATH) {
        return 1;
    }
    std::wcscpy(slash + 1, L"liblthasp.dll");
    const HMODULE library = LoadLibraryExW(runtime, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) {
        return 1;
    }
    const auto getInfo = reinterpret_cast<GetInfo>(reinterpret_cast<void*>(GetProcAddress(library, "hasp_get_info")));
    const auto release = reinterpret_cast<Free>(reinterpret_cast<void*>(GetProcAddress(library, "hasp_free")));
    if (getInfo == nullptr || release == nullptr) {
        return 1;
    }
    char* answer = nullptr;
    getInfo(kKeyQueryScope, kKeyQueryFormat, VendorCode(), &answer);
    if (answer != nullptr) {
        release(answer);
    }
    FreeLibrary(library);
    return 0;
}
#endif

int RunChild(const wchar_t* exePath)
{
#ifdef FLOOR_CHILD_QUERIES_THE_RUNTIME
    return QueryOnce(exePath);
#else
    (void)exePath;
    return 0;
#endif
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) {
        return 1;
    }
    if (argc > 1 && std::wcscmp(argv[1], L"--child") == 0) {
        return RunChild(path);
    }
    wchar_t commandLine[MAX_PATH + 16] = {};
    std::swprintf(commandLine, sizeof commandLine / sizeof commandLine[0], L"\"%ls\" --child", path);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessW(path, commandLine, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup, &child)) {
        return 1;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD childExit = 1;
    GetExitCodeProcess(child.hProcess, &childExit);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    static const char kLine[] = "KeyvaneDiag\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), kLine, sizeof kLine - 1, &written, nullptr);
    return static_cast<int>(childExit);
}
