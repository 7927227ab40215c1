// Fuzzes the walk up a module path in UTF-16 (the input's bytes, two to a unit, little-endian)
// against a reference that follows the rules the plain way: split at the last backslash again
// and again, fold the ASCII capitals of a copy, compare whole names. Results must be the same;
// any result is also a directory of the path itself that ends at a backslash. A fully qualified
// path holds no NUL and starts with a drive or a server and share.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/AppPathWalk.h"

namespace {

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

std::u16string ReferenceExeDir(const std::u16string& path)
{
    const std::size_t last = path.rfind(u'\\');
    const std::u16string directory = last == std::u16string::npos ? path : path.substr(0, last);
    return directory.empty() ? std::u16string() : directory + u'\\';
}

std::u16string FoldAsciiCapitals(std::u16string text)
{
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c + (u'a' - u'A'));
        }
    }
    return text;
}

std::u16string ReferenceInstallRoot(const std::u16string& path)
{
    std::u16string remaining = path;
    for (;;) {
        const std::size_t last = remaining.rfind(u'\\');
        std::u16string component = last == std::u16string::npos ? remaining : remaining.substr(last + 1);
        remaining = last == std::u16string::npos ? std::u16string() : remaining.substr(0, last);
        const std::u16string folded = FoldAsciiCapitals(component);
        if (folded == u"application" || folded == u"startup") {
            return remaining.empty() ? std::u16string() : remaining + u'\\';
        }
        if (remaining.empty()) {
            return {};
        }
    }
}

// The components between backslashes, in order.
std::vector<std::u16string> Components(const std::u16string& path)
{
    std::vector<std::u16string> components{u""};
    for (const char16_t c : path) {
        if (c == u'\\') {
            components.emplace_back();
        } else {
            components.back() += c;
        }
    }
    return components;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string path;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        path += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    }

    const std::u16string exeDir = AppPathFromModulePath(ExeDir, path);
    Require(exeDir == ReferenceExeDir(path));

    const std::u16string root = AppPathFromModulePath(InstallRoot, path);
    Require(root == ReferenceInstallRoot(path));
    if (!root.empty()) {
        Require(root.back() == u'\\' && path.compare(0, root.size(), root) == 0);
    }

    if (IsFullyQualifiedPath(path)) {
        Require(path.find(u'\0') == std::u16string::npos);
        const char16_t first = path[0];
        const bool letter = (first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z');
        const bool drive = path.size() >= 3 && letter && path[1] == u':' && path[2] == u'\\';
        const std::vector<std::u16string> components = Components(path);
        const bool share = components.size() >= 5 && components[0].empty() && components[1].empty() &&
                           !components[2].empty() && !components[3].empty();
        Require(drive || share);
    }
    return 0;
}
