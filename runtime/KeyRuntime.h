#pragma once
// Finding, loading, binding and releasing the key runtime library (liblthasp.dll).
#include <windows.h>

#include <string>

#include "runtime/AppPathWalk.h"
#include "runtime/KeyRuntimeApi.h"

// The directory of the executable (ExeDir) or the install root above the module that holds
// this code (any other kind), ending in one backslash; empty when it cannot be told.
std::string GetAppPath(PathKind kind);

// The module that holds this code, or null when the platform cannot tell.
HMODULE GetCurrentModule();

// Loads and binds the library once per process; true when it is loaded, by this call or before.
bool LoadKeyRuntime();

// Releases the library; the table keeps its values.
void UnloadKeyRuntime();

extern HMODULE g_hKeyRuntime;
extern KeyRuntimeApi g_keyRuntimeApi;
extern KeyRuntimeApi* g_pKeyRuntime;
extern bool g_bKeyRuntimeLoaded;
