// The start-up floor: the least program that opens a dialog of the same template style, with
// the same manifest, and shows a number in its field 1167 as Keyvane does, and nothing else.
// Built twice: with a dialog of its own (MinimalDialog.rc) and with Keyvane's resources.
#include <windows.h>

namespace {

INT_PTR CALLBACK MinimalDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        SetDlgItemTextW(dialog, 1167, L"27182818");
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    DialogBoxParamW(instance, MAKEINTRESOURCEW(102), nullptr, &MinimalDialogProc, 0);
    return 0;
}
