#include "runtime/AppPathWalk.h"

namespace {

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsAsciiCaseless(std::string_view text, std::string_view lowerCaseWord)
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

// Walks up from the module's own file name; the nearest matching folder wins.
std::string_view InstallRootOf(std::string_view remaining)
{
    for (;;) {
        const std::size_t separator = remaining.rfind('\\');
        const std::string_view component =
            separator == std::string_view::npos ? remaining : remaining.substr(separator + 1);
        remaining = separator == std::string_view::npos ? std::string_view() : remaining.substr(0, separator);
        if (EqualsAsciiCaseless(component, "application") || EqualsAsciiCaseless(component, "startup")) {
            return remaining;
        }
        if (remaining.empty()) {
            return {};
        }
    }
}

std::string_view DirectoryOf(std::string_view path)
{
    const std::size_t separator = path.rfind('\\');
    return separator == std::string_view::npos ? path : path.substr(0, separator);
}

} // namespace

std::string AppPathFromModulePath(PathKind kind, std::string_view modulePath)
{
    const std::string_view directory = kind == ExeDir ? DirectoryOf(modulePath) : InstallRootOf(modulePath);
    if (directory.empty()) {
        return {};
    }
    std::string result(directory);
    result += '\\';
    return result;
}
