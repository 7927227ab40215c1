#pragma once
// Where this program lives: the executable's directory and the install root, read from the
// module file names that the system holds.
#include <windows.h>

#include <string>

#include "runtime/AppPathWalk.h"
#include "runtime/KeyRuntimeLocation.h"

// A module's file name as the system holds it, in UTF-16: never through the ANSI code page,
// which would put look-alikes or '?' in place of characters it lacks.
struct ModuleFileName {
    std::wstring path;           // as read; when cut, the units that fitted the buffer
    bool cut = false;            // longer than the buffer (MAX_PATH units), so not the whole name
    bool fullyQualified = false; // "C:\..." or "\\server\share\...", which the loader takes as it stands
};

// The file name of a module; null names the executable.
ModuleFileName ReadModuleFileName(HMODULE module);

// The directory of the executable (ExeDir) or the install root above the module that holds
// this code (any other kind), in UTF-16, ending in one backslash; empty when it cannot be told, also when
// the module's file name is cut or not fully qualified. Short (8.3) names in the module's file
// name are read in their long form where it fits MAX_PATH units.
std::wstring GetAppPath(PathKind kind);

// True when a file-system entry exists at the path.
bool FileSystemEntryExists(const std::wstring& path);

// The path with its short (8.3) names in their long form, where it can be expanded and the long
// form fits MAX_PATH units; else the path as given.
std::wstring LongFormOf(const std::wstring& path);

// The module that holds this code, or null when the platform cannot tell.
HMODULE GetCurrentModule();

// What the locator asks of this process's system: the file names of the executable and of the
// module that holds this code, their long forms (LongFormOf), and whether an entry exists.
KeyRuntimeSystem ThisProgramsSystem();
