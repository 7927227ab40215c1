// Time from starting a program to its dialog window existing, median of several runs.
// usage: startup_timer.exe RUNS PROGRAM...   prints "<program> <median ms>" per program
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Search {
    DWORD processId;
    bool found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (processId == search->processId && std::wcscmp(name, L"#32770") == 0) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

double MillisecondsToDialog(const std::wstring& program)
{
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return -1;
    }
    Search search = {process.dwProcessId, false};
    double elapsed = -1;
    for (int polls = 0; polls < 20000; ++polls) {
        EnumWindows(&FindDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            QueryPerformanceCounter(&now);
            elapsed = 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
            break;
        }
        Sleep(0);
    }
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return elapsed;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        return 2;
    }
    const int runs = _wtoi(argv[1]);
    for (int program = 2; program < argc; ++program) {
        MillisecondsToDialog(argv[program]); // warm the caches once
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            times.push_back(MillisecondsToDialog(argv[program]));
        }
        std::sort(times.begin(), times.end());
        std::wprintf(L"%ls %.1f\n", argv[program], times[times.size() / 2]);
    }
    return 0;
}
