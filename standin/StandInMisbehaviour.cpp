#include "standin/StandInMisbehaviour.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "standin/StandInLog.h"
#include "standin/StandInSettings.h"

namespace {

// Kept out of line, so that the faulting call is made from this module's own code.
__attribute__((noinline)) void CallThroughNull()
{
    void (*volatile nowhere)() = nullptr;
    nowhere();
}

// A process of the system's that breaks away from the caller's job and ends at once; its start
// fails with error 5 inside a job that does not allow breaking away.
void SpawnBreakingAway()
{
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring program = std::wstring(system) + L"\\cmd.exe";
    std::wstring commandLine = L"\"" + program + L"\" /c exit 0";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_BREAKAWAY_FROM_JOB | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
        const DWORD error = GetLastError();
        Record("spawn failed error=" + std::to_string(error));
        // As such a runtime does when its service cannot start: it crashes.
        RaiseException(0xE0000001u, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        return;
    }
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    Record("spawn started");
}

// __fastfail as the compilers that have it emit it (MinGW's headers leave it out): int 0x29 with
// the code in ecx, which ends the process at once, past every exception handler.
[[noreturn]] void FastFail(unsigned code)
{
    __asm__ volatile("int $0x29" : : "c"(code) : "memory");
    __builtin_unreachable();
}

} // namespace

void MisbehaveAt(const char* when)
{
    std::string setting;
    if (!ReadSetting(STANDIN_MISBEHAVE_VARIABLE, setting) || setting.rfind(std::string(when) + ":", 0) != 0) {
        return;
    }
    const std::string what = setting.substr(std::char_traits<char>::length(when) + 1);
    Record(std::string(when) + " misbehaves " + what);
    if (what == "exit-0") {
        ExitProcess(0);
    } else if (what == "exit-3") {
        ExitProcess(3);
    } else if (what == "abort") {
        std::abort();
    } else if (what == "fastfail") {
        FastFail(7); // FAST_FAIL_FATAL_APP_EXIT
    } else if (what == "null-call") {
        CallThroughNull();
    } else if (what == "unfiltered-null-call") {
        SetUnhandledExceptionFilter(nullptr); // as a runtime does that installs its own, or none
        CallThroughNull();
    } else if (what == "raise") {
        RaiseException(0xE06D7363u, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    } else if (what == "hang") {
        for (;;) {
            Sleep(INFINITE);
        }
    } else if (what == "spawn") {
        SpawnBreakingAway();
    }
}
