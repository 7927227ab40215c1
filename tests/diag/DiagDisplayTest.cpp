// KeyvaneDiag.exe under Wine where a display is needed: the dialog started on the same trees
// shows what the companion says it shows, and Wine's console, which keeps its screen buffer in a
// window, is read back (the report in UTF-16 whatever the code page, the wait for a key where a
// person sees the console). These run in slots, each with a display of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "DiagRuns.h"
#include "res/resource.h"
#include "RowNames.h"

using namespace e2e;
using namespace diag_test;
using Json = nlohmann::json;

namespace {

// The dialog, started on the same tree and settings, shows what the companion says it shows.
class DiagAgreesWithDialog : public testing::TestWithParam<DiagCase> {};

TEST_P(DiagAgreesWithDialog, OnWhatItShows)
{
    const DiagCase& c = GetParam();
    KeyvaneRun diag(WithArguments(c.launch, L"--json"), L"agree");
    RunToItsEnd(diag);
    const Json report = Json::parse(diag.StandardOutput(), nullptr, false);
    ASSERT_FALSE(report.is_discarded());
    const Json& number = report["verdict"]["number"];

    KeyvaneRun dialog(DialogInsteadOf(c.launch), L"agree");
    ASSERT_NE(dialog.WaitForDialog(), nullptr) << "no dialog";
    if (number.is_null()) {
        EXPECT_EQ(report["verdict"]["shows"], "message");
        const HWND box = dialog.WaitForMessageBox(20000);
        ExpectInsertOneKeyMessage(dialog, box);
        DismissMessage(dialog, box);
    } else {
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog.Dialog()) || !dialog.OwnedMessageBoxes().empty(); }, 20000));
        ASSERT_TRUE(dialog.OwnedMessageBoxes().empty())
            << "the dialog shows its message where the companion says it shows " << number.get<std::string>();
    }
    ASSERT_NE(dialog.WaitForShownDialog(), nullptr) << "the dialog did not open";
    EXPECT_EQ(WindowText(dialog.Control(IDC_KEY_ID)), number.is_null() ? L"" : wintest::Widen(number.get<std::string>(), CP_UTF8));
    EXPECT_TRUE(dialog.OwnedMessageBoxes().empty());
    ExpectClosesCleanly(dialog);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiagAgreesWithDialog, testing::ValuesIn(kDiagCases), RowName());

} // namespace

namespace {

// What the console shows, row by row with the trailing blanks cut off, one line each.
std::wstring ConsoleText(HANDLE console)
{
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!GetConsoleScreenBufferInfo(console, &info)) {
        return {};
    }
    std::wstring text;
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, row.data(), info.dwSize.X, COORD{0, y}, &read);
        const std::size_t end = row.find_last_not_of(L' ');
        text += (end == std::wstring::npos ? std::wstring() : row.substr(0, end + 1)) + L"\n";
    }
    return text;
}

// This test process without a console of its own for as long as it lives, so that the program
// it starts can be alone on one; its standard handles are given back at the end.
class WithoutOwnConsole {
public:
    WithoutOwnConsole()
        : saved_{GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)}
    {
        FreeConsole();
    }
    ~WithoutOwnConsole()
    {
        SetStdHandle(STD_INPUT_HANDLE, saved_[0]);
        SetStdHandle(STD_OUTPUT_HANDLE, saved_[1]);
        SetStdHandle(STD_ERROR_HANDLE, saved_[2]);
    }
    WithoutOwnConsole(const WithoutOwnConsole&) = delete;
    WithoutOwnConsole& operator=(const WithoutOwnConsole&) = delete;

private:
    HANDLE saved_[3];
};

// Starts KeyvaneDiag.exe from the tree's root with the stand-in's settings (name, value) in its
// environment; the standard handles are inherited when the start-up information names them.
bool StartDiag(const std::wstring& exe, const std::wstring& arguments, const wintest::TempTree& tree,
               const std::vector<std::pair<const wchar_t*, std::wstring>>& settings, DWORD flags, STARTUPINFOW& startup,
               PROCESS_INFORMATION& process)
{
    for (const auto& [name, value] : settings) {
        SetEnvironmentVariableW(name, value.c_str());
    }
    std::wstring commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    startup.cb = sizeof startup;
    const bool started = wintest::CreateProcessRetried(exe, commandLine, (startup.dwFlags & STARTF_USESTDHANDLES) != 0, flags, nullptr,
                                                       tree.Root().c_str(), &startup, &process);
    const DWORD error = GetLastError();
    for (const auto& setting : settings) {
        SetEnvironmentVariableW(setting.first, nullptr);
    }
    SetLastError(error);
    return started;
}

