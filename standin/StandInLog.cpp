#include "standin/StandInLog.h"

#include <cstdio>
#include <vector>

#include "standin/StandInSettings.h"

namespace {

std::string Utf8Of(const std::wstring& text)
{
    if (text.empty()) {
        return {};
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

} // namespace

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
    value = Utf8Of(wide);
    return true;
}

void Record(const std::string& line)
{
    std::wstring logPath;
    if (!ReadWideSetting(STANDIN_LOG_VARIABLE, logPath) || logPath.empty()) {
        return;
    }
    if (FILE* log = _wfopen(logPath.c_str(), L"ab")) {
        std::fwrite(line.data(), 1, line.size(), log);
        std::fputc('\n', log);
        std::fclose(log);
    }
}

std::string ModulePathOf(HMODULE module)
{
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    return Utf8Of(std::wstring(buffer.data(), length < buffer.size() ? length : 0));
}
