#pragma once
// Writing UTF-8 text to standard output or standard error.
#include <windows.h>

#include <string>

// On a console, as UTF-16 through the console API, so that Chinese shows whatever the console's
// code page; redirected to a file or pipe, the UTF-8 bytes as they are. ERROR_SUCCESS when all
// of it was written, else why not (a closed stream is ERROR_INVALID_HANDLE).
DWORD WriteToStandardStream(DWORD standardHandle, const std::string& utf8);
