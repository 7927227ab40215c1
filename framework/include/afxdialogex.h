#pragma once
#include "afxwin.h"

class CDialogEx : public CDialog {
public:
    explicit CDialogEx(UINT nIDTemplate, CWnd* pParent = nullptr);

protected:
    DECLARE_MESSAGE_MAP()
};
