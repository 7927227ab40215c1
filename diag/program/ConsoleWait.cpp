#include "diag/program/ConsoleWait.h"

#include <windows.h>

#include "diag/program/StandardStream.h"
#include "diag/program/SystemLibrary.h"

namespace {

// IsWindowVisible, from the system's user32 only when there is a console window to ask about:
// an import would load the window libraries into every run and into the runtime process too.
bool WindowVisible(HWND window)
{
    const SystemLibrary user32(L"user32.dll");
    const auto isWindowVisible = user32.Find<decltype(&IsWindowVisible)>("IsWindowVisible");
    return isWindowVisible != nullptr && isWindowVisible(window) != FALSE;
}

} // namespace

bool AloneOnAVisibleConsole()
{
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) || !GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
        return false;
    }
    DWORD processes[2] = {};
    if (GetConsoleProcessList(processes, 2) != 1) {
        return false;
    }
    // Alone also under CREATE_NO_WINDOW and on a console started hidden: nobody could press a key.
    const HWND window = GetConsoleWindow();
    return window != nullptr && WindowVisible(window);
}

void WaitForAKey()
{
    WriteToStandardStream(STD_OUTPUT_HANDLE, "\r\n报告到此结束。按任意键关闭此窗口。\r\n");
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    FlushConsoleInputBuffer(input);
    for (;;) {
        INPUT_RECORD event = {};
        DWORD read = 0;
        if (!ReadConsoleInputW(input, &event, 1, &read) || read == 0) {
            return;
        }
        if (event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown) {
            return;
        }
    }
}
