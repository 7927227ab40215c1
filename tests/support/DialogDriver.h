#pragma once
// Runs Keyvane.exe in a fresh directory with the stand-in key runtime and inspects its windows
// from this process, as an accessibility client would.
#include <functional>
#include <memory>
#include <optional>

#include "WinTestSupport.h"

namespace e2e {

// Which library lies beside the executable.
enum class Runtime {
    StandIn,
    WithoutFree,
    WithoutGetInfo,
    None,
    NotALibrary,       // a text file by the library's name
    OtherArchitecture, // the stand-in marked as a 32-bit x86 image
    WithItsOwnLibrary,    // the stand-in that imports lthasphelper.dll, with the helper beside it
    WithoutItsOwnLibrary, // the same stand-in without its helper
    CrashesInQuery,       // the stand-in that crashes inside hasp_get_info
    NeverAnswers,         // the stand-in whose hasp_get_info never returns
};

struct Launch {
    std::map<std::wstring, std::wstring> settings; // LTHASP_STANDIN_* variables
    Runtime runtime = Runtime::StandIn;
    std::optional<std::string> answer;              // the stand-in's answer, verbatim
    std::wstring arguments;                         // the program's command line behind its name
    bool captureOutput = false;                     // standard output and error into files of the tree
    std::wstring executable = L"app\\Keyvane.exe"; // where the program lies in the tree
    std::wstring workingDirectory;                  // relative to the tree; empty: the tree
    std::vector<std::wstring> standInCopies;        // further copies of the stand-in, relative to the tree
    std::wstring programBuild = L"Keyvane.exe";     // which build of the program, copied as Keyvane.exe
    // Further built files, {file in the build's program folder, destination relative to the tree}.
    std::vector<std::pair<std::wstring, std::wstring>> builtCopies;
    std::vector<std::wstring> pathFolders; // tree folders put in front of PATH
    // With captureOutput: standard output to this device or file instead (relative to the tree
    // unless it has a drive), opened for reading only, or closed.
    std::wstring standardOutputDevice;
    bool standardOutputReadOnly = false;
    bool standardOutputClosed = false;
};

// The stand-in reporting these keys, e.g. L"111,222"; L"" for none.
Launch WithKeys(const std::wstring& keys);

class KeyvaneRun {
public:
    explicit KeyvaneRun(const Launch& launch, const std::wstring& label = L"e2e");
    // A program started elsewhere, whose stand-in records into logPath.
    KeyvaneRun(DWORD processId, const std::wstring& logPath);
    ~KeyvaneRun();

    const wintest::TempTree& Tree() const { return tree_; }
    wintest::Process& Process() { return *process_; }

    // The dialog window, once it exists; nullptr when it did not appear in time.
    HWND WaitForDialog();
    // The dialog once it is shown and has handled what was queued; nullptr when it is not shown in time.
    HWND WaitForShownDialog(DWORD milliseconds = 20000);
    HWND Dialog() const { return dialog_; }
    HWND Control(int id) const { return GetDlgItem(dialog_, id); }

    // Message boxes owned by the dialog.
    std::vector<HWND> OwnedMessageBoxes() const;
    HWND WaitForMessageBox(DWORD milliseconds = 10000);

    // What the program wrote, when the launch captured it.
    std::string StandardOutput() const;
    std::string StandardError() const;

    // Lines the stand-in recorded, and how many queries it answered.
    std::vector<std::string> RuntimeLog() const;
    int Queries() const;
    int CountLog(const std::string& line) const;
    // Empty when every answer the stand-in handed out was released exactly once and nothing
    // else was released; otherwise what went wrong.
    std::string AnswerReleaseFaults() const;

private:
    wintest::TempTree tree_;
    std::unique_ptr<wintest::Process> process_;
    std::wstring logPath_;
    HWND dialog_ = nullptr;
};

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);
// Waits until the condition holds; false when the time runs out.
bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds = 10000);
// Lets the dialog's thread handle everything queued before this call.
void Settle(HWND window);
HWND FocusOf(HWND window);
void PostKey(HWND window, UINT virtualKey);

// The information message as the message box shows it under code page 936: the program's own
// GBK bytes, decoded, so that a change of the text needs no change here (MessageTextTest pins it).
const std::wstring& InsertOneKeyText();

} // namespace e2e