// Whether the stand-in's log holds that line.
bool StandInLogHolds(const std::wstring& standInLog, const std::string& line)
{
    std::string log;
    return wintest::ReadFileBytes(standInLog, log) && log.find(line + "\n") != std::string::npos;
}

// On a console whose output code page cannot show Chinese, the report still reads in Chinese:
// it went out as UTF-16. The console is this test's own, which the program shares.
TEST(DiagOnConsole, WritesUtf16ThatShowsWhateverTheCodePage)
{
    wintest::TempTree tree(L"console");
    const std::wstring here = wintest::ProgramDirectory();
    const std::wstring exe = tree.CopyIn(here + L"KeyvaneDiag.exe", L"岚拓诊断\\KeyvaneDiag.exe");
    tree.CopyIn(here + L"liblthasp.dll", L"岚拓诊断\\liblthasp.dll");

    const WithoutOwnConsole withoutOwnConsole;
    ASSERT_TRUE(AllocConsole()) << "no console: error " << GetLastError();
    const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    SetConsoleOutputCP(437);
    SetConsoleScreenBufferSize(console, COORD{400, 300});

    STARTUPINFOW startup = {};
    PROCESS_INFORMATION process = {};
    const bool started = StartDiag(exe, L"", tree, {{L"LTHASP_STANDIN_KEYS", L"4242"}}, 0, startup, process);
    const Ending ending = started ? WaitForItsEnd(process, kRunTimeout) : Ending{false, 999};
    const UINT codePage = GetConsoleOutputCP();
    const std::wstring shown = ConsoleText(console);
    FreeConsole();

    ASSERT_TRUE(started);
    EXPECT_TRUE(ending.ended);
    EXPECT_EQ(ending.exitCode, 0u);
    EXPECT_EQ(codePage, 437u);
    EXPECT_NE(shown.find(L"\\岚拓诊断\\KeyvaneDiag.exe\n"), std::wstring::npos) << wintest::Narrow(shown, CP_UTF8);
    EXPECT_NE(shown.find(L"对话框显示：编号 4242\n"), std::wstring::npos) << wintest::Narrow(shown, CP_UTF8);
}

} // namespace

