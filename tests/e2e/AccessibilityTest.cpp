// What a screen reader hears, read as one does: through the platform's accessibility interface
// from another process. And the keyboard, which the window order that names the field must not
// change.
#include <gtest/gtest.h>

#include <oleacc.h>

#include "DialogDriver.h"
#include "RowNames.h"
#include "res/resource.h"

using namespace e2e;

namespace {

const wchar_t kLabelText[] = L"岚拓加密狗ID号（编号）";
const wchar_t kRereadText[] = L"重新读取加密狗ID号";

struct Accessible {
    std::wstring name;
    long role = 0;
    std::wstring value;
    HRESULT result = E_FAIL;
};

std::wstring TakeString(BSTR text)
{
    std::wstring taken = text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return taken;
}

// The system's proxy for the control's client area, as a screen reader gets it.
Accessible ReadAccessible(HWND control)
{
    Accessible read;
    IAccessible* accessible = nullptr;
    read.result = AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                             reinterpret_cast<void**>(&accessible));
    if (FAILED(read.result) || accessible == nullptr) {
        return read;
    }
    VARIANT self = {};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    accessible->get_accName(self, &name);
    read.name = TakeString(name);
    VARIANT role = {};
    if (SUCCEEDED(accessible->get_accRole(self, &role)) && role.vt == VT_I4) {
        read.role = role.lVal;
    }
    BSTR value = nullptr;
    accessible->get_accValue(self, &value);
    read.value = TakeString(value);
    accessible->Release();
    return read;
}

class ComApartment {
public:
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
};

TEST(DialogAccessibility, TheFieldIsNamedByItsLabel)
{
    ComApartment com;
    KeyvaneRun run(WithKeys(L"27182818"));
    const HWND dialog = run.WaitForShownDialog();
    ASSERT_NE(dialog, nullptr) << "the dialog was not shown";
    ASSERT_TRUE(WaitUntil([&] { return WindowText(run.Control(IDC_KEY_ID)) == L"27182818"; }));

    const Accessible field = ReadAccessible(run.Control(IDC_KEY_ID));
    ASSERT_EQ(field.result, S_OK);
    EXPECT_EQ(field.name, kLabelText) << wintest::Narrow(field.name, CP_UTF8);
    EXPECT_EQ(field.role, ROLE_SYSTEM_TEXT);
    EXPECT_EQ(field.value, L"27182818");

    const Accessible reread = ReadAccessible(run.Control(IDC_REREAD));
    ASSERT_EQ(reread.result, S_OK);
    EXPECT_EQ(reread.name, kRereadText) << wintest::Narrow(reread.name, CP_UTF8);
    // Its role is not checked: Wine's proxy gives buttons the client role, Windows the push button's.
}

// The label sits directly before the field in the window order; the rest keeps the template's.
TEST(DialogAccessibility, TheLabelComesDirectlyBeforeTheField)
{
    KeyvaneRun run(WithKeys(L"5"));
    const HWND dialog = run.WaitForShownDialog();
    ASSERT_NE(dialog, nullptr) << "the dialog was not shown";
    std::vector<std::wstring> order;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        order.push_back(ClassName(child) + L" " + std::to_wstring(static_cast<unsigned short>(GetDlgCtrlID(child))) + L" " +
                        WindowText(child));
    }
    const std::vector<std::wstring> expected = {
        L"Button 1 确定", L"Button 2 取消", L"Button " + std::to_wstring(IDC_REREAD) + L" " + kRereadText,
        std::wstring(L"Static 65535 ") + kLabelText, L"Edit " + std::to_wstring(IDC_KEY_ID) + L" 5"};
    EXPECT_EQ(order, expected);
}

// Arrow keys move as they did with the template's order.
struct ArrowCase {
    const char* name;
    int from;
    UINT key;
    int to;
};

KEYVANE_NAMED_ROW(ArrowCase)

// With the template's order Down and Right on the button reached the field, Up and Left the
// label (a static, which cannot act); now all four reach the field, and the label none.
const ArrowCase kArrowCases[] = {
    {"down_on_the_button", IDC_REREAD, VK_DOWN, IDC_KEY_ID},
    {"right_on_the_button", IDC_REREAD, VK_RIGHT, IDC_KEY_ID},
    {"up_on_the_button", IDC_REREAD, VK_UP, IDC_KEY_ID},
    {"left_on_the_button", IDC_REREAD, VK_LEFT, IDC_KEY_ID},
    {"down_in_the_field", IDC_KEY_ID, VK_DOWN, IDC_KEY_ID},
    {"up_in_the_field", IDC_KEY_ID, VK_UP, IDC_KEY_ID},
    {"right_in_the_field", IDC_KEY_ID, VK_RIGHT, IDC_KEY_ID},
    {"left_in_the_field", IDC_KEY_ID, VK_LEFT, IDC_KEY_ID},
};

class DialogArrowKeys : public testing::TestWithParam<ArrowCase> {};

TEST_P(DialogArrowKeys, MoveTheFocusAsBefore)
{
    const ArrowCase& c = GetParam();
    KeyvaneRun run(WithKeys(L"31"));
    const HWND dialog = run.WaitForShownDialog();
    ASSERT_NE(dialog, nullptr) << "the dialog was not shown";
    PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(run.Control(c.from)), TRUE);
    Settle(dialog);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(dialog) == run.Control(c.from); }));
    PostKey(run.Control(c.from), c.key);
    Settle(dialog);
    Sleep(200);
    Settle(dialog);
    const HWND focus = FocusOf(dialog);
    EXPECT_EQ(static_cast<unsigned short>(GetDlgCtrlID(focus)), c.to) << wintest::Narrow(ClassName(focus));
    EXPECT_TRUE(run.Process().Running());
}

INSTANTIATE_TEST_SUITE_P(Keys, DialogArrowKeys, testing::ValuesIn(kArrowCases), RowName());

} // namespace
