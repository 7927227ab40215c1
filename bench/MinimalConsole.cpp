// The floor for KeyvaneDiag: the least console program that writes a line and exits.
#include <windows.h>

int wmain()
{
    static const char kLine[] = "KeyvaneDiag\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), kLine, sizeof kLine - 1, &written, nullptr);
    return 0;
}
