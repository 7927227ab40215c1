// The stack guard of the shipped programs as it runs under the real loader: seeded with a value of
// its own in every process and every image, and ending the process at once when it is hit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <optional>

#include "WinTestSupport.h"

#include <psapi.h>

using namespace wintest;

namespace {

constexpr std::uint64_t kLoadersDefaultCookie = 0x00002B992DDFA232ull;

template <typename T> bool ReadRemote(HANDLE process, std::uintptr_t address, T& value)
{
    SIZE_T read = 0;
    return ReadProcessMemory(process, reinterpret_cast<const void*>(address), &value, sizeof value, &read) && read == sizeof value;
}

// The value of the security cookie that a module's load configuration names, read from the
// module as it is mapped in the other process.
std::optional<std::uint64_t> CookieOf(HANDLE process, HMODULE module)
{
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS64 nt;
    if (!ReadRemote(process, base, dos) || !ReadRemote(process, base + dos.e_lfanew, nt)) {
        return std::nullopt;
    }
    const IMAGE_DATA_DIRECTORY directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG];
    ULONGLONG cookieAddress = 0;
    std::uint64_t cookie = 0;
    if (directory.VirtualAddress == 0 ||
        !ReadRemote(process, base + directory.VirtualAddress + offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, SecurityCookie), cookieAddress) ||
        cookieAddress == 0 || !ReadRemote(process, static_cast<std::uintptr_t>(cookieAddress), cookie)) {
        return std::nullopt;
    }
    return cookie;
}

// The module of that file name in the other process; null while it has none.
HMODULE ModuleNamed(HANDLE process, const wchar_t* fileName)
{
    HMODULE modules[512];
    DWORD needed = 0;
    if (!EnumProcessModules(process, modules, sizeof modules, &needed)) {
        return nullptr;
    }
    for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 512; ++i) {
        wchar_t name[MAX_PATH] = {};
        if (GetModuleBaseNameW(process, modules[i], name, MAX_PATH) && lstrcmpiW(name, fileName) == 0) {
            return modules[i];
        }
    }
    return nullptr;
}

struct Cookies {
    std::optional<std::uint64_t> program;
    std::optional<std::uint64_t> runtime;
};

// The dialog with the stand-in runtime beside it; its cookies are read once the runtime is loaded
// (the dialog loads it before it opens and keeps it while it is open).
class DialogRun {
public:
    explicit DialogRun(const TempTree& tree) : program_(Launch(tree)) {}

    // A failure names the caller's line.
#define ReadCookies() ReadCookiesAt(__FILE__, __LINE__)
    Cookies ReadCookiesAt(const char* file, int line)
    {
        const testing::ScopedTrace caller(file, line, "called from here");
        Cookies cookies;
        const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, program_.Id());
        if (process == nullptr) {
            ADD_FAILURE() << "cannot read the program's memory: error " << GetLastError();
            return cookies;
        }
        for (int tries = 0; tries < 200 && ModuleNamed(process, L"liblthasp.dll") == nullptr; ++tries) {
            Sleep(100);
        }
        cookies.program = CookieOf(process, ModuleNamed(process, L"Keyvane.exe"));
        if (const HMODULE runtime = ModuleNamed(process, L"liblthasp.dll")) {
            cookies.runtime = CookieOf(process, runtime);
        }
        CloseHandle(process);
        return cookies;
    }

private:
    static LaunchSettings Launch(const TempTree& tree)
    {
        LaunchSettings launch;
        launch.program = tree.Path(L"app\\Keyvane.exe");
        launch.workingDirectory = tree.Root();
        return launch;
    }

    Process program_; // ended when the run is destroyed
};

