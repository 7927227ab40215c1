#include "diag/RuntimeProcessChannel.h"

#include <cstring>

namespace {

// Room for a million identifiers of the longest kind (15 bytes a line) and a little more; what
// goes beyond is cut, and said to be. The section's pages are the system's zero pages until
// they are written, so an ordinary record of a few hundred bytes touches one of them.
const DWORD kSectionSize = 16u * 1024u * 1024u;
// Kept back for the closing lines (a step begun, the end, a crash with its module's path of up
// to 32,767 units, three bytes each in UTF-8), so that how the process ended always arrives.
const DWORD kClosingRoom = 128u * 1024u;

} // namespace

struct RuntimeProcessChannel::Layout {
    volatile LONG committed; // bytes that are written in full; published last
    volatile LONG cut;       // 1 once lines were dropped
    char bytes[kSectionSize - 2 * sizeof(LONG)];
};

RuntimeProcessChannel::RuntimeProcessChannel()
{
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    section_ = CreateFileMappingW(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0, kSectionSize, nullptr);
    if (section_ == nullptr) {
        error_ = GetLastError();
        return;
    }
    view_ = static_cast<Layout*>(MapViewOfFile(section_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kSectionSize));
    if (view_ == nullptr) {
        error_ = GetLastError();
    }
}

RuntimeProcessChannel::RuntimeProcessChannel(HANDLE inherited) : section_(inherited)
{
    view_ = static_cast<Layout*>(MapViewOfFile(section_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kSectionSize));
    if (view_ == nullptr) {
        error_ = GetLastError();
    }
}

RuntimeProcessChannel::~RuntimeProcessChannel()
{
    if (view_ != nullptr) {
        UnmapViewOfFile(view_);
    }
    if (section_ != nullptr) {
        CloseHandle(section_);
    }
}

void RuntimeProcessChannel::Append(const RecordLines& lines)
{
    if (view_ == nullptr) {
        return;
    }
    const LONG at = InterlockedCompareExchange(&view_->committed, 0, 0);
    if (at < 0 || static_cast<std::size_t>(at) > sizeof view_->bytes) {
        return;
    }
    const std::size_t left = sizeof view_->bytes - static_cast<std::size_t>(at);
    const std::size_t room = lines.closing ? left : (left > kClosingRoom ? left - kClosingRoom : 0);
    const std::size_t fit = WholeLinesThatFit(lines.text, room);
    if (fit < lines.text.size()) {
        InterlockedExchange(&view_->cut, 1);
    }
    std::memcpy(view_->bytes + at, lines.text.data(), fit);
    InterlockedExchange(&view_->committed, at + static_cast<LONG>(fit));
}

std::string RuntimeProcessChannel::Read() const
{
    if (view_ == nullptr) {
        return {};
    }
    const LONG committed = InterlockedCompareExchange(&view_->committed, 0, 0);
    if (committed <= 0 || static_cast<std::size_t>(committed) > sizeof view_->bytes) {
        return {};
    }
    return std::string(view_->bytes, static_cast<std::size_t>(committed));
}

bool RuntimeProcessChannel::Cut() const
{
    return view_ != nullptr && InterlockedCompareExchange(&view_->cut, 0, 0) != 0;
}
