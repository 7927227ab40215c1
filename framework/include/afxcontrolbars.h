#pragma once
#include "afxwin.h"

// The application's shell services. The dialogs built on this framework browse no shell
// namespace, so the manager only has to exist for as long as the application keeps it.
class CShellManager : public CObject {
public:
    CShellManager() = default;
    ~CShellManager() override = default;
};
