#include "diag/ProbeChannel.h"

#include <cstring>

namespace {
const DWORD kSectionSize = 64 * 1024; // a record is a few hundred bytes
} // namespace

struct ProbeChannel::Layout {
    volatile LONG committed; // bytes that are written in full; published last
    char bytes[kSectionSize - sizeof(LONG)];
};

ProbeChannel::ProbeChannel()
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

ProbeChannel::ProbeChannel(HANDLE inherited) : section_(inherited)
{
    view_ = static_cast<Layout*>(MapViewOfFile(section_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kSectionSize));
    if (view_ == nullptr) {
        error_ = GetLastError();
    }
}

ProbeChannel::~ProbeChannel()
{
    if (view_ != nullptr) {
        UnmapViewOfFile(view_);
    }
    if (section_ != nullptr) {
        CloseHandle(section_);
    }
}

void ProbeChannel::Append(const std::string& lines)
{
    if (view_ == nullptr) {
        return;
    }
    const LONG at = InterlockedCompareExchange(&view_->committed, 0, 0);
    if (at < 0 || lines.size() > sizeof view_->bytes - static_cast<std::size_t>(at)) {
        return;
    }
    std::memcpy(view_->bytes + at, lines.data(), lines.size());
    InterlockedExchange(&view_->committed, at + static_cast<LONG>(lines.size()));
}

std::string ProbeChannel::Read() const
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
