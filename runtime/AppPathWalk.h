#pragma once
// Where the key runtime is looked for, computed from a module's file name alone.
#include <string>
#include <string_view>

enum PathKind {
    InstallRoot = 1,
    ExeDir = 4,
};

// True for a byte that begins a double-byte character in the code page the path is written in:
// the byte after it is that character's second half, even when it looks like a backslash.
using LeadByteTest = bool (*)(unsigned char byte);

// A single-byte code page: every byte is a character.
bool NoLeadBytes(unsigned char byte);

// ExeDir: the path up to its last backslash. Any other kind: the directory that holds the
// nearest folder named "application" or "startup" (ASCII case ignored) above the module.
// Either ends in one backslash, or is empty when there is none. Separators are found as
// characters of the path's code page, never inside a double-byte character.
std::string AppPathFromModulePath(PathKind kind, std::string_view modulePath, LeadByteTest isLeadByte);

// A drive letter, a colon and a backslash ("C:\"), or "\\server\share\" with a server and a
// share name: a path the loader takes as it stands, never searching for it.
bool IsFullyQualifiedPath(std::string_view path, LeadByteTest isLeadByte);
