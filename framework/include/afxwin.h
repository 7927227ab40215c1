#pragma once
// A small application framework in the shape of MFC: the classes, macros and functions that a
// modal-dialog application uses, over plain Win32. Built with UNICODE: TCHAR is wchar_t.
#include <windows.h>

#include <commctrl.h>
#include <string>

class CCmdTarget;
class CWnd;
class CDataExchange;
class CWinThread;
class CWinApp;

// ---- Message maps -------------------------------------------------------------------------

// Every handler of this framework's maps takes nothing and returns nothing.
typedef void (CCmdTarget::*AFX_PMSG)();

enum AfxSig : UINT_PTR {
    AfxSig_end = 0,
    AfxSig_vv = 1,
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    UINT_PTR nSig;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The first entry that handles the message, searching the class's map and then its bases'.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id);

#define afx_msg

#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    virtual const AFX_MSGMAP* GetMessageMap() const;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                  \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }         \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                            \
    {                                                                                          \
        using ThisClass [[maybe_unused]] = theClass;                                           \
        using TheBaseClass = baseClass;                                                        \
        static const AFX_MSGMAP_ENTRY messageEntries[] = {

#define END_MESSAGE_MAP()                                                                      \
            {0, 0, 0, 0, AfxSig_end, nullptr}};                                                \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]}; \
        return &messageMap;                                                                    \
    }

#define ON_COMMAND(id, memberFxn) {WM_COMMAND, 0, (WORD)(id), (WORD)(id), AfxSig_vv, static_cast<AFX_PMSG>(memberFxn)},
#define ON_CONTROL(notifyCode, id, memberFxn) \
    {WM_COMMAND, (WORD)(notifyCode), (WORD)(id), (WORD)(id), AfxSig_vv, static_cast<AFX_PMSG>(memberFxn)},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_WM_PAINT() \
    {WM_PAINT, 0, 0, 0, AfxSig_vv, static_cast<AFX_PMSG>(static_cast<void (CWnd::*)()>(&ThisClass::OnPaint))},

// ---- Objects and command targets ------------------------------------------------------------

class CObject {
public:
    virtual ~CObject() = default;

protected:
    CObject() = default;

private:
    // Framework objects own windows and handles: they are never copied.
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

class CCmdTarget : public CObject {
public:
    // Calls the handler of a WM_COMMAND notification; FALSE when no map entry takes it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    BOOL DispatchEntry(const AFX_MSGMAP_ENTRY* entry);
};

// ---- Windows --------------------------------------------------------------------------------

class CWnd : public CCmdTarget {
public:
    HWND m_hWnd = nullptr;

    CWnd() = default;
    ~CWnd() override;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    BOOL Attach(HWND hWndNew);
    HWND Detach();

    void SetWindowText(LPCTSTR lpszString);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    void SetFont(class CFont* pFont, BOOL bRedraw = TRUE);
    // Centres the window on pAlternateOwner, else on its owner when that is shown, else on the
    // work area of its monitor; a child window centres in its parent. Kept inside the work area.
    void CenterWindow(CWnd* pAlternateOwner = nullptr);

    // Routes one window message through the message map; TRUE when a handler took it.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

protected:
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};

class CEdit : public CWnd {
public:
    CEdit() = default;
};

// ---- GDI ------------------------------------------------------------------------------------

class CGdiObject : public CObject {
public:
    HGDIOBJ m_hObject = nullptr;

    ~CGdiObject() override;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // Fails, and keeps nothing, when there is no handle.
    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    BOOL DeleteObject();
};

class CFont : public CGdiObject {
public:
    CFont() = default;
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
};

class CPaintDC : public CObject {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;

    HDC m_hDC = nullptr;
    PAINTSTRUCT m_ps = {};

private:
    HWND m_hWnd = nullptr;
};

// ---- Dialogs --------------------------------------------------------------------------------

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Binds the dialog's control nIDC to rControl, once.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    void EndDialog(int nResult);

protected:
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);

    UINT m_nIDHelp;
    LPCTSTR m_lpszTemplateName;
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Runs OnInitDialog, then centres a dialog that its template does not show and that
    // OnInitDialog neither showed nor moved.
    BOOL HandleInitDialog();

    bool m_bTemplateVisible = false;
};

// ---- Threads and the application ------------------------------------------------------------

class CWinThread : public CCmdTarget {
public:
    CWinThread() = default;

    CWnd* m_pMainWnd = nullptr;

    virtual CWnd* GetMainWnd() { return m_pMainWnd; }
    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();
};

#define AFX_RESTART_MANAGER_SUPPORT_RESTART 0x01
#define AFX_RESTART_MANAGER_SUPPORT_RECOVERY 0x02
#define AFX_RESTART_MANAGER_AUTOSAVE_AT_RESTART 0x04
#define AFX_RESTART_MANAGER_AUTOSAVE_AT_INTERVAL 0x08
#define AFX_RESTART_MANAGER_REOPEN_PREVIOUS_FILES 0x10
#define AFX_RESTART_MANAGER_RESTORE_AUTOSAVED_FILES 0x20

class CWinApp : public CWinThread {
public:
    // A null name lets the framework take the executable's file name.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    HINSTANCE m_hInstance = nullptr;
    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    LPCTSTR m_pszProfileName = nullptr;
    DWORD m_dwRestartManagerSupportFlags = 0;

    // Registers with the restart manager when the flags ask for it.
    BOOL InitInstance() override;
    // Names the per-user key HKCU\Software\<key>\<application> for profile settings.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);

    // Called once by the process entry before InitInstance.
    void SetCurrentHandles(HINSTANCE hInstance);

protected:
    DECLARE_MESSAGE_MAP()

private:
    std::wstring appName_;
    std::wstring registryKey_;
    std::wstring profileName_;
};

CWinThread* AfxGetThread();
CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// The module that holds the named resource: the application's own.
HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);

class COccManager;
// This framework hosts no ActiveX controls; the call only states that the application may.
void AfxEnableControlContainer(COccManager* pOccManager = nullptr);

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
