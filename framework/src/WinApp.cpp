#include "afxwin.h"

namespace {
// The one application object, which is also the process's one thread object.
CWinApp* g_application = nullptr;
} // namespace

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

BOOL CWinThread::InitInstance()
{
    return FALSE;
}

int CWinThread::Run()
{
    MSG message;
    while (::GetMessage(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessage(&message);
    }
    return ExitInstance();
}

int CWinThread::ExitInstance()
{
    return 0;
}

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    if (lpszAppName != nullptr) {
        appName_ = lpszAppName;
        m_pszAppName = appName_.c_str();
    }
    g_application = this;
}

CWinApp::~CWinApp()
{
    if (g_application == this) {
        g_application = nullptr;
    }
}

void CWinApp::SetCurrentHandles(HINSTANCE hInstance)
{
    m_hInstance = hInstance;
    if (m_pszAppName == nullptr) {
        wchar_t path[MAX_PATH] = {};
        ::GetModuleFileName(hInstance, path, MAX_PATH);
        std::wstring name(path);
        name = name.substr(name.find_last_of(L"\\/") + 1);
        appName_ = name.substr(0, name.rfind(L'.'));
        m_pszAppName = appName_.c_str();
    }
}

BOOL CWinApp::InitInstance()
{
    if (m_dwRestartManagerSupportFlags & AFX_RESTART_MANAGER_SUPPORT_RESTART) {
        // Restart without arguments; this framework keeps no documents to recover.
        ::RegisterApplicationRestart(nullptr, 0);
    }
    return TRUE;
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    registryKey_ = lpszRegistryKey;
    m_pszRegistryKey = registryKey_.c_str();
    profileName_ = m_pszAppName != nullptr ? m_pszAppName : L"";
    m_pszProfileName = profileName_.c_str();
}

CWinThread* AfxGetThread()
{
    return g_application;
}

CWinApp* AfxGetApp()
{
    return g_application;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_application != nullptr ? g_application->m_hInstance : ::GetModuleHandle(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

HINSTANCE AfxFindResourceHandle(LPCTSTR, LPCTSTR)
{
    // Resources live in the application's own module; there are no resource DLLs.
    return AfxGetResourceHandle();
}

void AfxEnableControlContainer(COccManager*)
{
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPTSTR, int)
{
    CWinApp* application = AfxGetApp();
    if (application == nullptr) {
        return -1;
    }
    application->SetCurrentHandles(hInstance);
    if (!application->InitInstance()) {
        return application->ExitInstance();
    }
    return application->Run();
}
