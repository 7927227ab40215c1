#include "standin/StandInLog.h"

#include <windows.h>

#include <fstream>

#include "standin/StandInSettings.h"

bool ReadSetting(const char* name, std::string& value)
{
    char buffer[32768];
    SetLastError(ERROR_SUCCESS); // an empty variable returns 0 and leaves the last error as it was
    const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        return false;
    }
    if (length >= sizeof buffer) {
        return false;
    }
    value.assign(buffer, length);
    return true;
}

void Record(const std::string& line)
{
    std::string logPath;
    if (!ReadSetting(STANDIN_LOG_VARIABLE, logPath) || logPath.empty()) {
        return;
    }
    std::ofstream log(logPath, std::ios::app | std::ios::binary);
    log << line << '\n';
}
