#include "diag/program/RuntimeProcessChannel.h"

#include <algorithm>
#include <cstring>

namespace {

// Every ordinary record (a few hundred bytes; a crash's module path of up to 32,767 units)
// stays in the first section.
const DWORD kHeadSize = 128u * 1024u;
// With the first, room for a million identifiers of the longest kind (15 bytes a line) and a
// little more; what goes beyond is cut, and said to be.
const DWORD kOverflowSize = 16u * 1024u * 1024u;
// Kept back for the closing lines (a step begun, the end, a crash with its module's path of up
// to 32,767 units, three bytes each in UTF-8), so that how the process ended always arrives.
const DWORD kClosingRoom = 128u * 1024u;

const std::size_t kHeadBytes = kHeadSize - 2 * sizeof(LONG) - sizeof(LONG64);
const std::size_t kCapacity = kHeadBytes + kOverflowSize;

HANDLE NewInheritableSection(DWORD size)
{
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    return CreateFileMappingW(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0, size, nullptr);
}

// The bytes these lines may take at this point of a channel of that capacity.
std::size_t RoomFor(const RecordLines& lines, std::size_t at, std::size_t capacity)
{
    const std::size_t left = at < capacity ? capacity - at : 0;
    return lines.closing ? left : (left > kClosingRoom ? left - kClosingRoom : 0);
}

void* MapWhole(HANDLE section, DWORD size)
{
    return section == nullptr ? nullptr : MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
}

} // namespace

struct RuntimeProcessChannel::Head {
    volatile LONG committed;       // bytes that are written in full, in both sections; published last
    volatile LONG cut;             // 1 once lines were dropped
    volatile LONG64 overflow;      // the second section's handle, the same in parent and child
    char bytes[kHeadBytes];
};

RuntimeProcessChannel::RuntimeProcessChannel()
{
    static_assert(sizeof(Head) == kHeadSize, "the first section holds the head exactly");
    headSection_ = NewInheritableSection(kHeadSize);
    overflowSection_ = NewInheritableSection(kOverflowSize);
    ownsOverflowHandle_ = overflowSection_ != nullptr;
    head_ = headSection_ != nullptr && overflowSection_ != nullptr ? static_cast<Head*>(MapWhole(headSection_, kHeadSize)) : nullptr;
    if (head_ == nullptr) {
        error_ = GetLastError();
        return;
    }
    head_->overflow = static_cast<LONG64>(reinterpret_cast<ULONG_PTR>(overflowSection_));
}

RuntimeProcessChannel::RuntimeProcessChannel(HANDLE inherited) : headSection_(inherited)
{
    head_ = static_cast<Head*>(MapWhole(headSection_, kHeadSize));
    if (head_ == nullptr) {
        error_ = GetLastError();
        return;
    }
    // Closed with the process: a handle value the parent wrote, not one this end opened.
    overflowSection_ = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(InterlockedCompareExchange64(&head_->overflow, 0, 0)));
}

RuntimeProcessChannel::~RuntimeProcessChannel()
{
    if (overflow_ != nullptr) {
        UnmapViewOfFile(overflow_);
    }
    if (head_ != nullptr) {
        UnmapViewOfFile(head_);
    }
    if (ownsOverflowHandle_) {
        CloseHandle(overflowSection_);
    }
    if (headSection_ != nullptr) {
        CloseHandle(headSection_);
    }
}

char* RuntimeProcessChannel::Overflow() const
{
    if (overflow_ == nullptr) {
        overflow_ = static_cast<char*>(MapWhole(overflowSection_, kOverflowSize));
    }
    return overflow_;
}

void RuntimeProcessChannel::Append(const RecordLines& lines)
{
    if (head_ == nullptr) {
        return;
    }
    const LONG committed = InterlockedCompareExchange(&head_->committed, 0, 0);
    if (committed < 0 || static_cast<std::size_t>(committed) > kCapacity) {
        return;
    }
    const std::size_t at = static_cast<std::size_t>(committed);
    std::size_t room = RoomFor(lines, at, kCapacity);
    // Without the second section's bytes only the first's are left.
    if (at + std::min(room, lines.text.size()) > kHeadBytes && Overflow() == nullptr) {
        room = RoomFor(lines, at, kHeadBytes);
    }
    const std::size_t fit = WholeLinesThatFit(lines.text, room);
    if (fit < lines.text.size()) {
        InterlockedExchange(&head_->cut, 1);
    }
    const std::size_t inHead = at < kHeadBytes ? std::min(fit, kHeadBytes - at) : 0;
    std::memcpy(head_->bytes + at, lines.text.data(), inHead);
    if (fit > inHead) {
        std::memcpy(overflow_ + (at + inHead - kHeadBytes), lines.text.data() + inHead, fit - inHead);
    }
    InterlockedExchange(&head_->committed, static_cast<LONG>(at + fit));
}

std::string RuntimeProcessChannel::Read() const
{
    if (head_ == nullptr) {
        return {};
    }
    const LONG committed = InterlockedCompareExchange(&head_->committed, 0, 0);
    if (committed <= 0 || static_cast<std::size_t>(committed) > kCapacity) {
        return {};
    }
    const std::size_t length = static_cast<std::size_t>(committed);
    std::string record(head_->bytes, std::min(length, kHeadBytes));
    if (length > kHeadBytes) {
        // A record whose end cannot be read is a cut one.
        const char* overflow = Overflow();
        if (overflow == nullptr) {
            readCut_ = true;
            return record;
        }
        record.append(overflow, length - kHeadBytes);
    }
    return record;
}

bool RuntimeProcessChannel::Cut() const
{
    return readCut_ || (head_ != nullptr && InterlockedCompareExchange(&head_->cut, 0, 0) != 0);
}
