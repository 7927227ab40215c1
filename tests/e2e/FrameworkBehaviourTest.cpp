// What the dialog does because of the framework layer under it, as a user meets it: where it
// opens, the keys that do nothing, input while the message is up, other ANSI code pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "DialogChecks.h"
#include "res/resource.h"

using namespace e2e;

namespace {

RECT WindowRect(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

std::string Describe(const RECT& rect)
{
    return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ") - (" + std::to_string(rect.right) +
           ", " + std::to_string(rect.bottom) + ")";
}

// A left click at the control's centre, through the input queue as the mouse gives it.
void ClickWithTheMouse(HWND control)
{
    const RECT rect = WindowRect(control);
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, clicks, sizeof(INPUT));
}

// Top-level windows of the process that are shown.
std::vector<HWND> ShownWindowsOf(DWORD processId)
{
    struct Search {
        DWORD processId;
        std::vector<HWND> found;
    } search = {processId, {}};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* search = reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == search->processId && IsWindowVisible(window)) {
                search->found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Also run at 144 DPI by centring-at-dpi.sh.
TEST(FrameworkBehaviour, DialogOpensCentredOnTheWorkAreaOfItsMonitor)
{
    KeyvaneRun run(WithKeys(L"12"));
    const HWND dialog = run.WaitForShownDialog();
    ASSERT_NE(dialog, nullptr) << "the dialog was not shown";

    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& area = monitor.rcWork;
    const RECT window = WindowRect(dialog);
    const std::string where = "dialog " + Describe(window) + ", work area " + Describe(area);
    // The window's size is odd or even: its centre lies within a pixel of the area's.
    EXPECT_LE(std::abs((window.left + window.right) - (area.left + area.right)), 2) << where;
    EXPECT_LE(std::abs((window.top + window.bottom) - (area.top + area.bottom)), 2) << where;
    if (const char* dpi = std::getenv("KEYVANE_EXPECTED_DPI")) {
        HDC screen = GetDC(nullptr);
        EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), std::atoi(dpi)) << "the display is not at the resolution asked for";
        ReleaseDC(nullptr, screen);
    }
    ExpectClosesCleanly(run);
}

TEST(FrameworkBehaviour, F1DoesNothing)
{
    KeyvaneRun run(WithKeys(L"34"));
    const HWND dialog = run.WaitForShownDialog();
    ASSERT_NE(dialog, nullptr) << "the dialog was not shown";
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(dialog) == run.Control(IDC_REREAD); }));

    for (HWND focus : {run.Control(IDC_REREAD), run.Control(IDC_KEY_ID)}) {
        PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus), TRUE);
        Settle(dialog);
        // Typed, so that the system's keyboard handling turns it into a help request.
        INPUT strokes[2] = {};
        strokes[0].type = strokes[1].type = INPUT_KEYBOARD;
        strokes[0].ki.wVk = strokes[1].ki.wVk = VK_F1;
        strokes[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, strokes, sizeof(INPUT));
        Settle(dialog);
        EXPECT_TRUE(run.Process().Running()) << "F1 ended the program";
        EXPECT_EQ(ShownWindowsOf(run.Process().Id()), std::vector<HWND>{dialog}) << "F1 opened a window";
        EXPECT_EQ(run.Queries(), 1) << "F1 read the key";
        EXPECT_EQ(WindowText(run.Control(IDC_KEY_ID)), L"34");
    }
    ExpectClosesCleanly(run);
}

