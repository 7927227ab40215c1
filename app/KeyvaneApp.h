#pragma once
#include "afxwin.h"

// The application: runs the key dialog once and ends with it.
class CKeyvaneApp : public CWinApp {
public:
    CKeyvaneApp();
    ~CKeyvaneApp() override = default;

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
