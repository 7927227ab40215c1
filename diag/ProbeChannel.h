#pragma once
// The channel through which the runtime's process hands its record back: a section of shared
// memory that the child inherits. Not a pipe: Wine's helper processes keep inherited pipe
// handles open, and a crash's helper must not be able to hold the parent up.
#include <windows.h>

#include <string>

class ProbeChannel {
public:
    // A new, empty, inheritable section (the parent's end).
    ProbeChannel();
    // The section whose handle the parent passed down (the child's end).
    explicit ProbeChannel(HANDLE inherited);
    ~ProbeChannel();
    ProbeChannel(const ProbeChannel&) = delete;
    ProbeChannel& operator=(const ProbeChannel&) = delete;

    bool Usable() const { return view_ != nullptr; }
    DWORD Error() const { return error_; }
    HANDLE Handle() const { return section_; }

    // Appends whole lines; what does not fit is dropped, never half written.
    void Append(const std::string& lines);
    // Everything appended so far, also while the child still runs.
    std::string Read() const;

private:
    struct Layout;
    HANDLE section_ = nullptr;
    Layout* view_ = nullptr;
    DWORD error_ = ERROR_SUCCESS;
};
