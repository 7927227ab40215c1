#include "diag/report/ExtendedPath.h"

namespace {

const std::u16string_view kExtended = u"\\\\?\\";
const std::u16string_view kExtendedShare = u"\\\\?\\UNC\\";
const std::u16string_view kShare = u"\\\\";

bool StartsWith(std::u16string_view text, std::u16string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::u16string ExtendedFormOf(std::u16string_view path)
{
    if (StartsWith(path, kExtended)) {
        return std::u16string(path);
    }
    if (StartsWith(path, kShare)) {
        return std::u16string(kExtendedShare) + std::u16string(path.substr(kShare.size()));
    }
    return std::u16string(kExtended) + std::u16string(path);
}

std::u16string PlainFormOf(std::u16string_view path)
{
    if (StartsWith(path, kExtendedShare)) {
        return std::u16string(kShare) + std::u16string(path.substr(kExtendedShare.size()));
    }
    if (StartsWith(path, kExtended)) {
        return std::u16string(path.substr(kExtended.size()));
    }
    return std::u16string(path);
}
