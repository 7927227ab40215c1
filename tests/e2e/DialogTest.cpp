// Keyvane.exe as a user sees it: the real program under Wine, its windows read from outside.
#include <gtest/gtest.h>

#include <cstdlib>

#include "DialogChecks.h"
#include "RowNames.h"
#include "res/resource.h"
#include "standin/StandInSettings.h"

#include <tlhelp32.h> // after windows.h, which it needs

using namespace e2e;

namespace {

const DWORD kExitTimeout = 15000;

HWND FindStaticLabel(HWND dialog)
{
    HWND found = nullptr;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM parameter) -> BOOL {
            if (ClassName(child) == L"Static") {
                *reinterpret_cast<HWND*>(parameter) = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void ClickReread(HWND dialog)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_REREAD, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_REREAD)));
}

TEST(KeyvaneDialog, ShowsTheSingleKeysNumber)
{
    KeyvaneRun run(WithKeys(L"4242"));
    const HWND dialog = run.WaitForShownDialog();
    ASSERT_NE(dialog, nullptr) << "the dialog was not shown";

    EXPECT_EQ(WindowText(dialog), L"岚拓软件");
    const HWND field = run.Control(IDC_KEY_ID);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(ClassName(field), L"Edit");
    EXPECT_EQ(WindowText(field), L"4242");
    EXPECT_TRUE(GetWindowLongW(field, GWL_STYLE) & ES_READONLY);
    EXPECT_EQ(WindowText(run.Control(IDC_REREAD)), L"重新读取加密狗ID号");
    EXPECT_TRUE(IsWindowVisible(run.Control(IDC_REREAD)));
    EXPECT_EQ(WindowText(FindStaticLabel(dialog)), L"岚拓加密狗ID号（编号）");
    for (int hidden : {IDOK, IDCANCEL}) {
        ASSERT_NE(run.Control(hidden), nullptr) << hidden;
        EXPECT_FALSE(IsWindowVisible(run.Control(hidden))) << hidden;
    }
    EXPECT_EQ(WindowText(run.Control(IDOK)), L"确定");
    EXPECT_EQ(WindowText(run.Control(IDCANCEL)), L"取消");
    // Focus follows activation, which Wine receives from the X server a moment later.
    EXPECT_TRUE(WaitUntil([&] { return FocusOf(dialog) == run.Control(IDC_REREAD); })) << "the re-read button takes the focus";
    EXPECT_TRUE(run.OwnedMessageBoxes().empty());
    EXPECT_EQ(run.Queries(), 1);
    // What the real library received, as it recorded it.
    EXPECT_EQ(run.CountLog("query vendor-code-mismatch"), 0) << "the vendor code did not arrive unchanged";
    EXPECT_EQ(run.CountLog("query with answer pointer not null"), 0);
    EXPECT_EQ(run.CountLog(R"(query scope=<?xml version="1.0" encoding="UTF-8"?><haspscope/>)"), 1);
    EXPECT_EQ(run.CountLog(R"(query format=<?xml version="1.0" encoding="UTF-8"?><haspformat root="hasp_info"><hasp><element name="id"/></hasp></haspformat>)"),
              1);
}

struct MessageCase {
    const char* name;
    Launch launch;
};

KEYVANE_NAMED_ROW(MessageCase)

const MessageCase kMessageCases[] = {
    {"no_key", WithKeys(L"")},
    {"two_keys", WithKeys(L"111,222")},
    {"same_key_twice", WithKeys(L"111,111")},
    {"no_answer", [] {
         Launch launch;
         launch.settings[L"LTHASP_STANDIN_NULL_ANSWER"] = L"1";
         return launch;
     }()},
    {"no_runtime_library", [] {
         Launch launch;
         launch.runtime = Runtime::None;
         return launch;
     }()},
};

class InformationMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(InformationMessage, AppearsOnceAndLeavesTheFieldEmpty)
{
    KeyvaneRun run(GetParam().launch);
    ASSERT_NE(run.WaitForDialog(), nullptr) << "no dialog";
    const HWND box = run.WaitForMessageBox();
    ExpectInsertOneKeyMessage(run, box);
    DismissMessage(run, box);

    ASSERT_NE(run.WaitForShownDialog(), nullptr) << "the dialog did not open";
    EXPECT_TRUE(run.OwnedMessageBoxes().empty()) << "a second message followed";
    EXPECT_EQ(WindowText(run.Control(IDC_KEY_ID)), L"");
    EXPECT_TRUE(run.Process().Running());
}

