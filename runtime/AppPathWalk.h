#pragma once
// Where the key runtime is looked for, computed from a module's file name alone.
#include <string>
#include <string_view>

enum PathKind {
    InstallRoot = 1,
    ExeDir = 4,
};

// ExeDir: the path up to its last backslash. Any other kind: the directory that holds the
// nearest folder named "application" or "startup" (ASCII case ignored) above the module.
// Either ends in one backslash, or is empty when there is none.
std::string AppPathFromModulePath(PathKind kind, std::string_view modulePath);
