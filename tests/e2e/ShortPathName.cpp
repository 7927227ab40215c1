// Prints the short (8.3) form of an existing path, as the system gives it, in UTF-8: Wine makes
// short names of its own (such as APPL~YIN for application), which a test reads, never guesses.
// Exit code 1 when the path has no short form to be had.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: short_path_name PATH\n");
        return 2;
    }
    std::wstring shortPath(32768, L'\0');
    const DWORD length = GetShortPathNameW(argv[1], shortPath.data(), static_cast<DWORD>(shortPath.size()));
    if (length == 0 || length >= shortPath.size()) {
        return 1;
    }
    shortPath.resize(length);
    std::string utf8(static_cast<std::size_t>(length) * 4, '\0');
    utf8.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_UTF8, 0, shortPath.data(), static_cast<int>(length), utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr)));
    std::printf("%s\n", utf8.c_str());
    return 0;
}
