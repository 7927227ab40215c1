#pragma once
// The channel through which the runtime process hands its record back: a section of shared
// memory that the child inherits. Not a pipe: Wine's helper processes keep inherited pipe
// handles open, and a crash's helper must not be able to hold the parent up.
#include <windows.h>

#include <string>

#include "diag/RuntimeProcessRecord.h"

class RuntimeProcessChannel {
public:
    // A new, empty, inheritable section (the parent's end).
    RuntimeProcessChannel();
    // The section whose handle the parent passed down (the child's end).
    explicit RuntimeProcessChannel(HANDLE inherited);
    ~RuntimeProcessChannel();
    RuntimeProcessChannel(const RuntimeProcessChannel&) = delete;
    RuntimeProcessChannel& operator=(const RuntimeProcessChannel&) = delete;

    bool Usable() const { return view_ != nullptr; }
    DWORD Error() const { return error_; }
    HANDLE Handle() const { return section_; }

    // Appends the whole lines that fit; the room kept back at the end takes only closing lines.
    // What does not fit is dropped, never half written, and the channel then says it was cut.
    void Append(const RecordLines& lines);
    // Everything appended so far, also while the child still runs.
    std::string Read() const;
    // Lines were dropped for want of room.
    bool Cut() const;

private:
    struct Layout;
    HANDLE section_ = nullptr;
    Layout* view_ = nullptr;
    DWORD error_ = ERROR_SUCCESS;
};
