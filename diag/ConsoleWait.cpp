#include "diag/ConsoleWait.h"

#include <windows.h>

#include "diag/StandardStream.h"

bool AloneOnItsConsole()
{
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) || !GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
        return false;
    }
    DWORD processes[2] = {};
    return GetConsoleProcessList(processes, 2) == 1;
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
