#pragma once
#include "afxdialogex.h"
#include "res/resource.h"

// The main dialog: shows the identifier of the one attached key, read again on request.
class KeyvaneDlg : public CDialogEx {
public:
    KeyvaneDlg();
    ~KeyvaneDlg() override;

    enum { IDD = IDD_KEYVANE_DIALOG };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnBnClickedOk();
    afx_msg void OnBnClickedCancel();
    afx_msg void OnPaint();
    afx_msg void OnBnClickedReread();

    DECLARE_MESSAGE_MAP()

private:
    // Empties the field, then shows the single attached key's identifier or the information message.
    void RefreshKeyInfo();

    double m_dDpiScale;
    CFont m_fontKeyId;
    CEdit m_editKeyId;
};
