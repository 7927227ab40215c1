// The framework layer's message maps: a map dispatches exactly its entries, the first matching
// entry wins, and what a class does not handle falls back to its base's map.
#include <gtest/gtest.h>

#include <string>

#include "RowNames.h"
#include "afxdialogex.h"
#include "atlconv.h"

namespace {

std::string g_calls;

class BaseDialog : public CDialogEx {
public:
    BaseDialog() : CDialogEx(1) {}
    BOOL Command(UINT id, int code) { return OnCmdMsg(id, code); }
    BOOL Message(UINT message)
    {
        LRESULT result = 0;
        return OnWndMsg(message, 0, 0, &result);
    }

protected:
    void OnCancel() override { g_calls += "cancel;"; }
    afx_msg void OnBaseButton() { g_calls += "base-button;"; }
    afx_msg void OnSharedButton() { g_calls += "base-shared;"; }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseDialog, CDialogEx)
    ON_BN_CLICKED(10, &BaseDialog::OnBaseButton)
    ON_BN_CLICKED(11, &BaseDialog::OnSharedButton)
END_MESSAGE_MAP()

class DerivedDialog : public BaseDialog {
protected:
    afx_msg void OnSharedButton() { g_calls += "derived-shared;"; }
    afx_msg void OnFirstOk() { g_calls += "first-ok;"; }
    afx_msg void OnSecondOk() { g_calls += "second-ok;"; }
    afx_msg void OnPaint() { g_calls += "paint;"; }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedDialog, BaseDialog)
    ON_BN_CLICKED(IDOK, &DerivedDialog::OnFirstOk)
    ON_BN_CLICKED(11, &DerivedDialog::OnSharedButton)
    ON_WM_PAINT()
    ON_BN_CLICKED(IDOK, &DerivedDialog::OnSecondOk)
END_MESSAGE_MAP()

struct DispatchCase {
    const char* name;
    UINT id;
    int code;
    BOOL handled;
    const char* calls;
};

KEYVANE_NAMED_ROW(DispatchCase)

const DispatchCase kDispatchCases[] = {
    {"first_of_two_entries_wins", IDOK, BN_CLICKED, TRUE, "first-ok;"},
    {"derived_entry_hides_the_base_one", 11, BN_CLICKED, TRUE, "derived-shared;"},
    {"base_entry_serves_the_derived_class", 10, BN_CLICKED, TRUE, "base-button;"},
    {"framework_cancel_entry_calls_the_override", IDCANCEL, BN_CLICKED, TRUE, "cancel;"},
    {"other_notification_is_not_taken", 10, BN_DOUBLECLICKED, FALSE, ""},
    {"unknown_control_is_not_taken", 999, BN_CLICKED, FALSE, ""},
};

class MessageMapDispatch : public testing::TestWithParam<DispatchCase> {};

TEST_P(MessageMapDispatch, CallsExactlyTheMatchingHandler)
{
    DerivedDialog dialog;
    g_calls.clear();
    EXPECT_EQ(dialog.Command(GetParam().id, GetParam().code), GetParam().handled);
    EXPECT_EQ(g_calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Commands, MessageMapDispatch, testing::ValuesIn(kDispatchCases), RowName());

TEST(MessageMap, WindowMessagesGoToTheirEntryOnly)
{
    DerivedDialog derived;
    g_calls.clear();
    EXPECT_TRUE(derived.Message(WM_PAINT));
    EXPECT_EQ(g_calls, "paint;");
    EXPECT_FALSE(derived.Message(WM_SIZE));

    BaseDialog base;
    g_calls.clear();
    EXPECT_FALSE(base.Message(WM_PAINT)) << "a base class has no entry of its derived class";
    EXPECT_TRUE(base.Command(11, BN_CLICKED));
    EXPECT_EQ(g_calls, "base-shared;");
}

TEST(WindowWrapper, AttachRefusesANullWindowAndDetachHandsTheWindowBack)
{
    CWnd wrapper;
    EXPECT_FALSE(wrapper.Attach(nullptr));
    EXPECT_EQ(wrapper.m_hWnd, nullptr);
    const HWND desktop = GetDesktopWindow();
    ASSERT_TRUE(wrapper.Attach(desktop));
    EXPECT_EQ(wrapper.m_hWnd, desktop);
    EXPECT_EQ(wrapper.Detach(), desktop);
    EXPECT_EQ(wrapper.m_hWnd, nullptr);
}

// Without a name of its own the application takes the executable's file name, without its
// folder and its extension.
TEST(Application, IsNamedAfterTheExecutable)
{
    CWinApp application;
    application.SetCurrentHandles(GetModuleHandleW(nullptr));
    ASSERT_NE(application.m_pszAppName, nullptr);
    EXPECT_EQ(std::wstring(application.m_pszAppName), L"framework_tests");
    CWinApp named(L"Named");
    named.SetCurrentHandles(GetModuleHandleW(nullptr));
    EXPECT_EQ(std::wstring(named.m_pszAppName), L"Named");
}

TEST(GdiWrappers, FontAttachFailsWithoutAHandleAndDeletesItsFont)
{
    CFont empty;
    EXPECT_FALSE(empty.Attach(nullptr));
    EXPECT_EQ(empty.GetSafeHandle(), nullptr);

    LOGFONTW logFont = {};
    logFont.lfHeight = 18;
    HFONT handle = nullptr;
    {
        CFont font;
        ASSERT_TRUE(font.CreateFontIndirect(&logFont));
        handle = static_cast<HFONT>(font.GetSafeHandle());
        LOGFONTW read = {};
        EXPECT_EQ(GetObjectW(handle, sizeof read, &read), static_cast<int>(sizeof read));
    }
    LOGFONTW afterwards = {};
    EXPECT_EQ(GetObjectW(handle, sizeof afterwards, &afterwards), 0) << "the font outlived its CFont";
}

} // namespace

TEST(NarrowToWide, ReadsTheAnsiCodePage)
{
    EXPECT_EQ(std::wstring(CA2W("4294967295")), L"4294967295");
    EXPECT_EQ(std::wstring(CA2W("")), L"");
    EXPECT_EQ(std::wstring(CA2W("\xB9\xB7", 936)), L"狗");
    EXPECT_EQ(std::wstring(CA2W("\xB9\xB7")), L"狗") << "the tests run in the GBK code page";
}
