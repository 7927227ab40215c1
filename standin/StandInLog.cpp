#include "standin/StandInLog.h"

#include <cstdio>
#include <vector>

#include "standin/StandInSettings.h"
#include "text/WideText.h"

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
    return Utf8FromWide(std::wstring(buffer.data(), length < buffer.size() ? length : 0));
}
