#pragma once
// One of the system's libraries for as long as this object lives, loaded from the system folder
// alone (runtime/SafeLibraryLoading.h), and its exports by name.
#include <windows.h>

#include "runtime/SafeLibraryLoading.h"

class SystemLibrary {
public:
    explicit SystemLibrary(const wchar_t* fileName) : module_(LoadSystemLibrary(fileName))
    {
        error_ = module_ == nullptr ? GetLastError() : ERROR_SUCCESS;
    }
    ~SystemLibrary()
    {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    // Why it could not be loaded.
    DWORD Error() const { return error_; }

    // The export as a pointer of the function's own type (decltype(&TheFunction)); null when the
    // library is not loaded or lacks it.
    template <typename Function>
    Function Find(const char* name) const
    {
        return module_ != nullptr ? FindExport<Function>(module_, name) : nullptr;
    }

private:
    HMODULE module_;
    DWORD error_;
};
