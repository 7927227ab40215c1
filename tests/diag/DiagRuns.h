#pragma once
// What the KeyvaneDiag tests share: KeyvaneDiag launched on trees built as the dialog's tests
// build them, the table of the fault matrix's situations that both runs use, and the checks that
// every run makes. Each check is a macro over its ...At function, which gives a failure the
// caller's file and line besides its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "DialogChecks.h"
#include "RowNames.h"

namespace diag_test {

using e2e::KeyvaneRun;
using e2e::Launch;
using e2e::Runtime;

extern const char kDemoVendorCode[];
extern const char kDemoVendorCodeSha256[];
// How long a run may take before the test calls it hung: well beyond KeyvaneDiag's own 30 s for the
// runtime process, so that a loaded machine slows a run without failing it.
inline constexpr DWORD kRunTimeout = 120000;

// KeyvaneDiag at app\ with that runtime beside it, its output captured.
Launch Diag(Runtime runtime, std::map<std::wstring, std::wstring> settings = {});
Launch DiagWithKeys(const std::wstring& keys);
// The misbehaving stand-in, told what to do.
Launch DiagMisbehaving(const std::wstring& misbehave, const std::wstring& keys);
Launch DiagUnderTheInstallRoot();
Launch DiagNothingUnderTheInstallRoot();
Launch WithArguments(Launch launch, const std::wstring& arguments);
// The same tree with the dialog in the diagnosed program's place.
Launch DialogInsteadOf(Launch launch);

struct DiagCase {
    const char* name;
    Launch launch;
    int exitCode;
    const char* caseName;
    const char* number;  // what the dialog shows; nullptr: the information message
    int triedCandidate;  // 0 beside the exe, 1 under the install root, -1 none
    bool loaded;
    long loadError;      // the loader's error number when not loaded
    bool asked;
    std::vector<std::uint32_t> identifiers;
};

// The fault matrix's situations: the reports of each (no display) and the dialog on the same tree.
extern const std::vector<DiagCase> kDiagCases;
KEYVANE_NAMED_ROW(DiagCase)

// Neither the vendor code nor its start or end appears in the output.
#define ExpectNoVendorCode(...) ExpectNoVendorCodeAt(__FILE__, __LINE__, __VA_ARGS__)
void ExpectNoVendorCodeAt(const char* file, int line, const std::string& output, const char* stream);
// The program ran to its end: the runtime loaded at most once, unloaded before the exit, each
// answer released once.
#define ExpectFinishedCleanly(...) ExpectFinishedCleanlyAt(__FILE__, __LINE__, __VA_ARGS__)
void ExpectFinishedCleanlyAt(const char* file, int line, KeyvaneRun& run, int loads, int queries);
// Waits for the run's end; its exit code (999 when it did not start or end).
#define RunToItsEnd(...) RunToItsEndAt(__FILE__, __LINE__, __VA_ARGS__)
DWORD RunToItsEndAt(const char* file, int line, KeyvaneRun& run);

// KeyvaneDiag.exe and that build of the runtime, as liblthasp.dll, in the tree's app folder:
// KeyvaneDiag's path there.
std::wstring CopyInDiagWith(const wintest::TempTree& tree, const wchar_t* runtime);

// KeyvaneDiag at that path started detached in that folder with these arguments (and these
// flags besides, CREATE_SUSPENDED say), its standard output on that inheritable handle, its
// input and error on NUL. False, with the error as the last error, when it cannot be started.
bool StartDiagDetached(const std::wstring& exe, const std::wstring& arguments, HANDLE output, const std::wstring& folder,
                       DWORD flags, PROCESS_INFORMATION& process);

struct Ending {
    bool ended;      // by itself, within the time
    DWORD exitCode;  // 999 when it cannot be read
};

// Waits at most that long for the process, ends it when the time is up, and closes its handles.
Ending WaitForItsEnd(const PROCESS_INFORMATION& process, DWORD milliseconds);

bool IsUtf8(const std::string& bytes);

} // namespace diag_test
