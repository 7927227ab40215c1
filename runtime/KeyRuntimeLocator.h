#pragma once
// Which file is loaded as the key runtime: the candidates beside the executable and under the
// install root, and the choice between them.
#include <string>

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
