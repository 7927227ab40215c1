#include "runtime/AppPathWalk.h"

#include <vector>

namespace {

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A double-byte character never equals a letter, whatever its second byte.
bool EqualsAsciiCaseless(std::string_view text, std::string_view lowerCaseWord, LeadByteTest isLeadByte)
{
    if (text.size() != lowerCaseWord.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isLeadByte(static_cast<unsigned char>(text[i])) || AsciiLower(text[i]) != lowerCaseWord[i]) {
            return false;
        }
    }
    return true;
}

// Positions of the backslashes that are characters of their own, in order. A lead byte takes
// the byte after it, whatever that is; a lead byte at the very end (a cut path) stands alone.
std::vector<std::size_t> SeparatorPositions(std::string_view path, LeadByteTest isLeadByte)
{
    std::vector<std::size_t> separators;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (isLeadByte(static_cast<unsigned char>(path[i]))) {
            ++i;
        } else if (path[i] == '\\') {
            separators.push_back(i);
        }
    }
    return separators;
}

// Walks up from the module's own file name; the nearest matching folder wins.
std::string_view InstallRootOf(std::string_view path, LeadByteTest isLeadByte)
{
    const std::vector<std::size_t> separators = SeparatorPositions(path, isLeadByte);
    std::size_t end = path.size();
    for (std::size_t index = separators.size();; --index) {
        const std::size_t begin = index == 0 ? 0 : separators[index - 1] + 1;
        const std::string_view component = path.substr(begin, end - begin);
        const std::string_view parent = index == 0 ? std::string_view() : path.substr(0, separators[index - 1]);
        if (EqualsAsciiCaseless(component, "application", isLeadByte) ||
            EqualsAsciiCaseless(component, "startup", isLeadByte)) {
            return parent;
        }
        if (parent.empty()) {
            return {};
        }
        end = separators[index - 1];
    }
}

std::string_view DirectoryOf(std::string_view path, LeadByteTest isLeadByte)
{
    const std::vector<std::size_t> separators = SeparatorPositions(path, isLeadByte);
    return separators.empty() ? path : path.substr(0, separators.back());
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

bool NoLeadBytes(unsigned char)
{
    return false;
}

std::string AppPathFromModulePath(PathKind kind, std::string_view modulePath, LeadByteTest isLeadByte)
{
    const std::string_view directory =
        kind == ExeDir ? DirectoryOf(modulePath, isLeadByte) : InstallRootOf(modulePath, isLeadByte);
    if (directory.empty()) {
        return {};
    }
    std::string result(directory);
    result += '\\';
    return result;
}

bool IsFullyQualifiedPath(std::string_view path, LeadByteTest isLeadByte)
{
    if (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' && path[2] == '\\') {
        return true;
    }
    if (path.size() < 2 || path[0] != '\\' || path[1] != '\\') {
        return false;
    }
    // \\server\share\: two non-empty names, each ended by a backslash of its own.
    const std::vector<std::size_t> separators = SeparatorPositions(path, isLeadByte);
    return separators.size() >= 4 && separators[0] == 0 && separators[1] == 1 && separators[2] > 2 &&
           separators[3] > separators[2] + 1;
}
