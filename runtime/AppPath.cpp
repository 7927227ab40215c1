#include "runtime/KeyRuntime.h"

HMODULE GetCurrentModule()
{
    MEMORY_BASIC_INFORMATION memory = {};
    if (VirtualQuery(reinterpret_cast<LPCVOID>(&GetCurrentModule), &memory, sizeof memory) == 0) {
        return nullptr;
    }
    return static_cast<HMODULE>(memory.AllocationBase);
}

std::string GetAppPath(PathKind kind)
{
    char buffer[MAX_PATH] = {};
    HMODULE module = kind == ExeDir ? nullptr : GetCurrentModule();
    const DWORD length = GetModuleFileNameA(module, buffer, MAX_PATH);
    // A full buffer means the name was cut to fit (and may lack its NUL): a directory cut out of
    // a longer path is not where this program lives, so it counts as unreadable.
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    return AppPathFromModulePath(kind, std::string_view(buffer, length));
}
