#include "app/KeyvaneDlg.h"

#include "app/KeyIdDigits.h"
#include "keyid/KeyIdentification.h"
#include "runtime/KeyRuntime.h"

namespace {

const wchar_t kWindowTitle[] = L"岚拓软件";
// Cell height of the identifier's font, in pixels at 96 DPI.
const double kKeyIdFontHeightAt96Dpi = 18.0;

// The screen's vertical DPI, through the main window's device context when there is one.
int MeasureVerticalDpi()
{
    HWND hWndMain = nullptr;
    if (CWinThread* pThread = AfxGetThread()) {
        if (CWnd* pMainWnd = pThread->GetMainWnd()) {
            hWndMain = pMainWnd->GetSafeHwnd();
        }
    }
    HDC hDC = ::GetDC(hWndMain);
    const int dpi = ::GetDeviceCaps(hDC, LOGPIXELSY);
    ::ReleaseDC(hWndMain, hDC);
    return dpi;
}

// A screen reader names an edit control by the static text just before it in the window order;
// the template puts the label last, so the label is moved there (the template stays as it is).
// The field then begins an arrow-key group of its own, so that the label, now between the
// re-read button and the field, is never reached by the arrow keys.
void NameFieldByItsLabel(HWND hField)
{
    HWND hLabel = nullptr;
    for (HWND hChild = ::GetWindow(hField, GW_HWNDFIRST); hChild != nullptr && hLabel == nullptr;
         hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        wchar_t className[16] = {};
        ::GetClassNameW(hChild, className, 16);
        if (::lstrcmpiW(className, L"Static") == 0) {
            hLabel = hChild;
        }
    }
    if (hLabel == nullptr) {
        return;
    }
    HWND hBeforeField = ::GetWindow(hField, GW_HWNDPREV);
    // The dialog is not shown yet and is painted whole when it is: a redraw now would only cost
    // the start-up a repaint (about 3 per cent of it under Wine).
    ::SetWindowPos(hLabel, hBeforeField != nullptr ? hBeforeField : HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOREDRAW);
    ::SetWindowLongPtrW(hField, GWL_STYLE, ::GetWindowLongPtrW(hField, GWL_STYLE) | WS_GROUP);
}

} // namespace

BEGIN_MESSAGE_MAP(KeyvaneDlg, CDialogEx)
    ON_BN_CLICKED(IDOK, &KeyvaneDlg::OnBnClickedOk)
    ON_BN_CLICKED(IDCANCEL, &KeyvaneDlg::OnBnClickedCancel)
    ON_WM_PAINT()
    ON_BN_CLICKED(IDC_REREAD, &KeyvaneDlg::OnBnClickedReread)
END_MESSAGE_MAP()

KeyvaneDlg::KeyvaneDlg() : CDialogEx(IDD_KEYVANE_DIALOG, nullptr), m_dDpiScale(1.0)
{
    // Without the library the dialog still opens; each identification then shows the message.
    LoadKeyRuntime();
    // In single precision, as the scale has always been computed: 112 DPI gives 20, not 21.
    m_dDpiScale = static_cast<double>(static_cast<float>(MeasureVerticalDpi()) / 96.0f);
}

KeyvaneDlg::~KeyvaneDlg()
{
    UnloadKeyRuntime();
}

void KeyvaneDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_KEY_ID, m_editKeyId);
}

BOOL KeyvaneDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    NameFieldByItsLabel(m_editKeyId.GetSafeHwnd());

    HICON hIcon = ::LoadIconW(AfxFindResourceHandle(MAKEINTRESOURCE(IDI_KEYVANE), RT_GROUP_ICON),
                              MAKEINTRESOURCEW(IDI_KEYVANE));
    SetIcon(hIcon, TRUE);
    SetIcon(hIcon, FALSE);

    SetWindowTextW(kWindowTitle);

    LOGFONTW logFont = {};
    const auto hDialogFont = reinterpret_cast<HFONT>(m_editKeyId.SendMessageW(WM_GETFONT));
    ::GetObjectW(hDialogFont, sizeof logFont, &logFont);
    logFont.lfHeight = static_cast<int>(m_dDpiScale * kKeyIdFontHeightAt96Dpi);
    if (m_fontKeyId.CreateFontIndirect(&logFont)) {
        m_editKeyId.SetFont(&m_fontKeyId, TRUE);
    }

    RefreshKeyInfo();
    return TRUE;
}

void KeyvaneDlg::OnBnClickedOk()
{
    // Enter must not close the dialog.
}

void KeyvaneDlg::OnBnClickedCancel()
{
    CDialogEx::OnCancel();
}

void KeyvaneDlg::OnPaint()
{
    CPaintDC dc(this);
}

void KeyvaneDlg::OnBnClickedReread()
{
    RefreshKeyInfo();
}

void KeyvaneDlg::RefreshKeyInfo()
{
    // The dialog as the identification sees it: its field and its message box.
    class DialogKeyIdView final : public KeyIdView {
    public:
        explicit DialogKeyIdView(KeyvaneDlg& dialog) : dialog_(dialog) {}
        void SetKeyIdText(const std::wstring& text) override { dialog_.m_editKeyId.SetWindowTextW(text.c_str()); }
        void ShowOwnedMessage(const char* text, const char* caption, unsigned type) override
        {
            ::MessageBoxA(dialog_.m_hWnd, text, caption, type);
        }

    private:
        KeyvaneDlg& dialog_;
    };

    DialogKeyIdView view(*this);
    RefreshKeyInfoOn(view, &WidenKeyIdDigits);
}
