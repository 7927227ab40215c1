#include "app/KeyvaneApp.h"

#include <new>

#include "afxcontrolbars.h"
#include "app/KeyvaneDlg.h"

BEGIN_MESSAGE_MAP(CKeyvaneApp, CWinApp)
END_MESSAGE_MAP()

CKeyvaneApp::CKeyvaneApp() : CWinApp(nullptr)
{
    m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART;
}

CKeyvaneApp theApp;

BOOL CKeyvaneApp::InitInstance()
{
    INITCOMMONCONTROLSEX commonControls = {};
    commonControls.dwSize = sizeof commonControls;
    commonControls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&commonControls);

    CWinApp::InitInstance();
    AfxEnableControlContainer();

    CShellManager* pShellManager = new (std::nothrow) CShellManager;

    SetRegistryKey(L"应用程序向导生成的本地应用程序");

    KeyvaneDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();

    // Gone before the dialog object, whose destruction releases the key runtime.
    delete pShellManager;

    // The dialog has closed: end the process rather than start the application's message loop.
    return FALSE;
}
