#pragma once
// Finding, loading, binding and releasing the key runtime library (liblthasp.dll).
#include <windows.h>

#include <string>

#include "runtime/AppPathWalk.h"
#include "runtime/KeyRuntimeApi.h"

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
// the module's file name is cut or not fully qualified.
std::wstring GetAppPath(PathKind kind);

// The module that holds this code, or null when the platform cannot tell.
HMODULE GetCurrentModule();

// Where the library is looked for, in the order it is looked for.
struct KeyRuntimeLocation {
    std::wstring besideExecutable; // empty when the executable's directory cannot be told
    bool besideExecutableExists = false;
    std::wstring underInstallRoot; // empty when there is no install root (or it was not needed)
    std::wstring chosen;           // the path handed to the loader; empty: nothing to load
};

// The candidates and the choice: beside the executable when an entry exists there, else under
// the install root. Only fully qualified paths are ever chosen. The install-root candidate is
// computed only when the one beside the executable does not exist.
KeyRuntimeLocation LocateKeyRuntime();

// The two candidates alone: the executable's directory or the install root with the library's
// name behind it; empty when that directory cannot be told.
std::wstring KeyRuntimeBesideExecutable();
std::wstring KeyRuntimeUnderInstallRoot();

// True when a file-system entry exists at the path.
bool FileSystemEntryExists(const std::wstring& path);

// Loads and binds the library once per process; true when it is loaded, by this call or before.
bool LoadKeyRuntime();

// Loads the library at that path and binds it, as LoadKeyRuntime does after locating it.
// On failure *loadError, when given, holds the loader's error number.
bool LoadKeyRuntimeFrom(const std::wstring& path, DWORD* loadError);

// Releases the library; the table keeps its values.
void UnloadKeyRuntime();

extern HMODULE g_hKeyRuntime;
extern KeyRuntimeApi g_keyRuntimeApi;
extern KeyRuntimeApi* g_pKeyRuntime;
extern bool g_bKeyRuntimeLoaded;
