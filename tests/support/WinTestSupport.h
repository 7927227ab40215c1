#pragma once
// Helpers for tests that build real directory trees and run real programs under Windows (Wine).
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace wintest {

std::wstring Widen(const std::string& text, UINT codePage = CP_ACP);
std::string Narrow(const std::wstring& text, UINT codePage = CP_ACP);

// The directory of this test program, ending in a backslash.
std::wstring ProgramDirectory();

// A fresh directory under the temporary folder, removed with everything in it on destruction.
class TempTree {
public:
    explicit TempTree(const std::wstring& label);
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::wstring& Root() const { return root_; }
    // root\relative, with the directories on the way created.
    std::wstring Path(const std::wstring& relative) const;
    std::wstring MakeDirectory(const std::wstring& relative) const;
    std::wstring CopyIn(const std::wstring& source, const std::wstring& relative) const;
    std::wstring Write(const std::wstring& relative, const std::string& bytes) const;

private:
    std::wstring root_;
};

// The path in the \\?\ form when it is too long for the plain one.
std::wstring ExtendedPath(const std::wstring& path);
void CreateDirectories(const std::wstring& path);
void RemoveTree(const std::wstring& path);
bool ReadFileBytes(const std::wstring& path, std::string& bytes);
std::vector<std::string> ReadLines(const std::wstring& path);
bool FileExists(const std::wstring& path);

// A program started in a given working directory with this process's environment, less the
// removed variables, plus the given ones.
struct LaunchSettings {
    std::wstring program;
    std::wstring arguments;
    std::wstring workingDirectory;
    std::map<std::wstring, std::wstring> environment;
    std::vector<std::wstring> removedVariables;
    // Files that receive the program's standard output and error; empty: not redirected. Files,
    // not pipes: Wine's helper processes would keep a pipe open.
    std::wstring standardOutputFile;
    std::wstring standardErrorFile;
    // Instead of the output file: an existing file or device opened as it is (Z:\dev\full), or
    // one opened only for reading, or no standard output at all.
    std::wstring standardOutputDevice;
    bool standardOutputReadOnly = false;
    bool standardOutputClosed = false;
};

class Process {
public:
    explicit Process(const LaunchSettings& settings);
    // Takes over a running process, found by its id.
    explicit Process(DWORD processId);
    ~Process(); // ends the process if it still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return info_.hProcess != nullptr; }
    DWORD StartError() const { return startError_; }
    DWORD Id() const { return info_.dwProcessId; }
    // True with the exit code when the process ended within the time.
    bool Wait(DWORD milliseconds, DWORD* exitCode = nullptr);
    bool Running();
    void Kill();

private:
    PROCESS_INFORMATION info_ = {};
    DWORD startError_ = ERROR_SUCCESS;
};

// The id of a running process with that file name whose full image path is MAX_PATH long or
// longer; 0 when none.
DWORD FindProcessWithLongImagePath(const std::wstring& exeName);
// The id of a running process with that file name; 0 when none.
DWORD FindProcess(const std::wstring& exeName);

// The Unix path of a Windows path, where Wine tells it (wine_get_unix_file_name).
std::string UnixPathOf(const std::wstring& path);

// CreateProcessW, tried again a few times, a little later each time, when it fails with
// ERROR_INTERNAL_ERROR: Wine fails a start so now and then while many programs start at once
// (seen at a load of 30 on 15 cores), though the same start succeeds a moment later. Any other
// failure is returned at once, with its error left for GetLastError.
bool CreateProcessRetried(const std::wstring& program, std::wstring& commandLine, BOOL inheritHandles, DWORD flags,
                          void* environment, const wchar_t* directory, STARTUPINFOW* startup, PROCESS_INFORMATION* info);

// Runs a program to its end; false when it does not end in time.
bool RunToEnd(const LaunchSettings& settings, DWORD milliseconds, DWORD* exitCode);

} // namespace wintest