TEST(StackGuard, EachProcessAndEachImageGetsARandomGuardFromTheLoader)
{
    TempTree tree(L"cookie");
    tree.CopyIn(ProgramDirectory() + L"Keyvane.exe", L"app\\Keyvane.exe");
    tree.CopyIn(ProgramDirectory() + L"liblthasp.dll", L"app\\liblthasp.dll");
    // Wine's loader draws the guards from a small set (its generator's first outputs come from a
    // fixed table of 128 values, picked by the low bits of a seed made of the tick count and the
    // process id): about one pair of runs in a hundred gets one guard for the program. Such a pair
    // is run again. A guard that is the same in every process agrees in every pair.
    constexpr int kPairs = 3;
    for (int pair = 1; pair <= kPairs; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair) + " of " + std::to_string(kPairs));
        // Side by side: two processes at once are two processes, never one process id used again.
        DialogRun firstRun(tree);
        DialogRun secondRun(tree);
        const Cookies first = firstRun.ReadCookies();
        const Cookies second = secondRun.ReadCookies();
        for (const Cookies* run : {&first, &second}) {
            ASSERT_TRUE(run->program.has_value()) << "no cookie read from Keyvane.exe";
            ASSERT_TRUE(run->runtime.has_value()) << "no cookie read from the runtime";
            EXPECT_NE(*run->program, kLoadersDefaultCookie) << "the loader left the program's guard at its default";
            EXPECT_NE(*run->runtime, kLoadersDefaultCookie) << "the loader left the runtime's guard at its default";
            EXPECT_NE(*run->program, 0u);
            EXPECT_NE(*run->program, *run->runtime) << "two images share one guard";
        }
        const bool aGuardAgrees = *first.program == *second.program || *first.runtime == *second.runtime;
        if (aGuardAgrees && pair < kPairs) {
            std::printf("pair %d of %d: the two runs got the guards %llx/%llx and %llx/%llx (program/runtime); "
                        "starting another pair\n",
                        pair, kPairs, static_cast<unsigned long long>(*first.program),
                        static_cast<unsigned long long>(*first.runtime), static_cast<unsigned long long>(*second.program),
                        static_cast<unsigned long long>(*second.runtime));
            continue;
        }
        EXPECT_NE(*first.program, *second.program) << "two runs of the program got the same guard";
        EXPECT_NE(*first.runtime, *second.runtime) << "two runs of the runtime got the same guard";
        break;
    }
}

// The code that a program's fast fail carried, as its debugger sees the exception; none when it
// raised no fast fail before it ended (or did not end in time). A failure names the caller's line.
#define FastFailCodeUnderADebugger(...) FastFailCodeUnderADebuggerAt(__FILE__, __LINE__, __VA_ARGS__)
std::optional<ULONG_PTR> FastFailCodeUnderADebuggerAt(const char* file, int line, const std::wstring& program,
                                                      const std::wstring& arguments, const std::wstring& directory)
{
    const testing::ScopedTrace caller(file, line, "called from here");
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessRetried(program, commandLine, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, directory.c_str(), &startup,
                              &process)) {
        ADD_FAILURE() << "cannot start " << Narrow(program) << " under a debugger: error " << GetLastError();
        return std::nullopt;
    }
    std::optional<ULONG_PTR> code;
    for (bool ended = false; !ended;) {
        DEBUG_EVENT event = {};
        if (!WaitForDebugEvent(&event, 30000)) {
            ADD_FAILURE() << Narrow(arguments) << ": no debug event within 30 s";
            TerminateProcess(process.hProcess, 1);
            break;
        }
        DWORD continueStatus = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT: {
            const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
            if (record.ExceptionCode == STATUS_STACK_BUFFER_OVERRUN && record.NumberParameters >= 1) {
                code = record.ExceptionInformation[0];
            }
            // The loader's first breakpoint goes on; every other exception is the program's to handle.
            if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
                continueStatus = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        }
        case EXIT_PROCESS_DEBUG_EVENT:
            ended = true;
            break;
        default:
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// How a hardened program ends when its guard is hit: at once, with the status that says so and
// the fast fail's code that tells the two guards apart, never going on; an exception nobody
// catches ends it through abort(), as the run-time's own terminate handler would after printing
// the type.
TEST(StackGuard, AHitEndsTheProcessAtOnce)
{
    // winnt.h's FAST_FAIL_* codes.
    constexpr ULONG_PTR kStackCookieCheckFailure = 2;
    constexpr ULONG_PTR kRangeCheckFailure = 8;
    struct EndCase {
        const wchar_t* mode;
        DWORD exitCode;
        std::optional<ULONG_PTR> fastFailCode;
    };
    const EndCase cases[] = {
        {L"smash", STATUS_STACK_BUFFER_OVERRUN, kStackCookieCheckFailure},
        {L"checked-copy", STATUS_STACK_BUFFER_OVERRUN, kRangeCheckFailure},
        {L"throw", 3, std::nullopt},
    };
    for (const EndCase& c : cases) {
        TempTree tree(L"guard");
        LaunchSettings launch;
        launch.program = tree.CopyIn(ProgramDirectory() + L"guard_probe.exe", L"guard_probe.exe");
        launch.arguments = c.mode;
        launch.workingDirectory = tree.Root();
        launch.standardOutputFile = tree.Path(L"out.txt");
        launch.standardErrorFile = tree.Path(L"err.txt");
        DWORD exitCode = 0;
        ASSERT_TRUE(RunToEnd(launch, 30000, &exitCode)) << Narrow(c.mode) << ": did not end";
        EXPECT_EQ(exitCode, c.exitCode) << Narrow(c.mode);
        std::string output;
        ReadFileBytes(tree.Path(L"out.txt"), output);
        EXPECT_EQ(output.find("went on"), std::string::npos) << Narrow(c.mode) << ": the program went on";
        EXPECT_EQ(FastFailCodeUnderADebugger(launch.program, c.mode, tree.Root()), c.fastFailCode) << Narrow(c.mode);
    }
}

} // namespace
