#include "LoadConfiguration.h"

extern "C" {

// The stack guard that GCC's -fstack-protector code compares against. It holds the loader's
// default value in the file; the loader replaces it with a random one when it maps the image,
// because the load configuration below names it.
std::uint64_t __stack_chk_guard = kDefaultSecurityCookie;

// Linked in by name (-Wl,-u,_load_config_used: nothing refers to it, and --gc-sections would
// drop it).
extern const LoadConfiguration64 _load_config_used;
__attribute__((used, section(".ldcfg"))) const LoadConfiguration64 _load_config_used = {
    .Size = sizeof(LoadConfiguration64),
    .TimeDateStamp = 0,
    .MajorVersion = 0,
    .MinorVersion = 0,
    .GlobalFlagsClear = 0,
    .GlobalFlagsSet = 0,
    .CriticalSectionDefaultTimeout = 0,
    .DeCommitFreeBlockThreshold = 0,
    .DeCommitTotalFreeThreshold = 0,
    .LockPrefixTable = 0,
    .MaximumAllocationSize = 0,
    .VirtualMemoryThreshold = 0,
    .ProcessAffinityMask = 0,
    .ProcessHeapFlags = 0,
    .CSDVersion = 0,
    // The libraries that the system's own DLLs load while the image's imports are resolved, before
    // any code of ours runs, come from System32 only (Windows 10 1607 and later; Wine ignores it).
    .DependentLoadFlags = LOAD_LIBRARY_SEARCH_SYSTEM32,
    .EditList = 0,
    .SecurityCookie = reinterpret_cast<ULONGLONG>(&__stack_chk_guard),
    .SEHandlerTable = 0,
    .SEHandlerCount = 0,
};
}
