#pragma once
// The key runtime loaded once per process, its entry points bound into one process-wide table.
#include <windows.h>

#include <string>

#include "runtime/KeyRuntimeApi.h"

// Loads and binds the library once per process; true when it is loaded, by this call or before.
bool LoadKeyRuntime();

// Loads the library at that path and binds it, as LoadKeyRuntime does after locating it.
// On failure *loadError, when given, holds the loader's error number.
bool LoadKeyRuntimeFrom(const std::wstring& path, DWORD* loadError);

// Releases the library; the table keeps its values.
void UnloadKeyRuntime();

// With g_keyRuntimeApi and g_pKeyRuntime (KeyRuntimeApi.h): the loaded library, and whether a
// load has succeeded.
extern HMODULE g_hKeyRuntime;
extern bool g_bKeyRuntimeLoaded;
