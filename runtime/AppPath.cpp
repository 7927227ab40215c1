#include "runtime/AppPath.h"

#include <io.h>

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

KeyRuntimeSystem ThisProgramsSystem()
{
    KeyRuntimeSystem system;
    system.moduleFileName = [](PathKind kind) {
        const ModuleFileName name = ReadModuleFileName(kind == ExeDir ? nullptr : GetCurrentModule());
        return ModulePath{AsUtf16(name.path), name.cut};
    };
    system.longForm = [](const std::u16string& path) { return AsUtf16(LongFormOf(AsWide(path))); };
    system.entryExists = [](const std::u16string& path) { return FileSystemEntryExists(AsWide(path)); };
    return system;
}

// The wide form of the run-time library's existence test: any entry counts, a folder too, as
// with the narrow one; the path reaches the file system in UTF-16, as it was read.
bool FileSystemEntryExists(const std::wstring& path)
{
    return _waccess(path.c_str(), 0) == 0;
}

std::wstring GetAppPath(PathKind kind)
{
    return AsWide(KeyRuntimeDirectory(kind, ThisProgramsSystem()));
}