INSTANTIATE_TEST_SUITE_P(Cases, InformationMessage, testing::ValuesIn(kMessageCases), RowName());

TEST(KeyvaneDialog, RereadQueriesOncePerClickAndFollowsTheKey)
{
    Launch launch;
    wintest::TempTree keys(L"keys");
    const std::wstring keysFile = keys.Write(L"keys.txt", "5150");
    launch.settings[L"LTHASP_STANDIN_KEYS_FILE"] = keysFile;
    KeyvaneRun run(launch);
    const HWND dialog = run.WaitForShownDialog();
    ASSERT_NE(dialog, nullptr) << "the dialog was not shown";
    EXPECT_EQ(WindowText(run.Control(IDC_KEY_ID)), L"5150");
    EXPECT_EQ(run.Queries(), 1);

    for (int click = 1; click <= 3; ++click) {
        ClickReread(dialog);
        EXPECT_EQ(run.Queries(), 1 + click);
        EXPECT_EQ(WindowText(run.Control(IDC_KEY_ID)), L"5150");
    }
    Settle(dialog);
    EXPECT_EQ(run.Queries(), 4);
    EXPECT_TRUE(run.OwnedMessageBoxes().empty());

    // The key is taken away.
    DeleteFileW(keysFile.c_str());
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_REREAD, BN_CLICKED), reinterpret_cast<LPARAM>(run.Control(IDC_REREAD)));
    const HWND box = run.WaitForMessageBox();
    ExpectInsertOneKeyMessage(run, box);
    EXPECT_EQ(WindowText(run.Control(IDC_KEY_ID)), L"");
    DismissMessage(run, box);
    EXPECT_EQ(run.Queries(), 5);

    // And put back.
    keys.Write(L"keys.txt", "5150");
    ClickReread(dialog);
    EXPECT_EQ(WindowText(run.Control(IDC_KEY_ID)), L"5150");
    EXPECT_EQ(run.Queries(), 6);
    EXPECT_TRUE(run.OwnedMessageBoxes().empty());
    EXPECT_EQ(run.AnswerReleaseFaults(), "");
}

TEST(KeyvaneDialog, EnterNeverClosesIt)
{
    KeyvaneRun run(WithKeys(L"77"));
    const HWND dialog = run.WaitForShownDialog();
    ASSERT_NE(dialog, nullptr) << "the dialog was not shown";

    const HWND field = run.Control(IDC_KEY_ID);
    const HWND reread = run.Control(IDC_REREAD);
    struct Focus {
        const char* name;
        HWND control;
    };
    for (const Focus& focus : {Focus{"re-read button", reread}, Focus{"identifier field", field}}) {
        PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus.control), TRUE);
        Settle(dialog);
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(dialog) == focus.control; })) << focus.name << " has no focus";
        PostKey(focus.control, VK_RETURN);
        Settle(dialog);
        EXPECT_TRUE(IsWindow(dialog) && IsWindowVisible(dialog)) << "Enter on the " << focus.name << " closed the dialog";
        EXPECT_TRUE(run.Process().Running()) << focus.name;
        EXPECT_TRUE(run.OwnedMessageBoxes().empty()) << focus.name;
        EXPECT_EQ(WindowText(field), L"77") << focus.name;
    }
    // The command Enter raises, sent straight to the dialog.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(run.Control(IDOK)));
    Settle(dialog);
    EXPECT_TRUE(IsWindow(dialog) && run.Process().Running()) << "the OK command closed the dialog";
}

TEST(KeyvaneDialog, TabMovesBetweenTheButtonAndTheFieldOnly)
{
    KeyvaneRun run(WithKeys(L"31"));
    const HWND dialog = run.WaitForShownDialog();
    ASSERT_NE(dialog, nullptr) << "the dialog was not shown";
    const HWND reread = run.Control(IDC_REREAD);
    const HWND field = run.Control(IDC_KEY_ID);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(dialog) == reread; })) << "the re-read button has no focus";
    for (HWND next : {field, reread, field, reread}) {
        PostKey(FocusOf(dialog), VK_TAB);
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(dialog) == next; }))
            << "Tab reached " << wintest::Narrow(ClassName(FocusOf(dialog))) << " " << GetDlgCtrlID(FocusOf(dialog));
    }
}

