#include "standin/StandInSettings.h"

#include <windows.h>

#include <vector>

#include "text/WideText.h"

bool ReadWideSetting(const char* name, std::wstring& value)
{
    const std::wstring wideName(name, name + std::char_traits<char>::length(name)); // ASCII names
    std::vector<wchar_t> buffer(32768);
    SetLastError(ERROR_SUCCESS); // an empty variable returns 0 and leaves the last error as it was
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        return false;
    }
    if (length >= buffer.size()) {
        return false;
    }
    value.assign(buffer.data(), length);
    return true;
}

bool ReadSetting(const char* name, std::string& value)
{
    std::wstring wide;
    if (!ReadWideSetting(name, wide)) {
        return false;
    }
    value = Utf8FromWide(wide);
    return true;
}
