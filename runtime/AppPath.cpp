#include "runtime/KeyRuntime.h"

#include "runtime/AnsiCodePage.h"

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
    char buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, buffer, MAX_PATH);
    ModuleFileName name;
    // A full buffer means the name was cut to fit (and may lack its NUL).
    name.cut = length >= MAX_PATH;
    name.path.assign(buffer, name.cut ? MAX_PATH : length);
    name.fullyQualified = IsFullyQualifiedPath(name.path, IsAnsiLeadByte);
    return name;
}

std::string GetAppPath(PathKind kind)
{
    const ModuleFileName name = ReadModuleFileName(kind == ExeDir ? nullptr : GetCurrentModule());
    // A directory cut out of a longer path, or taken from a path the loader would search for
    // (such as Wine's "UNC\server\share\..."), is not where this program lives: unreadable.
    if (name.path.empty() || name.cut || !name.fullyQualified) {
        return {};
    }
    return AppPathFromModulePath(kind, name.path, IsAnsiLeadByte);
}
