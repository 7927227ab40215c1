#include "runtime/AppPath.h"

#include "runtime/Utf16Text.h"

HMODULE GetCurrentModule()
{
    MEMORY_BASIC_INFORMATION memory = {};
    if (VirtualQuery(reinterpret_cast<LPCVOID>(&GetCurrentModule), &memory, sizeof memory) == 0) {
        return nullptr;
    }
    return static_cast<HMODULE>(memory.AllocationBase);
}

ModuleFileName ReadModuleFileName(HMODULE module)
{
    wchar_t buffer[MAX_PATH] = {};
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetModuleFileNameW(module, buffer, MAX_PATH);
    ModuleFileName name;
    // A full buffer means the name was cut to fit (and may lack its NUL); newer systems also
    // say so with ERROR_INSUFFICIENT_BUFFER.
    name.cut = length >= MAX_PATH || GetLastError() == ERROR_INSUFFICIENT_BUFFER;
    name.path.assign(buffer, length >= MAX_PATH ? MAX_PATH : length);
    name.fullyQualified = IsFullyQualifiedPath(AsUtf16(name.path));
    return name;
}

// A program started by a short (8.3) name ("C:\Prod\APPL~1\bin\Keyvane.exe") is given that
// name back, in which the walk would never meet "application": the long form names the same
// file. The path stays as the system gave it when it cannot be expanded, or when its long form
// would not fit the buffer that every path of this program is read into.
std::wstring LongFormOf(const std::wstring& path)
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetLongPathNameW(path.c_str(), buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return path;
    }
    return std::wstring(buffer, length);
}

std::wstring GetAppPath(PathKind kind)
{
    const ModuleFileName name = ReadModuleFileName(kind == ExeDir ? nullptr : GetCurrentModule());
    // A directory cut out of a longer path, or taken from a path the loader would search for
    // (such as Wine's "UNC\server\share\..."), is not where this program lives: unreadable.
    // Only a full path is expanded: a relative one would be looked up from the current directory.
    if (name.path.empty() || name.cut || !name.fullyQualified) {
        return {};
    }
    return AsWide(AppPathFromModulePath(kind, AsUtf16(LongFormOf(name.path))));
}
