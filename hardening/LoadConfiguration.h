#pragma once
// The PE load configuration that every shipped image carries, in its own section (.ldcfg) so that
// the post-link step (scripts/pe-load-config.py) can point the image's data directory at it.
#include <windows.h>

#include <cstddef>
#include <cstdint>

// The value the loader looks for in the cookie that the load configuration names: an image whose
// cookie still holds it gets a random one when it is mapped, before any of its code runs.
inline constexpr std::uint64_t kDefaultSecurityCookie = 0x00002B992DDFA232ull;

// The x64 load configuration as the PE format lays it out, up to the fields this program uses
// and the ones before them (Size 0x70). winnt.h's IMAGE_LOAD_CONFIG_DIRECTORY64 holds the same
// fields with more after them; there DependentLoadFlags is still called Reserved1.
struct LoadConfiguration64 {
    DWORD Size;
    DWORD TimeDateStamp;
    WORD MajorVersion;
    WORD MinorVersion;
    DWORD GlobalFlagsClear;
    DWORD GlobalFlagsSet;
    DWORD CriticalSectionDefaultTimeout;
    ULONGLONG DeCommitFreeBlockThreshold;
    ULONGLONG DeCommitTotalFreeThreshold;
    ULONGLONG LockPrefixTable;
    ULONGLONG MaximumAllocationSize;
    ULONGLONG VirtualMemoryThreshold;
    ULONGLONG ProcessAffinityMask;
    DWORD ProcessHeapFlags;
    WORD CSDVersion;
    WORD DependentLoadFlags; // the search for the libraries that the image's own imports load
    ULONGLONG EditList;
    ULONGLONG SecurityCookie; // address of the stack guard's value
    ULONGLONG SEHandlerTable;
    ULONGLONG SEHandlerCount;
};

static_assert(sizeof(LoadConfiguration64) == 0x70, "the size that covers DependentLoadFlags and SecurityCookie");
static_assert(offsetof(LoadConfiguration64, DependentLoadFlags) == offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, Reserved1) &&
                  offsetof(LoadConfiguration64, DependentLoadFlags) == 0x4E,
              "laid out as the toolchain's winnt.h");
static_assert(offsetof(LoadConfiguration64, SecurityCookie) == offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, SecurityCookie),
              "laid out as the toolchain's winnt.h");
