// Times two programs against each other, run by run in turn, and prints the median of each and
// the median of the pairwise ratios, so that a slow spell of the machine weighs on both alike.
//   startup_timer.exe number RUNS A B     until the dialog's field 1167 holds text
//   startup_timer.exe exit RUNS "A args" "B args"   until the process has exited
// Prints "<A median ms> <B median ms> <median of A/B>", each run's pair on standard error. Each
// program runs once unmeasured first.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int kNumberField = 1167;
constexpr int kFailuresTolerated = 3;

struct Search {
    DWORD processId;
    HWND dialog;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (processId == search->processId && std::wcscmp(name, L"#32770") == 0) {
        search->dialog = window;
        return FALSE;
    }
    return TRUE;
}

// The number field holds text; a window that does not answer within 100 ms does not count yet.
bool ShowsItsNumber(DWORD processId)
{
    Search search = {processId, nullptr};
    EnumWindows(&FindDialog, reinterpret_cast<LPARAM>(&search));
    if (search.dialog == nullptr) {
        return false;
    }
    HWND field = GetDlgItem(search.dialog, kNumberField);
    DWORD_PTR length = 0;
    return field != nullptr && SendMessageTimeoutW(field, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 100, &length) != 0 && length > 0;
}

double Milliseconds(const LARGE_INTEGER& start, const LARGE_INTEGER& end)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// One run: from CreateProcess to the number shown (untilExit false) or to the exit; -1 on failure.
double TimeOneRun(const std::wstring& commandLine, bool untilExit, HANDLE nul)
{
    std::wstring line = commandLine;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // Console programs write into NUL, both alike.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    PROCESS_INFORMATION process = {};
    LARGE_INTEGER start, now;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fwprintf(stderr, L"cannot start %ls: error %lu\n", commandLine.c_str(), GetLastError());
        return -1;
    }
    double elapsed = -1;
    if (untilExit) {
        if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
            QueryPerformanceCounter(&now);
            elapsed = Milliseconds(start, now);
        } else {
            std::fwprintf(stderr, L"%ls did not end within 30 s\n", commandLine.c_str());
        }
    } else {
        for (;;) {
            const bool shown = ShowsItsNumber(process.dwProcessId);
            QueryPerformanceCounter(&now);
            if (shown) {
                elapsed = Milliseconds(start, now);
                break;
            }
            if (Milliseconds(start, now) > 30000) {
                break; // never showed a number
            }
            if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
                break; // ended without showing a number
            }
            Sleep(0);
        }
    }
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return elapsed;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 5 || (std::wcscmp(argv[1], L"number") != 0 && std::wcscmp(argv[1], L"exit") != 0)) {
        std::fwprintf(stderr, L"usage: startup_timer number|exit RUNS A B\n");
        return 2;
    }
    const bool untilExit = std::wcscmp(argv[1], L"exit") == 0;
    const int runs = _wtoi(argv[2]);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    const std::wstring programs[2] = {argv[3], argv[4]};
    for (const std::wstring& program : programs) {
        TimeOneRun(program, untilExit, nul); // warm the caches once
    }
    std::vector<double> times[2], ratios;
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        // Who goes first alternates too.
        double pair[2];
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (run + turn) % 2;
            pair[which] = TimeOneRun(programs[which], untilExit, nul);
        }
        // Wine fails a start now and then (ERROR_INTERNAL_ERROR while programs end): such a pair is
        // run again, and said to be; only a program that keeps failing ends the benchmark.
        if (pair[0] <= 0 || pair[1] <= 0) {
            std::fwprintf(stderr, L"run %d failed: %ls %.1f, %ls %.1f\n", run, programs[0].c_str(), pair[0], programs[1].c_str(), pair[1]);
            if (++failures > kFailuresTolerated) {
                return 1;
            }
            --run;
            continue;
        }
        std::fwprintf(stderr, L"run %d: %.1f %.1f\n", run, pair[0], pair[1]);
        times[0].push_back(pair[0]);
        times[1].push_back(pair[1]);
        ratios.push_back(pair[0] / pair[1]);
    }
    std::wprintf(L"%.1f %.1f %.3f\n", Median(times[0]), Median(times[1]), Median(ratios));
    return 0;
}
