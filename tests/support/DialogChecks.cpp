#include "DialogChecks.h"

#include <gtest/gtest.h>

#include "res/resource.h"

namespace e2e {

void ExpectInsertOneKeyMessageAt(const char* file, int line, KeyvaneRun& run, HWND box)
{
    const testing::ScopedTrace caller(file, line, "called from here");
    ASSERT_NE(box, nullptr) << "no information message";
    EXPECT_EQ(GetWindow(box, GW_OWNER), run.Dialog());
    EXPECT_EQ(WindowText(box), L"");
    EXPECT_EQ(WindowText(GetDlgItem(box, 0xFFFF)), InsertOneKeyText());
    EXPECT_NE(GetDlgItem(box, 0x440), nullptr) << "no icon";
    EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
    EXPECT_TRUE(GetDlgItem(box, IDCANCEL) == nullptr || !IsWindowVisible(GetDlgItem(box, IDCANCEL)));
    EXPECT_EQ(run.OwnedMessageBoxes().size(), 1u) << "the message was shown more than once";
}

void DismissMessageAt(const char* file, int line, KeyvaneRun& run, HWND box)
{
    const testing::ScopedTrace caller(file, line, "called from here");
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    EXPECT_TRUE(WaitUntil([&] { return run.OwnedMessageBoxes().empty(); })) << "the message did not go away";
}

void ExpectClosesCleanlyAt(const char* file, int line, KeyvaneRun& run)
{
    const testing::ScopedTrace caller(file, line, "called from here");
    PostMessageW(run.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(run.Process().Wait(15000, &exitCode)) << "the process hangs";
    EXPECT_EQ(exitCode, 0u) << "the process did not end cleanly";
}

void ExpectNumberOrMessageThenCloseAt(const char* file, int line, KeyvaneRun& run, const wchar_t* number)
{
    const testing::ScopedTrace caller(file, line, "called from here");
    ASSERT_NE(run.WaitForDialog(), nullptr) << "no dialog; the program ended: " << !run.Process().Running();
    if (number == nullptr) {
        const HWND box = run.WaitForMessageBox(20000);
        ExpectInsertOneKeyMessage(run, box);
        DismissMessage(run, box);
    }
    ASSERT_NE(run.WaitForShownDialog(), nullptr) << "the dialog did not open";
    EXPECT_EQ(WindowText(run.Control(IDC_KEY_ID)), number != nullptr ? number : L"");
    EXPECT_TRUE(run.OwnedMessageBoxes().empty());
    ExpectClosesCleanly(run);
}

} // namespace e2e