TEST(KeyvaneDialog, FieldCanBeSelectedButNotChanged)
{
    KeyvaneRun run(WithKeys(L"4242"));
    const HWND dialog = run.WaitForShownDialog();
    ASSERT_NE(dialog, nullptr) << "the dialog was not shown";
    const HWND field = run.Control(IDC_KEY_ID);
    PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
    for (wchar_t typed : {L'9', L'x', L'\b'}) {
        PostMessageW(field, WM_CHAR, typed, 1);
    }
    PostKey(field, VK_DELETE);
    Settle(dialog);
    EXPECT_EQ(WindowText(field), L"4242");

    SendMessageW(field, EM_SETSEL, 0, -1);
    DWORD start = 99, end = 99;
    SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 4u);
}

// A point of the caption's close box, as the window's own hit test finds it; x is -1 when none.
POINT CloseBoxPoint(HWND dialog)
{
    RECT window = {};
    GetWindowRect(dialog, &window);
    for (int y = window.top; y < window.top + 40; ++y) {
        for (int x = window.right - 1; x > window.right - 60; --x) {
            DWORD_PTR hit = HTNOWHERE;
            SendMessageTimeoutW(dialog, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL, 5000, &hit);
            if (hit == HTCLOSE) {
                return {x - 3, y + 3};
            }
        }
    }
    return {-1, -1};
}

struct CloseCase {
    const char* name;
    std::function<void(KeyvaneRun&)> close;
};

KEYVANE_NAMED_ROW(CloseCase)

