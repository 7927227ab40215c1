#include "diag/program/StandardStream.h"

#include <algorithm>

#include "text/WideText.h"

DWORD WriteToStandardStream(DWORD standardHandle, const std::string& utf8)
{
    const HANDLE stream = GetStdHandle(standardHandle);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) {
        return ERROR_INVALID_HANDLE;
    }
    DWORD mode = 0;
    if (GetConsoleMode(stream, &mode)) {
        const std::wstring wide = WideFromUtf8(utf8);
        // In pieces: older consoles refuse very long single writes.
        const std::size_t kPiece = 8192;
        for (std::size_t at = 0; at < wide.size();) {
            const DWORD count = static_cast<DWORD>(std::min(kPiece, wide.size() - at));
            DWORD written = 0;
            if (!WriteConsoleW(stream, wide.data() + at, count, &written, nullptr)) {
                return GetLastError();
            }
            if (written == 0) {
                return ERROR_WRITE_FAULT;
            }
            at += written;
        }
        return ERROR_SUCCESS;
    }
    for (std::size_t at = 0; at < utf8.size();) {
        DWORD written = 0;
        if (!WriteFile(stream, utf8.data() + at, static_cast<DWORD>(utf8.size() - at), &written, nullptr)) {
            return GetLastError();
        }
        if (written == 0) {
            return ERROR_WRITE_FAULT;
        }
        at += written;
    }
    return ERROR_SUCCESS;
}
