#pragma once
// Where the key runtime is looked for, computed from a module's file name alone. The name is
// UTF-16 text as the system holds it; char16_t, so that the walk is the same on every host.
#include <string>
#include <string_view>

// What GetAppPath is asked for: the executable's directory, or the install root of the product
// tree that holds the program. A plain enumeration, so that callers name ExeDir and InstallRoot
// as they stand, with the values this selector has always had; only ExeDir is tested for, and
// any other value asks for the install root.
enum PathKind {
    InstallRoot = 1,
    ExeDir = 4,
};

// ExeDir: the path up to its last backslash. Any other kind: the directory that holds the
// nearest folder named "application" or "startup" above the module, the ASCII letters compared
// without regard to case and every other character as it is (so "âpplication" is no such
// folder). Either ends in one backslash, or is empty when there is none.
std::u16string AppPathFromModulePath(PathKind kind, std::u16string_view modulePath);

// A drive letter, a colon and a backslash ("C:\"), or "\\server\share\" with a server and a
// share name, and no NUL anywhere: a path the loader takes as it stands, never searching for it.
bool IsFullyQualifiedPath(std::u16string_view path);
