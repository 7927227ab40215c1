/*
 * Builds the launch descriptions, the table of expected results and the helpers that run
 * KeyvaneDiag and judge how it ended. Each launch starts from Diag and is then adjusted by value,
 * so a test can change its copy without touching the table. A test hands a launch to a KeyvaneRun,
 * waits with RunToItsEndAt and then applies the Expect checks. Tests that need their own output
 * handle or a suspended start use CopyInDiagWith, StartDiagDetached and WaitForItsEnd instead, in
 * that order.
 */
#include "DiagRuns.h"

namespace diag_test {

// A const at namespace scope is local to its source file by default; the extern declarations in
// DiagRuns.h are what let the other tests link to these two.
const char kDemoVendorCode[] = KEYVANE_DEMO_VENDOR_CODE;
// Computed by CMake; tests/release/fingerprint.sh checks it against sha256sum of the file.
const char kDemoVendorCodeSha256[] = KEYVANE_DEMO_VENDOR_CODE_SHA256;

Launch Diag(Runtime runtime, std::map<std::wstring, std::wstring> settings)
{
    Launch launch;
    launch.runtime = runtime;
    launch.settings = std::move(settings);
    launch.programBuild = L"KeyvaneDiag.exe";
    launch.executable = L"app\\KeyvaneDiag.exe";
    launch.captureOutput = true;
    return launch;
}

Launch DiagWithKeys(const std::wstring& keys)
{
    return Diag(Runtime::StandIn, {{L"LTHASP_STANDIN_KEYS", keys}});
}

Launch DiagMisbehaving(const std::wstring& misbehave, const std::wstring& keys)
{
    // Runtime::None leaves the loader's place free, and the build named in builtCopies fills it
    // under the name liblthasp.dll.
    Launch launch = Diag(Runtime::None, {{L"LTHASP_STANDIN_KEYS", keys}, {L"LTHASP_STANDIN_MISBEHAVE", misbehave}});
    launch.builtCopies = {{L"liblthasp-misbehaves.dll", L"app\\liblthasp.dll"}};
    return launch;
}

Launch DiagUnderTheInstallRoot()
{
    Launch launch = Diag(Runtime::None, {{L"LTHASP_STANDIN_KEYS", L"555"}});
    // The program sits in application\tools and the runtime in application\dlls\x64, so nothing
    // lies beside the exe and the table expects candidate 1.
    launch.executable = L"application\\tools\\KeyvaneDiag.exe";
    launch.standInCopies = {L"application\\dlls\\x64\\liblthasp.dll"};
    return launch;
}

Launch DiagNothingUnderTheInstallRoot()
{
    Launch launch = Diag(Runtime::None);
    launch.executable = L"application\\tools\\KeyvaneDiag.exe";
    return launch;
}

Launch WithArguments(Launch launch, const std::wstring& arguments)
{
    launch.arguments = arguments;
    return launch;
}

Launch DialogInsteadOf(Launch launch)
{
    // Keeps the folder with its backslash: for app\KeyvaneDiag.exe rfind gives 3, so the first 4
    // characters stay and the result is app\Keyvane.exe. Without a backslash npos + 1 wraps to 0
    // and the bare name remains.
    launch.executable = launch.executable.substr(0, launch.executable.rfind(L'\\') + 1) + L"Keyvane.exe";
    launch.programBuild = L"Keyvane.exe";
    launch.arguments.clear();
    launch.captureOutput = false;
    return launch;
}

// The loaded and asked columns also serve as counts for ExpectFinishedCleanly: the rows lacking an
// entry point expect one load and no query. A key named twice still counts as two identifiers,
// hence exit code 2.
const std::vector<DiagCase> kDiagCases = {
    {"one_key", DiagWithKeys(L"777"), 0, "oneKey", "777", 0, true, 0, true, {777}},
    {"no_key", DiagWithKeys(L""), 1, "noKey", nullptr, 0, true, 0, true, {}},
    {"two_keys", DiagWithKeys(L"111,222"), 2, "severalKeys", nullptr, 0, true, 0, true, {111, 222}},
    {"one_key_twice", DiagWithKeys(L"111,111"), 2, "sameKeyRepeated", nullptr, 0, true, 0, true, {111, 111}},
    {"null_answer", Diag(Runtime::StandIn, {{L"LTHASP_STANDIN_NULL_ANSWER", L"1"}, {L"LTHASP_STANDIN_STATUS", L"7"}}), 1,
     "noAnswer", nullptr, 0, true, 0, true, {}},
    {"no_runtime", Diag(Runtime::None), 3, "noRuntimeFound", nullptr, -1, false, 0, false, {}},
    {"no_runtime_under_the_install_root", DiagNothingUnderTheInstallRoot(), 3, "noRuntimeFound", nullptr, 1, false, 126, false, {}},
    {"not_a_dll", Diag(Runtime::NotALibrary), 3, "runtimeNotLoaded", nullptr, 0, false, 193, false, {}},
    {"other_architecture", Diag(Runtime::OtherArchitecture), 3, "runtimeNotLoaded", nullptr, 0, false, 193, false, {}},
    {"lacking_hasp_get_info", Diag(Runtime::WithoutGetInfo), 4, "queryEntryMissing", nullptr, 0, true, 0, false, {}},
    {"lacking_hasp_free", Diag(Runtime::WithoutFree), 4, "queryEntryMissing", nullptr, 0, true, 0, false, {}},
    {"own_library_missing", Diag(Runtime::WithoutItsOwnLibrary), 3, "runtimeNotLoaded", nullptr, 0, false, 126, false, {}},
    {"own_library_beside_it", Diag(Runtime::WithItsOwnLibrary), 0, "oneKey", "31415926", 0, true, 0, true, {31415926}},
    {"under_the_install_root", DiagUnderTheInstallRoot(), 0, "oneKey", "555", 1, true, 0, true, {555}},
    // A runtime that starts a process of its own breaking away from any job, as the dialog lets it.
    {"starts_a_process_that_breaks_away", DiagMisbehaving(L"query:spawn", L"888"), 0, "oneKey", "888", 0, true, 0, true, {888}},
};

// The two 24-character ends catch a code that was cut short or wrapped. The code must have at
// least 24 characters, or size() - 24 wraps and substr throws.
void ExpectNoVendorCodeAt(const char* file, int line, const std::string& output, const char* stream)
{
    const testing::ScopedTrace caller(file, line, "called from here");
    const std::string code(kDemoVendorCode);
    EXPECT_EQ(output.find(code), std::string::npos) << "the vendor code appears on " << stream;
    EXPECT_EQ(output.find(code.substr(0, 24)), std::string::npos) << "the vendor code's start appears on " << stream;
    EXPECT_EQ(output.find(code.substr(code.size() - 24)), std::string::npos) << "the vendor code's end appears on " << stream;
}

void ExpectFinishedCleanlyAt(const char* file, int line, KeyvaneRun& run, int loads, int queries)
{
    const testing::ScopedTrace caller(file, line, "called from here");
    EXPECT_EQ(run.CountLog("load"), loads) << ::testing::PrintToString(run.RuntimeLog());
    EXPECT_EQ(run.CountLog("unload"), loads) << "not unloaded before the exit: " << ::testing::PrintToString(run.RuntimeLog());
    EXPECT_EQ(run.CountLog("unload at-exit"), 0);
    EXPECT_EQ(run.Queries(), queries);
    EXPECT_EQ(run.AnswerReleaseFaults(), "");
}

DWORD RunToItsEndAt(const char* file, int line, KeyvaneRun& run)
{
    const testing::ScopedTrace caller(file, line, "called from here");
    // Stays 999 if the wait yields no code, so the caller's comparison fails too. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    DWORD exitCode = 999;
    EXPECT_TRUE(run.Process().Started()) << "error " << run.Process().StartError();
    EXPECT_TRUE(run.Process().Wait(kRunTimeout, &exitCode)) << "KeyvaneDiag did not end";
    return exitCode;
}

std::wstring CopyInDiagWith(const wintest::TempTree& tree, const wchar_t* runtime)
{
    // File names are appended directly, so this path has to end in a backslash.
    const std::wstring here = wintest::ProgramDirectory();
    const std::wstring exe = tree.CopyIn(here + L"KeyvaneDiag.exe", L"app\\KeyvaneDiag.exe");
    tree.CopyIn(here + runtime, L"app\\liblthasp.dll");
    return exe;
}

bool StartDiagDetached(const std::wstring& exe, const std::wstring& arguments, HANDLE output, const std::wstring& folder,
                       DWORD flags, PROCESS_INFORMATION& process)
{
    // The child can use NUL as a standard handle only if that handle is inheritable and handle
    // inheritance is on in the call below.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    const HANDLE nowhere =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nowhere;
    startup.hStdOutput = output;
    startup.hStdError = nowhere;
    // The quotes keep a path with spaces as one argument.
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    const bool started =
        wintest::CreateProcessRetried(exe, commandLine, TRUE, DETACHED_PROCESS | flags, nullptr, folder.c_str(), &startup, &process);
    // Saved because CloseHandle may overwrite the error that callers read after a false return.
    const DWORD error = GetLastError();
    CloseHandle(nowhere);
    SetLastError(error);
    return started;
}

Ending WaitForItsEnd(const PROCESS_INFORMATION& process, DWORD milliseconds)
{
    const bool ended = WaitForSingleObject(process.hProcess, milliseconds) == WAIT_OBJECT_0;
    if (!ended) {
        // Termination is asynchronous; without the second wait the exit code could still read as
        // STILL_ACTIVE. A process ended here reports ended as false, whatever its code.
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
    }
    DWORD exitCode = 999;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {ended, exitCode};
}

bool IsUtf8(const std::string& bytes)
{
    // With no output buffer the call returns the length needed, or 0 for an invalid sequence. It
    // also fails on zero-length input, so empty text is accepted beforehand.
    return bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

} // namespace diag_test
