#include "runtime/KeyRuntimeLocator.h"

#include <io.h>

#include "runtime/AppPath.h"

namespace {

const wchar_t kBesideExecutable[] = L"liblthasp.dll";
const wchar_t kUnderInstallRoot[] = L"application\\dlls\\x64\\liblthasp.dll";

// A candidate of an empty directory would be a relative path, which lets the loader search
// the current directory and PATH: such a candidate is none.
std::wstring Candidate(const std::wstring& directory, const wchar_t* tail)
{
    return directory.empty() ? std::wstring() : directory + tail;
}

} // namespace

std::wstring KeyRuntimeBesideExecutable()
{
    return Candidate(GetAppPath(ExeDir), kBesideExecutable);
}

std::wstring KeyRuntimeUnderInstallRoot()
{
    return Candidate(GetAppPath(InstallRoot), kUnderInstallRoot);
}

// The wide form of the run-time library's existence test: any entry counts, a folder too, as
// with the narrow one; the path reaches the file system in UTF-16, as it was read.
bool FileSystemEntryExists(const std::wstring& path)
{
    return _waccess(path.c_str(), 0) == 0;
}

KeyRuntimeLocation LocateKeyRuntime()
{
    KeyRuntimeLocation location;
    location.besideExecutable = KeyRuntimeBesideExecutable();
    location.besideExecutableExists = !location.besideExecutable.empty() && FileSystemEntryExists(location.besideExecutable);
    if (location.besideExecutableExists) {
        location.chosen = location.besideExecutable;
        return location;
    }
    location.underInstallRoot = KeyRuntimeUnderInstallRoot();
    location.chosen = location.underInstallRoot;
    return location;
}