namespace {

// Gives the console of that process input that is no key pressed: a key released, the window
// focused (whose flag lies where a key event's "pressed" lies) and the mouse moved.
void GiveInputThatIsNoKeyPressed(DWORD processId)
{
    if (!AttachConsole(processId)) {
        return;
    }
    const HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    INPUT_RECORD events[3] = {};
    events[0].EventType = KEY_EVENT;
    events[0].Event.KeyEvent.bKeyDown = FALSE;
    events[0].Event.KeyEvent.wRepeatCount = 1;
    events[0].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
    events[0].Event.KeyEvent.uChar.UnicodeChar = L'\r';
    events[1].EventType = FOCUS_EVENT;
    events[1].Event.FocusEvent.bSetFocus = TRUE;
    events[2].EventType = MOUSE_EVENT;
    events[2].Event.MouseEvent.dwMousePosition = {3, 2};
    events[2].Event.MouseEvent.dwEventFlags = MOUSE_MOVED;
    DWORD written = 0;
    WriteConsoleInputW(input, events, 3, &written);
    CloseHandle(input);
    FreeConsole();
}

// Whether the console of that process shows the text.
bool ConsoleShows(DWORD processId, const std::wstring& text)
{
    if (!AttachConsole(processId)) {
        return false;
    }
    const HANDLE output =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool shows = ConsoleText(output).find(text) != std::wstring::npos;
    CloseHandle(output);
    FreeConsole();
    return shows;
}

// Waits until the program asks on its console for a key, or ends; true when it asks. However
// long its report takes on a loaded machine, the key is pressed only once it waits for one. Its
// console is first read once the runtime has been loaded (the stand-in's log says so): by then
// the program has seen whether it was alone on it, which this test's reading would change.
bool WaitForThePromptOrTheEnd(const PROCESS_INFORMATION& process, const std::wstring& standInLog)
{
    const ULONGLONG deadline = GetTickCount64() + kRunTimeout;
    bool runtimeLoaded = false;
    while (GetTickCount64() < deadline) {
        if (WaitForSingleObject(process.hProcess, 200) == WAIT_OBJECT_0) {
            return false;
        }
        runtimeLoaded = runtimeLoaded || StandInLogHolds(standInLog, "load");
        if (runtimeLoaded && ConsoleShows(process.dwProcessId, L"按任意键关闭此窗口。")) {
            return true;
        }
    }
    return false;
}

// Presses and releases the space bar on the console of that process, and reads what it shows.
std::wstring ReadConsoleAndPressAKey(DWORD processId, bool& attached)
{
    attached = AttachConsole(processId) != FALSE;
    const HANDLE output =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    const std::wstring shown = ConsoleText(output);
    const HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    INPUT_RECORD key[2] = {};
    for (int i = 0; i < 2; ++i) {
        key[i].EventType = KEY_EVENT;
        key[i].Event.KeyEvent.bKeyDown = i == 0;
        key[i].Event.KeyEvent.wRepeatCount = 1;
        key[i].Event.KeyEvent.wVirtualKeyCode = VK_SPACE;
        key[i].Event.KeyEvent.uChar.UnicodeChar = L' ';
    }
    DWORD written = 0;
    WriteConsoleInputW(input, key, 2, &written);
    CloseHandle(input);
    CloseHandle(output);
    FreeConsole();
    return shown;
}

// Double-clicked, the program is alone on the console it was given: it waits for a key after
// the report, and says so, so that the window does not close before it can be read. A report
// longer than one write to the console (8,192 units) is shown whole too.
struct AloneCase {
    const char* name;
    std::wstring keys;
    const wchar_t* shows; // the verdict's line
    DWORD exitCode;
};

KEYVANE_NAMED_ROW(AloneCase)

std::wstring ManyKeys(int count)
{
    std::wstring keys;
    for (int i = 0; i < count; ++i) {
        keys += (i == 0 ? L"" : L",") + std::to_wstring(100000 + i);
    }
    return keys;
}

const AloneCase kAloneCases[] = {
    {"one_key", L"4343", L"对话框显示：编号 4343\n", 0},
    {"a_report_longer_than_one_write", ManyKeys(2000), L"对话框显示：提示信息", 2},
};

class DiagAloneOnConsole : public testing::TestWithParam<AloneCase> {};

TEST_P(DiagAloneOnConsole, WaitsForAKeyAfterTheWholeReport)
{
    const AloneCase& c = GetParam();
    wintest::TempTree tree(L"alone");
    const std::wstring exe = CopyInDiagWith(tree, L"liblthasp.dll");

    const WithoutOwnConsole withoutOwnConsole;
    const std::wstring standInLog = tree.Path(L"standin.log");
    STARTUPINFOW startup = {};
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(StartDiag(exe, L"", tree, {{L"LTHASP_STANDIN_KEYS", c.keys}, {L"LTHASP_STANDIN_LOG", standInLog}}, CREATE_NEW_CONSOLE,
                          startup, process))
        << "error " << GetLastError();

    // The report is written, and then it waits, also through input that is no key pressed.
    const bool endedAtOnce = !WaitForThePromptOrTheEnd(process, standInLog);
    bool endedWithoutAKey = false;
    std::wstring shown;
    bool attached = false;
    if (!endedAtOnce) {
        GiveInputThatIsNoKeyPressed(process.dwProcessId);
        endedWithoutAKey = WaitForSingleObject(process.hProcess, 1000) == WAIT_OBJECT_0;
        shown = ReadConsoleAndPressAKey(process.dwProcessId, attached);
    }
    const Ending afterTheKey = WaitForItsEnd(process, kRunTimeout);

    EXPECT_FALSE(endedAtOnce) << "closed its console without waiting";
    EXPECT_FALSE(endedWithoutAKey) << "a key released, a focus or a mouse move ended the wait";
    EXPECT_TRUE(attached);
    EXPECT_NE(shown.find(c.shows), std::wstring::npos) << wintest::Narrow(shown, CP_UTF8);
    EXPECT_NE(shown.find(L"按任意键关闭此窗口。\n"), std::wstring::npos) << wintest::Narrow(shown, CP_UTF8);
    EXPECT_TRUE(afterTheKey.ended) << "a key did not end it";
    EXPECT_EQ(afterTheKey.exitCode, c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Reports, DiagAloneOnConsole, testing::ValuesIn(kAloneCases), RowName());

// Double-clicked, it still waits when something else reads its console while it diagnoses (a
// screen reader, a support tool): whether a person sees the console is known from the start.
TEST(DiagAloneOnConsole, StillWaitsWhenAReaderAttachedWhileItReports)
{
    wintest::TempTree tree(L"reader");
    const std::wstring exe = CopyInDiagWith(tree, L"liblthasp-never-answers.dll");

    const WithoutOwnConsole withoutOwnConsole;
    const std::wstring standInLog = tree.Path(L"standin.log");
    STARTUPINFOW startup = {};
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(StartDiag(exe, L"--timeout 3", tree, {{L"LTHASP_STANDIN_LOG", standInLog}}, CREATE_NEW_CONSOLE, startup, process))
        << "error " << GetLastError();

    // Attached while the runtime hangs, and until the report has ended in a prompt or the program.
    bool readerAttached = false;
    bool prompted = false;
    const ULONGLONG deadline = GetTickCount64() + kRunTimeout;
    while (!readerAttached && GetTickCount64() < deadline && WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT) {
        readerAttached = StandInLogHolds(standInLog, "query stalls") && AttachConsole(process.dwProcessId);
    }
    if (readerAttached) {
        const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
        while (!prompted && GetTickCount64() < deadline && WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT) {
            prompted = ConsoleText(output).find(L"按任意键关闭此窗口。") != std::wstring::npos;
        }
        CloseHandle(output);
        FreeConsole();
    }
    std::wstring shown;
    bool attached = false;
    if (prompted) {
        shown = ReadConsoleAndPressAKey(process.dwProcessId, attached);
    }
    const Ending ending = WaitForItsEnd(process, kRunTimeout);

    ASSERT_TRUE(readerAttached) << "the runtime never hung, or its console could not be read";
    EXPECT_TRUE(prompted) << "closed its console without waiting, because a reader was attached at the end";
    EXPECT_TRUE(attached);
    EXPECT_NE(shown.find(L"运行库在查询时超过 3 秒没有返回"), std::wstring::npos) << wintest::Narrow(shown, CP_UTF8);
    EXPECT_TRUE(ending.ended) << "a key did not end it";
    EXPECT_EQ(ending.exitCode, 6u); // the runtime did not answer
}

} // namespace

namespace {

// However it is started, the program waits for a key only where a person can see its console:
// a console window of its own that is visible. Each row differs from the first in one way.
enum class LaunchMode {
    NewVisibleConsole, // double-clicked
    NoWindow,          // CREATE_NO_WINDOW: .NET's CreateNoWindow, many a support script
    NewHiddenConsole,  // a new console started hidden: Start-Process -WindowStyle Hidden, Run ..., 0
    Redirected,        // its own visible console, its standard handles to files
    Piped,             // its own visible console, its output to a pipe
    Detached,          // DETACHED_PROCESS: no console at all
};

struct LaunchModeCase {
    const char* name;
    LaunchMode mode;
    bool waits;
    DWORD exitCode;
};

KEYVANE_NAMED_ROW(LaunchModeCase)

const LaunchModeCase kLaunchModeCases[] = {
    {"new_visible_console", LaunchMode::NewVisibleConsole, true, 0},
    {"no_window", LaunchMode::NoWindow, false, 0},
    {"new_hidden_console", LaunchMode::NewHiddenConsole, false, 0},
    {"redirected_to_files", LaunchMode::Redirected, false, 0},
    {"piped", LaunchMode::Piped, false, 0},
    {"detached", LaunchMode::Detached, false, 74}, // nowhere to write the report to
};

class DiagLaunchModes : public testing::TestWithParam<LaunchModeCase> {};

TEST_P(DiagLaunchModes, WaitForAKeyOnlyWhereAPersonSeesTheConsole)
{
    const LaunchModeCase& c = GetParam();
    wintest::TempTree tree(L"launch");
    const std::wstring exe = CopyInDiagWith(tree, L"liblthasp.dll");

    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE outputFile = INVALID_HANDLE_VALUE, pipeRead = nullptr, pipeWrite = nullptr, nowhere = INVALID_HANDLE_VALUE;
    STARTUPINFOW startup = {};
    DWORD flags = CREATE_NEW_CONSOLE;
    switch (c.mode) {
    case LaunchMode::NewVisibleConsole:
        break;
    case LaunchMode::NoWindow:
        flags = CREATE_NO_WINDOW;
        break;
    case LaunchMode::NewHiddenConsole:
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        break;
    case LaunchMode::Redirected:
    case LaunchMode::Piped:
        nowhere = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                              nullptr);
        if (c.mode == LaunchMode::Redirected) {
            outputFile = CreateFileW(tree.Path(L"report.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS, 0,
                                     nullptr);
        } else {
            ASSERT_TRUE(CreatePipe(&pipeRead, &pipeWrite, &inheritable, 1 << 20));
            SetHandleInformation(pipeRead, HANDLE_FLAG_INHERIT, 0);
        }
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nowhere;
        startup.hStdOutput = c.mode == LaunchMode::Redirected ? outputFile : pipeWrite;
        startup.hStdError = nowhere;
        break;
    case LaunchMode::Detached:
        flags = DETACHED_PROCESS;
        break;
    }

    const WithoutOwnConsole withoutOwnConsole;
    const std::wstring standInLog = tree.Path(L"standin.log");
    PROCESS_INFORMATION process = {};
    const bool started =
        StartDiag(exe, L"", tree, {{L"LTHASP_STANDIN_KEYS", L"4343"}, {L"LTHASP_STANDIN_LOG", standInLog}}, flags, startup, process);
    const DWORD startError = GetLastError();
    for (HANDLE handle : {outputFile, nowhere, pipeWrite}) {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    ASSERT_TRUE(started) << "error " << startError;

    // The report is written at once; then it waits, or ends.
    const bool endedAtOnce =
        c.waits ? !WaitForThePromptOrTheEnd(process, standInLog) : WaitForSingleObject(process.hProcess, kRunTimeout) == WAIT_OBJECT_0;
    std::wstring shown;
    bool attached = false;
    if (!endedAtOnce) {
        shown = ReadConsoleAndPressAKey(process.dwProcessId, attached);
    }
    const Ending ending = WaitForItsEnd(process, kRunTimeout);
    std::string piped;
    if (pipeRead != nullptr) {
        DWORD available = 0;
        if (PeekNamedPipe(pipeRead, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            piped.resize(available);
            DWORD read = 0;
            ReadFile(pipeRead, piped.data(), available, &read, nullptr);
            piped.resize(read);
        }
        CloseHandle(pipeRead);
    }

    EXPECT_EQ(endedAtOnce, !c.waits) << (c.waits ? "closed its console without waiting" : "waited for a key nobody can press");
    EXPECT_TRUE(ending.ended) << "a key did not end it";
    EXPECT_EQ(ending.exitCode, c.exitCode);
    if (c.waits) {
        EXPECT_TRUE(attached);
        EXPECT_NE(shown.find(L"对话框显示：编号 4343\n"), std::wstring::npos) << wintest::Narrow(shown, CP_UTF8);
        EXPECT_NE(shown.find(L"按任意键关闭此窗口。\n"), std::wstring::npos) << wintest::Narrow(shown, CP_UTF8);
    }
    if (c.mode == LaunchMode::Redirected || c.mode == LaunchMode::Piped) {
        std::string written = piped;
        if (c.mode == LaunchMode::Redirected) {
            wintest::ReadFileBytes(tree.Path(L"report.txt"), written);
        }
        EXPECT_NE(written.find("对话框显示：编号 4343\r\n"), std::string::npos) << written;
        EXPECT_EQ(written.find("按任意键"), std::string::npos) << "asked for a key on redirected output";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DiagLaunchModes, testing::ValuesIn(kLaunchModeCases), RowName());

} // namespace
