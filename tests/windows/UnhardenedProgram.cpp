// A program built without any of the release's mitigations, for the PE checks to fail on. It is
// never run.
// AddDllDirectory is declared from Windows 8 on.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0602
#include <windows.h>

// Code in a section that is also writable.
__asm__(".section .wxtext,\"wx\"\n"
        "writable_code: ret\n"
        ".text\n");

int main()
{
    // A local array, which -fstack-protector-strong would guard, and a static import of a loader
    // function that the shipped programs must only find at run time.
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return AddDllDirectory(L"C:\\") != nullptr && path[0] != '\0';
}