const CloseCase kCloseCases[] = {
    {"escape_on_the_button", [](KeyvaneRun& run) { PostKey(run.Control(IDC_REREAD), VK_ESCAPE); }},
    {"close_box", [](KeyvaneRun& run) { PostMessageW(run.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"escape_in_the_field",
     [](KeyvaneRun& run) {
         PostMessageW(run.Dialog(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(run.Control(IDC_KEY_ID)), TRUE);
         Settle(run.Dialog());
         PostKey(run.Control(IDC_KEY_ID), VK_ESCAPE);
     }},
    {"alt_f4",
     [](KeyvaneRun& run) {
         const UINT scanCode = MapVirtualKeyW(VK_F4, MAPVK_VK_TO_VSC);
         const LPARAM withAlt = 1 | (scanCode << 16) | (1 << 29);
         PostMessageW(run.Control(IDC_REREAD), WM_SYSKEYDOWN, VK_F4, withAlt);
         PostMessageW(run.Control(IDC_REREAD), WM_SYSKEYUP, VK_F4, withAlt | (3u << 30));
     }},
    {"system_menu_close",
     [](KeyvaneRun& run) {
         // Alt+Space opens the system menu; its Close item's mnemonic is C.
         PostMessageW(run.Dialog(), WM_SYSCOMMAND, SC_KEYMENU, L' ');
         ASSERT_TRUE(WaitUntil([&] {
             const HWND menu = FindWindowW(L"#32768", nullptr);
             return menu != nullptr && IsWindowVisible(menu);
         })) << "the system menu did not open";
         Settle(run.Dialog());
         // The menu's own loop reads the keyboard: the key goes in as typed.
         INPUT strokes[2] = {};
         strokes[0].type = strokes[1].type = INPUT_KEYBOARD;
         strokes[0].ki.wVk = strokes[1].ki.wVk = 'C';
         strokes[1].ki.dwFlags = KEYEVENTF_KEYUP;
         SendInput(2, strokes, sizeof(INPUT));
     }},
    {"click_on_the_close_box",
     [](KeyvaneRun& run) {
         // Bare Xvfb shows no caption to click: the window gets the press and release that a
         // click on its close box brings, and tracks them itself.
         const POINT closeBox = CloseBoxPoint(run.Dialog());
         ASSERT_NE(closeBox.x, -1) << "the caption has no close box";
         SetCursorPos(closeBox.x, closeBox.y);
         POINT inClient = closeBox;
         ScreenToClient(run.Dialog(), &inClient);
         PostMessageW(run.Dialog(), WM_NCLBUTTONDOWN, HTCLOSE, MAKELPARAM(closeBox.x, closeBox.y));
         PostMessageW(run.Dialog(), WM_LBUTTONUP, 0, MAKELPARAM(inClient.x, inClient.y));
     }},
};

class Closing : public testing::TestWithParam<CloseCase> {};

TEST_P(Closing, EndsTheProcessAndUnloadsTheRuntimeOnce)
{
    KeyvaneRun run(WithKeys(L"9"));
    const HWND dialog = run.WaitForShownDialog();
    ASSERT_NE(dialog, nullptr) << "the dialog was not shown";

    GetParam().close(run);
    DWORD exitCode = 1;
    ASSERT_TRUE(run.Process().Wait(kExitTimeout, &exitCode)) << "the process did not end";
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(run.CountLog("load"), 1);
    EXPECT_EQ(run.CountLog("unload"), 1) << "the dialog did not release the runtime";
    EXPECT_EQ(run.CountLog("unload at-exit"), 0);
    EXPECT_EQ(run.AnswerReleaseFaults(), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, Closing, testing::ValuesIn(kCloseCases), RowName());

// Run at several display resolutions by font-height-at-dpi.sh; 96 DPI by default.
TEST(DialogFont, FieldFontHeightFollowsTheDisplayResolution)
{
    const char* expected = std::getenv("KEYVANE_EXPECTED_FONT_HEIGHT");
    Launch launch = WithKeys(L"1");
    launch.settings[L"LTHASP_STANDIN_REPORT_FONT_OF"] = std::to_wstring(IDC_KEY_ID);
    KeyvaneRun run(launch);
    ASSERT_NE(run.WaitForDialog(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return run.Queries() == 1; }));
    EXPECT_EQ(run.CountLog(std::string("field-font-height=") + (expected ? expected : "18")), 1)
        << "log: " << ::testing::PrintToString(run.RuntimeLog());
    // Only the height is the field's own: face, character set, weight and the rest are the dialog's.
    EXPECT_EQ(run.CountLog("field-font as-dialog-font-but-height"), 1) << "log: " << ::testing::PrintToString(run.RuntimeLog());
}

// One run of the dialog, opened and closed, for restart-registration.sh, which reads the trace
// that Wine writes of the program's restart registration (Wine keeps no registration to ask for).
TEST(RestartTrace, TheDialogOpensAndCloses)
{
    KeyvaneRun run(WithKeys(L"1"));
    ASSERT_NE(run.WaitForShownDialog(), nullptr) << "the dialog was not shown";
    ExpectClosesCleanly(run);
}

// Wine answers WM_GETICON from another process with null, so the stand-in reads the icons inside
// the program, at the first identification, which follows setting them.
TEST(KeyvaneDialog, BigAndSmallIconAreTheProgramsIcon)
{
    Launch launch = WithKeys(L"1");
    launch.settings[L"" STANDIN_ICONS_VARIABLE] = std::to_wstring(IDI_KEYVANE);
    KeyvaneRun run(launch);
    ASSERT_NE(run.WaitForShownDialog(), nullptr) << "the dialog was not shown";
    const std::string icon = "exe-icon-" + std::to_string(IDI_KEYVANE);
    EXPECT_EQ(run.CountLog("dialog-icons big=" + icon + " small=" + icon), 1)
        << "log: " << ::testing::PrintToString(run.RuntimeLog());
}

// User plus kernel time of the process so far, in 100 ns units: the sum over its threads, since
// Wine answers GetProcessTimes for another process with times that never move on, while it
// reads each thread's times afresh.
ULONGLONG ProcessorTime(DWORD processId)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "no thread list: error " << GetLastError();
        return 0;
    }
    const auto ticks = [](const FILETIME& time) { return (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime; };
    ULONGLONG total = 0;
    int threads = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != processId) {
            continue;
        }
        const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
        FILETIME creation = {}, exit = {}, kernel = {}, user = {};
        if (thread != nullptr && GetThreadTimes(thread, &creation, &exit, &kernel, &user)) {
            total += ticks(kernel) + ticks(user);
            ++threads;
        }
        if (thread != nullptr) {
            CloseHandle(thread);
        }
    }
    CloseHandle(snapshot);
    EXPECT_GT(threads, 0) << "no thread of the process could be read";
    return total;
}

// A dialog that nobody touches waits for input: a paint handler that leaves its region invalid
// would be called again and again and burn a good part of a core.
TEST(KeyvaneDialog, UsesAlmostNoProcessorTimeWhileIdle)
{
    KeyvaneRun run(WithKeys(L"1"));
    ASSERT_NE(run.WaitForShownDialog(), nullptr) << "the dialog was not shown";
    const ULONGLONG before = ProcessorTime(run.Process().Id());
    const DWORD idleMilliseconds = 3000;
    Sleep(idleMilliseconds);
    const ULONGLONG after = ProcessorTime(run.Process().Id());
    // A thread that ended in between takes its time with it.
    const ULONGLONG usedMilliseconds = (after > before ? after - before : 0) / 10000;
    EXPECT_LT(usedMilliseconds, idleMilliseconds / 10) << "processor time while idle, in ms";
    EXPECT_EQ(run.Queries(), 1);
    EXPECT_TRUE(run.OwnedMessageBoxes().empty());
}

} // namespace
