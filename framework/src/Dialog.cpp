#include "afxdialogex.h"

#include <cstring>

namespace {

// The style that a dialog template gives its window, from either template format.
DWORD TemplateStyle(HINSTANCE resources, LPCTSTR name)
{
    HRSRC resource = ::FindResource(resources, name, RT_DIALOG);
    HGLOBAL loaded = resource != nullptr ? ::LoadResource(resources, resource) : nullptr;
    const auto* words = static_cast<const WORD*>(loaded != nullptr ? ::LockResource(loaded) : nullptr);
    if (words == nullptr || ::SizeofResource(resources, resource) < sizeof(DLGTEMPLATE)) {
        return 0;
    }
    // An extended template starts with version 1 and 0xFFFF, then the help id, the extended
    // style and the style; a plain one starts with the style.
    const bool extended = words[0] == 1 && words[1] == 0xFFFF;
    DWORD style = 0;
    std::memcpy(&style, words + (extended ? 6 : 0), sizeof style);
    return style;
}

} // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_pParentWnd(pParentWnd)
{
}

INT_PTR CDialog::DoModal()
{
    HINSTANCE resources = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : nullptr;
    m_bTemplateVisible = (TemplateStyle(resources, m_lpszTemplateName) & WS_VISIBLE) != 0;
    return ::DialogBoxParam(resources, m_lpszTemplateName, owner, &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

// The object travels as the creation parameter and is kept in DWLP_USER from WM_INITDIALOG on.
INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CDialog*>(lParam);
        SetWindowLongPtr(hWnd, DWLP_USER, lParam);
        dialog->m_hWnd = hWnd;
        return dialog->HandleInitDialog();
    }
    auto* dialog = reinterpret_cast<CDialog*>(GetWindowLongPtr(hWnd, DWLP_USER));
    if (dialog == nullptr) {
        return FALSE;
    }
    LRESULT result = 0;
    const BOOL handled = dialog->OnWndMsg(message, wParam, lParam, &result);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtr(hWnd, DWLP_USER, 0);
        dialog->m_hWnd = nullptr;
    }
    if (!handled) {
        return FALSE;
    }
    SetWindowLongPtr(hWnd, DWLP_MSGRESULT, result);
    return TRUE;
}

BOOL CDialog::HandleInitDialog()
{
    RECT before = {};
    ::GetWindowRect(m_hWnd, &before);
    const BOOL result = OnInitDialog();
    RECT after = {};
    ::GetWindowRect(m_hWnd, &after);
    if (!m_bTemplateVisible && !::IsWindowVisible(m_hWnd) && ::EqualRect(&before, &after)) {
        CenterWindow();
    }
    return result;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

void CDialog::EndDialog(int nResult)
{
    ::EndDialog(m_hWnd, nResult);
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE)) {
        EndDialog(IDOK);
    }
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd == nullptr) {
        rControl.Attach(::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC));
    }
}

BEGIN_MESSAGE_MAP(CDialogEx, CDialog)
END_MESSAGE_MAP()

CDialogEx::CDialogEx(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent)
{
}
