#pragma once
// Resource ids of Keyvane.

// Dialog templates and their layouts
#define IDD_KEYVANE_DIALOG 102

// Icons
#define IDI_KEYVANE 105

// Controls of IDD_KEYVANE_DIALOG
#define IDC_REREAD 1166
#define IDC_KEY_ID 1167

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