TEST(FrameworkBehaviour, ClickOnTheButtonWhileTheMessageIsUpDoesNothing)
{
    KeyvaneRun run(WithKeys(L""));
    ASSERT_NE(run.WaitForDialog(), nullptr) << "no dialog";
    const HWND box = run.WaitForMessageBox();
    ASSERT_NE(box, nullptr) << "no information message";
    Settle(box);
    EXPECT_FALSE(IsWindowEnabled(run.Dialog())) << "the message does not hold the dialog";

    ClickWithTheMouse(run.Control(IDC_REREAD));
    Settle(box);
    EXPECT_EQ(run.Queries(), 1) << "the click went through to the button";
    EXPECT_EQ(run.OwnedMessageBoxes().size(), 1u) << "a second message opened";
    DismissMessage(run, box);
    ASSERT_NE(run.WaitForShownDialog(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(run.Dialog()));

    // The same click, with the message gone, reads the key again: the click itself works.
    ClickWithTheMouse(run.Control(IDC_REREAD));
    const HWND again = run.WaitForMessageBox();
    EXPECT_EQ(run.Queries(), 2);
    ExpectInsertOneKeyMessage(run, again);
    DismissMessage(run, again);
    ExpectClosesCleanly(run);
}

// Enter presses the focused push button when it holds the default, otherwise it raises the
// ignored OK command; it never closes the dialog. Windows' dialog manager gives the default to
// the re-read button with the initial focus; Wine's gives it only once Tab brings the focus back.
TEST(FrameworkBehaviour, EnterPressesTheButtonThatHoldsTheDefault)
{
    KeyvaneRun run(WithKeys(L"56"));
    const HWND dialog = run.WaitForShownDialog();
    ASSERT_NE(dialog, nullptr) << "the dialog was not shown";
    const HWND reread = run.Control(IDC_REREAD);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(dialog) == reread; })) << "the re-read button has no focus";

    int expectedQueries = 1;
    const char* const steps[] = {"initial focus", "after Tab, Tab", "after Tab, Tab again"};
    for (const char* when : steps) {
        if (when != steps[0]) {
            for (int tab = 0; tab < 2; ++tab) {
                PostKey(FocusOf(dialog), VK_TAB);
                Settle(dialog);
            }
            ASSERT_TRUE(WaitUntil([&] { return FocusOf(dialog) == reread; })) << when;
        }
        // The dialog manager shows which button Enter presses by the default-button style.
        const bool rereadIsDefault = (GetWindowLongW(reread, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
        std::cout << when << ": the re-read button " << (rereadIsDefault ? "holds" : "does not hold") << " the default\n";

        PostKey(reread, VK_RETURN);
        Settle(dialog);
        expectedQueries += rereadIsDefault ? 1 : 0;
        EXPECT_EQ(run.Queries(), expectedQueries) << when << ": Enter did not press the button that holds the default";
        EXPECT_TRUE(IsWindowVisible(dialog)) << when;
        EXPECT_EQ(WindowText(run.Control(IDC_KEY_ID)), L"56") << when;
    }
    ExpectClosesCleanly(run);
}

// Keyvane's message text is GBK bytes; under another ANSI code page the message box reads the
// same bytes in that code page, and nothing else changes.
// The ANSI code page is the whole Wine session's: code-pages.sh runs this program under each
// locale, and these tests read the page they run in.
class AnsiCodePage : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char* expected = std::getenv("KEYVANE_EXPECTED_CODE_PAGE")) {
            ASSERT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected))) << "the locale did not give the code page";
        }
    }
};

TEST_F(AnsiCodePage, ShowsTheNumber)
{
    KeyvaneRun run(WithKeys(L"27182818"));
    const HWND dialog = run.WaitForShownDialog();
    ASSERT_NE(dialog, nullptr) << "the dialog was not shown";
    EXPECT_EQ(WindowText(run.Control(IDC_KEY_ID)), L"27182818");
    EXPECT_EQ(WindowText(dialog), L"岚拓软件");
    EXPECT_TRUE(run.OwnedMessageBoxes().empty());
    ExpectClosesCleanly(run);
}

TEST_F(AnsiCodePage, ShowsTheMessageOnceWithItsBytesReadInThatPage)
{
    KeyvaneRun run(WithKeys(L""));
    ASSERT_NE(run.WaitForDialog(), nullptr) << "no dialog";
    const HWND box = run.WaitForMessageBox();
    ASSERT_NE(box, nullptr) << "no information message";
    const std::wstring shown = wintest::Widen(wintest::Narrow(InsertOneKeyText(), 936), GetACP());
    EXPECT_EQ(WindowText(GetDlgItem(box, 0xFFFF)), shown);
    EXPECT_EQ(WindowText(box), L"");
    EXPECT_EQ(run.OwnedMessageBoxes().size(), 1u);
    DismissMessage(run, box);
    ASSERT_NE(run.WaitForShownDialog(), nullptr) << "the dialog did not open";
    EXPECT_TRUE(run.OwnedMessageBoxes().empty()) << "a second message followed";
    EXPECT_TRUE(run.Process().Running());
    ExpectClosesCleanly(run);
}

} // namespace
