// Fuzzes the walk up a module path: any result is a directory of the path itself, ends in one
// backslash, and (for the install root) holds an "application" or "startup" folder there.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/AppPathWalk.h"

namespace {

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

std::string AsciiLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path(reinterpret_cast<const char*>(data), size);

    const std::string exeDir = AppPathFromModulePath(ExeDir, path);
    if (!exeDir.empty()) {
        Require(exeDir.back() == '\\');
        const std::string directory = exeDir.substr(0, exeDir.size() - 1);
        Require(path == directory || path.compare(0, exeDir.size(), exeDir) == 0);
    }

    const std::string root = AppPathFromModulePath(InstallRoot, path);
    if (!root.empty()) {
        Require(root.back() == '\\');
        Require(path.compare(0, root.size(), root) == 0);
        const std::size_t end = path.find('\\', root.size());
        const std::string folder = AsciiLower(path.substr(root.size(), end == std::string::npos ? std::string::npos : end - root.size()));
        Require(folder == "application" || folder == "startup");
        // No nearer match lies below it.
        for (std::size_t at = end; at != std::string::npos && at < path.size();) {
            const std::size_t next = path.find('\\', at + 1);
            const std::string below = AsciiLower(path.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
            Require(below != "application" && below != "startup");
            at = next;
        }
    }
    return 0;
}
