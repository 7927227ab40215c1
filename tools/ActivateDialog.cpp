// Run on a Wine desktop beside Keyvane, for its pictures: activates the desktop's foreground
// dialog again and writes what it found to the file named by its argument.
// On a Wine desktop in Xvfb the dialog is the foreground window yet drawn with an inactive
// caption; an activation that really changes the foreground window draws it active.
#include <windows.h>

#include <cstdio>

namespace {

HWND ShownDialog()
{
    HWND found = nullptr;
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (IsWindowVisible(window) && lstrcmpW(name, L"#32770") == 0) {
                *reinterpret_cast<HWND*>(parameter) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        return 2;
    }
    HWND target = nullptr;
    for (int tries = 0; tries < 100 && target == nullptr; ++tries) {
        target = GetForegroundWindow() != nullptr ? GetForegroundWindow() : ShownDialog();
        Sleep(50);
    }
    if (target != nullptr) {
        // Activating a window of our own first makes the second activation a real change.
        HWND own = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SetForegroundWindow(own);
        Sleep(200);
        DestroyWindow(own);
        SetForegroundWindow(target);
        Sleep(300);
    }
    FILE* report = _wfopen(argv[1], L"w");
    if (report == nullptr) {
        return 1;
    }
    const bool active = target != nullptr && GetForegroundWindow() == target;
    std::fprintf(report, "%s\n", target == nullptr ? "no window" : active ? "active" : "not active");
    std::fclose(report);
    return active ? 0 : 1;
}
