// The floor for KeyvaneDiag --json, whose runtime part runs in a child process of its own so that
// a crash or a hang of the runtime cannot take the report with it: the least console program
// that starts itself once more by its full path, detached, waits for that child to end, then
// writes a line and exits. The child does nothing but exit.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc > 1 && std::wcscmp(argv[1], L"--child") == 0) {
        return 0;
    }
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) {
        return 1;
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
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    static const char kLine[] = "KeyvaneDiag\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), kLine, sizeof kLine - 1, &written, nullptr);
    return 0;
}
