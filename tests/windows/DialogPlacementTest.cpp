// Where the framework layer's modal dialog opens: centred after WM_INITDIALOG on its shown owner,
// else on its monitor's work area; left alone when its template shows it or when its own
// initialisation moved it. Also what DoModal returns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "RowNames.h"
#include "afxdialogex.h"

namespace {

const UINT kHiddenTemplate = 201;
const UINT kVisibleTemplate = 202;
const UINT kTallerThanTheScreenTemplate = 203;
const UINT kMissingTemplate = 299;
const UINT kMeasureCommand = 100;
const int kEndedByTheTest = 7;
const POINT kMovedTo = {37, 41};

RECT WorkAreaOf(HWND window)
{
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

// Records where the window was at WM_INITDIALOG and where it is once the modal loop runs.
class PlacedDialog : public CDialogEx {
public:
    PlacedDialog(UINT templateId, CWnd* owner, bool moveItself)
        : CDialogEx(templateId, owner), moveItself_(moveItself)
    {
    }

    RECT atInit = {};
    RECT running = {};

protected:
    BOOL OnInitDialog() override
    {
        CDialogEx::OnInitDialog();
        GetWindowRect(m_hWnd, &atInit);
        if (moveItself_) {
            SetWindowPos(m_hWnd, nullptr, kMovedTo.x, kMovedTo.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
        PostMessageW(m_hWnd, WM_COMMAND, kMeasureCommand, 0);
        return TRUE;
    }
    afx_msg void OnMeasure()
    {
        GetWindowRect(m_hWnd, &running);
        EndDialog(kEndedByTheTest);
    }

    DECLARE_MESSAGE_MAP()

private:
    bool moveItself_;
};

BEGIN_MESSAGE_MAP(PlacedDialog, CDialogEx)
    ON_COMMAND(kMeasureCommand, &PlacedDialog::OnMeasure)
END_MESSAGE_MAP()

enum class Owner { None, Shown, Hidden, ShownAboveTheWorkArea };
enum class Expected { CentredOnTheWorkArea, CentredOnTheOwner, WhereInitLeftIt, AtTheWorkAreasTop };

struct PlacementCase {
    const char* name;
    UINT templateId;
    Owner owner;
    bool moveItself;
    Expected expected;
};

KEYVANE_NAMED_ROW(PlacementCase)

const PlacementCase kPlacementCases[] = {
    {"no_owner_centres_on_the_work_area", kHiddenTemplate, Owner::None, false, Expected::CentredOnTheWorkArea},
    {"shown_owner_centres_on_the_owner", kHiddenTemplate, Owner::Shown, false, Expected::CentredOnTheOwner},
    {"hidden_owner_centres_on_the_work_area", kHiddenTemplate, Owner::Hidden, false, Expected::CentredOnTheWorkArea},
    {"visible_template_is_not_moved", kVisibleTemplate, Owner::None, false, Expected::WhereInitLeftIt},
    {"dialog_moved_by_its_init_stays", kHiddenTemplate, Owner::None, true, Expected::WhereInitLeftIt},
    // Centred, its caption would lie above the work area, out of reach.
    {"owner_above_the_work_area_leaves_the_caption_inside", kHiddenTemplate, Owner::ShownAboveTheWorkArea, false,
     Expected::AtTheWorkAreasTop},
    {"taller_than_the_work_area_keeps_its_top_inside", kTallerThanTheScreenTemplate, Owner::None, false,
     Expected::AtTheWorkAreasTop},
};

class DialogPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(DialogPlacement, AfterInitialisation)
{
    const PlacementCase& row = GetParam();
    // An owner away from the work area's centre, so that the two rules give different places.
    HWND ownerWindow = nullptr;
    CWnd owner;
    if (row.owner != Owner::None) {
        const int ownerTop = row.owner == Owner::ShownAboveTheWorkArea ? WorkAreaOf(GetDesktopWindow()).top - 1500 : 30;
        ownerWindow = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_BORDER, 20, ownerTop, 500, 400, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(ownerWindow, nullptr);
        if (row.owner == Owner::Shown || row.owner == Owner::ShownAboveTheWorkArea) {
            ShowWindow(ownerWindow, SW_SHOWNOACTIVATE);
        }
        owner.Attach(ownerWindow);
    }

    PlacedDialog dialog(row.templateId, row.owner != Owner::None ? &owner : nullptr, row.moveItself);
    ASSERT_EQ(dialog.DoModal(), kEndedByTheTest);
    const RECT& at = dialog.running;
    const std::string where = "at (" + std::to_string(at.left) + ", " + std::to_string(at.top) + ") - (" +
                              std::to_string(at.right) + ", " + std::to_string(at.bottom) + ")";

    switch (row.expected) {
    case Expected::CentredOnTheWorkArea: {
        const RECT area = WorkAreaOf(ownerWindow != nullptr ? ownerWindow : GetDesktopWindow());
        EXPECT_LE(std::abs((at.left + at.right) - (area.left + area.right)), 2) << where;
        EXPECT_LE(std::abs((at.top + at.bottom) - (area.top + area.bottom)), 2) << where;
        break;
    }
    case Expected::CentredOnTheOwner:
        EXPECT_LE(std::abs((at.left + at.right) - (20 + 520)), 2) << where;
        EXPECT_LE(std::abs((at.top + at.bottom) - (30 + 430)), 2) << where;
        break;
    case Expected::WhereInitLeftIt:
        if (row.moveItself) {
            EXPECT_EQ(at.left, kMovedTo.x) << where;
            EXPECT_EQ(at.top, kMovedTo.y) << where;
        } else {
            EXPECT_EQ(at.left, dialog.atInit.left) << where;
            EXPECT_EQ(at.top, dialog.atInit.top) << where;
        }
        break;
    case Expected::AtTheWorkAreasTop:
        EXPECT_EQ(at.top, WorkAreaOf(GetDesktopWindow()).top) << where;
        break;
    }
    owner.Detach();
    if (ownerWindow != nullptr) {
        DestroyWindow(ownerWindow);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DialogPlacement, testing::ValuesIn(kPlacementCases), RowName());

TEST(DialogModalLoop, ReturnsMinusOneWhenTheWindowCannotBeCreated)
{
    CDialogEx dialog(kMissingTemplate);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}

} // namespace
