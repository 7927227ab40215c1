// Fuzzes the walk up a module path, in a single-byte code page and in GBK (the first input byte
// chooses): any result is a directory of the path itself that ends at a backslash character,
// and (for the install root) holds an "application" or "startup" folder there with no nearer
// one below it. A fully qualified path starts with a drive or a server and share.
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

bool IsGbkLeadByte(unsigned char byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}

// The path's components, split at the backslashes that are characters, each with its start.
struct Component {
    std::size_t begin;
    std::string text;
};

std::vector<Component> Components(const std::string& path, LeadByteTest isLeadByte)
{
    std::vector<Component> components{{0, ""}};
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '\\') {
            components.push_back({i + 1, ""});
            continue;
        }
        components.back().text += path[i];
        if (isLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
            components.back().text += path[++i];
        }
    }
    return components;
}

bool IsInstallFolderName(const std::string& name)
{
    std::string lower = name;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower == "application" || lower == "startup";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const LeadByteTest isLeadByte = (data[0] & 1) != 0 ? IsGbkLeadByte : NoLeadBytes;
    const std::string path(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<Component> components = Components(path, isLeadByte);

    const std::string exeDir = AppPathFromModulePath(ExeDir, path, isLeadByte);
    if (!exeDir.empty()) {
        Require(exeDir.back() == '\\');
        if (components.size() == 1) {
            Require(exeDir == path + '\\');
        } else {
            Require(exeDir == path.substr(0, components.back().begin));
        }
    }

    const std::string root = AppPathFromModulePath(InstallRoot, path, isLeadByte);
    if (!root.empty()) {
        Require(root.back() == '\\');
        Require(path.compare(0, root.size(), root) == 0);
        // The matching folder starts right behind the root, as a component of its own, and no
        // component below it matches.
        std::size_t match = components.size();
        for (std::size_t i = 0; i < components.size(); ++i) {
            if (components[i].begin == root.size()) {
                match = i;
            }
        }
        Require(match < components.size() && IsInstallFolderName(components[match].text));
        for (std::size_t i = match + 1; i < components.size(); ++i) {
            Require(!IsInstallFolderName(components[i].text));
        }
    }

    if (IsFullyQualifiedPath(path, isLeadByte)) {
        const bool drive = path.size() >= 3 && path[1] == ':' && path[2] == '\\';
        const bool share = components.size() >= 5 && components[0].text.empty() && components[1].text.empty() &&
                           !components[2].text.empty() && !components[3].text.empty();
        Require(drive || share);
    }
    return 0;
}
