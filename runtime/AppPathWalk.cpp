#include "runtime/AppPathWalk.h"

namespace {

// Only the 26 ASCII capitals fold: a caseless comparison of other letters would let look-alikes
// (U+017F "ſ" folds to "s" in Unicode) name an install folder.
char16_t AsciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualsAsciiCaseless(std::u16string_view text, std::u16string_view lowerCaseWord)
{
    if (text.size() != lowerCaseWord.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (AsciiLower(text[i]) != lowerCaseWord[i]) {
            return false;
        }
    }
    return true;
}

bool IsInstallFolderName(std::u16string_view component)
{
    return EqualsAsciiCaseless(component, u"application") || EqualsAsciiCaseless(component, u"startup");
}

// Walks up from the module's own file name; the nearest matching folder wins. UTF-16 has no
// lead bytes: a backslash unit is always a backslash.
std::u16string_view InstallRootOf(std::u16string_view path)
{
    std::u16string_view remaining = path;
    for (;;) {
        const std::size_t separator = remaining.rfind(u'\\');
        const std::u16string_view component =
            separator == std::u16string_view::npos ? remaining : remaining.substr(separator + 1);
        remaining = separator == std::u16string_view::npos ? std::u16string_view() : remaining.substr(0, separator);
        if (IsInstallFolderName(component)) {
            return remaining;
        }
        if (remaining.empty()) {
            return {};
        }
    }
}

std::u16string_view DirectoryOf(std::u16string_view path)
{
    const std::size_t separator = path.rfind(u'\\');
    return separator == std::u16string_view::npos ? path : path.substr(0, separator);
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

std::u16string AppPathFromModulePath(PathKind kind, std::u16string_view modulePath)
{
    const std::u16string_view directory = kind == ExeDir ? DirectoryOf(modulePath) : InstallRootOf(modulePath);
    if (directory.empty()) {
        return {};
    }
    std::u16string result(directory);
    result += u'\\';
    return result;
}

bool IsFullyQualifiedPath(std::u16string_view path)
{
    // The loader would read the text only up to a NUL: what lies behind it is not what it takes.
    if (path.find(u'\0') != std::u16string_view::npos) {
        return false;
    }
    if (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == u':' && path[2] == u'\\') {
        return true;
    }
    if (path.size() < 2 || path[0] != u'\\' || path[1] != u'\\') {
        return false;
    }
    // \\server\share\: two non-empty names, each ended by a backslash of its own.
    const std::size_t serverEnd = path.find(u'\\', 2);
    if (serverEnd == std::u16string_view::npos || serverEnd == 2) {
        return false;
    }
    const std::size_t shareEnd = path.find(u'\\', serverEnd + 1);
    return shareEnd != std::u16string_view::npos && shareEnd > serverEnd + 1;
}
