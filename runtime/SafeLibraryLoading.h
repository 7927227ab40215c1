#pragma once
// The one place that loads code by path: a library and its own imports come from its folder
// and the system, never from the current directory or PATH.
#include <windows.h>

#include <string>

// The export of that name as the given entry type; null when the module lacks it.
template <typename Entry>
Entry FindExport(HMODULE module, const char* name)
{
    // Through the generic function type, which GCC lets convert to any other without a warning.
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Restricts the process's library search to System32 and the folders added with AddDllDirectory
// (no executable's folder, current directory or PATH) through SetDefaultDllDirectories where the
// loader has it, else takes out the current directory by SetDllDirectoryW(L""). Runs by itself
// when the process starts; calling it again does nothing.
void RestrictLibrarySearch();

// True where the loader has SetDefaultDllDirectories, AddDllDirectory and RemoveDllDirectory.
bool LoaderSearchesLibraryFolders();

// A library of the system's by its file name (L"bcrypt.dll"), from the system folder alone, and
// its own imports from there too: never a copy planted in the program's folder, the current
// directory or a folder on PATH. Null, with the loader's error as the last error, when it cannot
// be loaded; released with FreeLibrary.
HMODULE LoadSystemLibrary(const wchar_t* fileName);

// A library loaded from its folder, which is in the process's search from just before the library
// is loaded until it is released, so that what the library loads by bare name, from its DllMain
// or later, is found beside it too.
struct FolderLibrary {
    HMODULE module = nullptr;
    void* folderCookie = nullptr; // AddDllDirectory's cookie; null where none was added
};

// Loads the library at a fully qualified path; any other path is refused (ERROR_BAD_PATHNAME).
// On failure the module is null, the folder is out of the search again, and *error, when given,
// holds the loader's error number.
FolderLibrary LoadLibraryFromItsFolder(const std::wstring& path, DWORD* error);

// Releases the library and takes its folder out of the search again.
void FreeLibraryFromItsFolder(FolderLibrary& library);
