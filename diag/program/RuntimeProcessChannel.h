#pragma once
// The channel through which the runtime process hands its record back: shared memory that the
// child inherits. Not a pipe: Wine's helper processes keep inherited pipe handles open, and a
// crash's helper must not be able to hold the parent up.
//
// Two sections make one run of bytes: a small one that every record begins in, and a large one
// that only a record of many keys reaches. Under Wine the first write into a section costs in
// proportion to its size (up to about 1.5 ms for a large one, and a third of that again to free
// it), so the large one is mapped only by the process that needs it.
#include <windows.h>

#include <string>

#include "diag/report/RuntimeProcessRecord.h"

class RuntimeProcessChannel {
public:
    // A new, empty channel of two inheritable sections (the parent's end).
    RuntimeProcessChannel();
    // The channel whose first section's handle the parent passed down (the child's end); the
    // second's handle, inherited with the same value, is written in the first.
    explicit RuntimeProcessChannel(HANDLE inherited);
    ~RuntimeProcessChannel();
    RuntimeProcessChannel(const RuntimeProcessChannel&) = delete;
    RuntimeProcessChannel& operator=(const RuntimeProcessChannel&) = delete;

    bool Usable() const { return head_ != nullptr; }
    DWORD Error() const { return error_; }
    // The first section's handle, which the child is told on its command line.
    HANDLE Handle() const { return headSection_; }
    // The second section's handle, which the child inherits too.
    HANDLE OverflowHandle() const { return overflowSection_; }

    // Appends the whole lines that fit; the room kept back at the end takes only closing lines.
    // What does not fit is dropped, never half written, and the channel then says it was cut.
    void Append(const RecordLines& lines);
    // Everything appended so far, also while the child still runs.
    std::string Read() const;
    // Lines were dropped for want of room, or (once Read was called) could not be read back.
    bool Cut() const;

private:
    struct Head;
    // The second section's bytes, mapped on first use; null when it cannot be.
    char* Overflow() const;

    HANDLE headSection_ = nullptr;
    HANDLE overflowSection_ = nullptr;
    Head* head_ = nullptr;
    mutable char* overflow_ = nullptr;
    bool ownsOverflowHandle_ = false;
    mutable bool readCut_ = false;
    DWORD error_ = ERROR_SUCCESS;
};
