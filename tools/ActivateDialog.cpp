// Run on a Wine desktop beside Keyvane, for the demo and the pictures: activates the desktop's
// foreground dialog again and writes to the file named by its argument what it found, on its
// first line, and on its second what the dialog shows: "number <the field's text>" or
// "message <the information message's text>", in UTF-8.
// On a Wine desktop in Xvfb the dialog is the foreground window yet drawn with an inactive
// caption; an activation that really changes the foreground window draws it active. Windows on
// such a desktop are visible only to programs on the same desktop, hence a program of its own.
#include <windows.h>

#include <cstdio>
#include <string>

#include "res/resource.h"

namespace {

// A top-level dialog-class window for which accept holds; null when there is none.
template <typename Accept> HWND DialogWhere(Accept accept)
{
    struct Search {
        Accept* accept;
        HWND found;
    } search = {&accept, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* search = reinterpret_cast<Search*>(parameter);
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (lstrcmpW(name, L"#32770") == 0 && (*search->accept)(window)) {
                search->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A control's text, asked for by message: GetWindowTextW does not ask another process's controls.
std::string Utf8TextOf(HWND window)
{
    const auto length = static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(SendMessageW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()))));
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

// What the dialog shows: its information message while one is open (the first one opens before the
// dialog is shown), else its field's text.
std::string WhatTheDialogShows()
{
    HWND dialog = DialogWhere([](HWND window) { return GetDlgItem(window, IDC_KEY_ID) != nullptr; });
    if (dialog == nullptr) {
        return "no dialog";
    }
    HWND message = DialogWhere([dialog](HWND window) { return IsWindowVisible(window) && GetWindow(window, GW_OWNER) == dialog; });
    if (message != nullptr) {
        // The message box's text is its static control 0xFFFF.
        return "message " + Utf8TextOf(GetDlgItem(message, 0xFFFF));
    }
    return "number " + Utf8TextOf(GetDlgItem(dialog, IDC_KEY_ID));
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        return 2;
    }
    HWND target = nullptr;
    for (int tries = 0; tries < 100 && target == nullptr; ++tries) {
        target = GetForegroundWindow() != nullptr ? GetForegroundWindow() : DialogWhere([](HWND window) { return IsWindowVisible(window) != FALSE; });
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
    FILE* report = _wfopen(argv[1], L"wb");
    if (report == nullptr) {
        return 1;
    }
    const bool active = target != nullptr && GetForegroundWindow() == target;
    std::fprintf(report, "%s\n%s\n", target == nullptr ? "no window" : active ? "active" : "not active",
                 WhatTheDialogShows().c_str());
    std::fclose(report);
    return active ? 0 : 1;
}
