// The runtime locator linked into a library instead of an executable: the install root is then
// the one above the library, wherever the program that loaded it lies, while the executable's
// directory stays the program's.
#include <cstdio>

#include "runtime/KeyRuntime.h"
#include "text/WideText.h"

extern "C" __declspec(dllexport) int ReportLocatorPaths(const wchar_t* reportPath)
{
    FILE* report = _wfopen(reportPath, L"wb");
    if (report == nullptr) {
        return 0;
    }
    wchar_t library[MAX_PATH] = {};
    GetModuleFileNameW(GetCurrentModule(), library, MAX_PATH);
    std::fprintf(report, "current_module=%s\n", Utf8FromWide(library).c_str());
    std::fprintf(report, "exe_dir=%s\n", Utf8FromWide(GetAppPath(ExeDir)).c_str());
    std::fprintf(report, "install_root=%s\n", Utf8FromWide(GetAppPath(InstallRoot)).c_str());
    // Every kind but ExeDir selects the install root, also the values that name no kind.
    std::fprintf(report, "other_kinds=%s|%s\n", Utf8FromWide(GetAppPath(static_cast<PathKind>(0))).c_str(),
                 Utf8FromWide(GetAppPath(static_cast<PathKind>(ExeDir + 1))).c_str());
    std::fclose(report);
    return 1;
}
