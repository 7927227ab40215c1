#pragma once
// What KeyvaneDiag found on the dialog's way to the key number, and what it concludes. Plain
// C++: the Windows side fills the facts, the reports are composed from them. Every text is UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "keyid/KeyEnumeration.h"
#include "keyid/KeyIdVerdict.h"

// KeyvaneDiag's own path, read in full, and the dialog's beside it: the dialog's rules, the
// buffer of MAX_PATH units included, are applied to Keyvane.exe in the same folder.
struct ExecutableFacts {
    std::string path;            // KeyvaneDiag's own, as GetModuleFileNameW read it in full, in UTF-8
    bool cut = false;            // the dialog's path is longer than 259 characters: it reads it cut
    bool fullyQualified = false; // the dialog's path is
    unsigned ansiCodePage = 0;
    std::string dialogPath;      // Keyvane.exe in the same folder, as it would read its own
};

// One place where the runtime library is looked for.
struct CandidateFacts {
    std::string path;   // empty when its directory cannot be told
    bool exists = false;
    bool tried = false; // the dialog takes this one
};

struct LoadFacts {
    std::string path;          // the candidate handed to the loader; empty: none
    bool chosenExists = false; // a file-system entry lies at that path
    bool loaded = false;
    unsigned long error = 0;   // the loader's error number when it failed
    std::string errorText;     // the system's text for it
};

struct EntryPointFacts {
    std::string name;
    bool bound = false;
};

// What support asks about the file handed to the loader, read as a file (none of its code runs).
struct RuntimeFileFacts {
    bool present = false;           // a file lies at the loader's path
    unsigned long readError = 0;    // why it could not be read; 0 when it was
    std::uint64_t size = 0;
    std::string sha256;             // 64 lower-case hexadecimal digits
    bool image = false;             // a PE image, so it has a machine type
    std::uint16_t machine = 0;      // its IMAGE_FILE_HEADER.Machine
    bool versioned = false;         // it carries a VERSIONINFO resource
    std::uint16_t fileVersion[4] = {}; // its fixed file version, most significant part first
};

struct VendorCodeFacts {
    std::size_t length = 0;
    std::string sha256Prefix; // the first 8 hexadecimal digits of its SHA-256
};

// The runtime process loads, binds, queries, releases and unloads the runtime, so that a crash
// or a hang of the vendor's code cannot take the report with it.
struct RuntimeProcessFacts {
    bool needed = false;          // there was a library to load; nothing runs otherwise
    bool started = false;
    unsigned long startError = 0; // why it could not be started
    unsigned timeoutSeconds = 0;
    bool timedOut = false;        // still running when the time was up, so it was ended
    bool crashed = false;         // ended by an exception
    unsigned long exceptionCode = 0;
    std::string exceptionModule;  // the module whose code raised it; empty when not known
    bool endedByRuntime = false;  // ended during a step without an exception (ExitProcess, say)
    bool exited = false;          // it ended by itself, so exitCode holds its exit code
    unsigned long exitCode = 0;
    std::string step;             // the step under way when it crashed, stopped or ended: load, query or unload
    bool recordCut = false;       // facts did not fit into the channel: those behind the cut are missing
};

struct DiagnosisFacts {
    ExecutableFacts executable;
    CandidateFacts besideExecutable;
    CandidateFacts underInstallRoot;
    RuntimeProcessFacts runtimeProcess;
    LoadFacts load;
    RuntimeFileFacts runtimeFile;
    std::vector<EntryPointFacts> entryPoints; // the six, in binding order; empty when not loaded
    KeyQueryOutcome query;
    VendorCodeFacts vendorCode;
};

// Why the dialog shows what it shows.
enum class DiagnosisCase {
    OneKey,
    NoAnswer,          // the runtime left the answer null
    NoKey,             // an answer that names no key
    SeveralKeys,
    SameKeyRepeated,   // several identifiers, all of them the same key
    NoRuntimeFound,    // no candidate, or nothing at the chosen one
    RuntimeNotLoaded,  // a file at the chosen candidate that the loader refused
    QueryEntryMissing, // loaded, but hasp_get_info or hasp_free is missing
    RuntimeCrashed,         // the runtime's code crashed (the dialog would crash with it)
    RuntimeNotAnswering,    // it had not returned when the time was up (the dialog would hang)
    RuntimeEndedProcess,    // it ended the process without an exception (the dialog would vanish)
    RuntimeProcessNotStarted, // the runtime process could not be started
};

// What becomes of the dialog when it is closed: the runtime is unloaded only then.
enum class DialogClosing {
    Normally,
    Crashes,    // the runtime crashed while it was unloaded
    Hangs,      // it did not return from the unload
    Vanishes,   // it ended the process while it was unloaded
};

struct Verdict {
    DiagnosisCase diagnosisCase = DiagnosisCase::NoRuntimeFound;
    KeyIdVerdict shown = KeyIdVerdict::NoKey; // what the dialog decides from the same identifiers
    bool dialogStops = false;                 // the dialog would crash, hang or vanish instead of showing anything
    DialogClosing closing = DialogClosing::Normally; // after it has shown what it shows
    int exitCode = 3;
};

Verdict Conclude(const DiagnosisFacts& facts);

// The vendor code as length and digest prefix; the code itself goes no further.
VendorCodeFacts DescribeVendorCode(const char* vendorCode, const char* sha256Hex);

// "0x0001E240": eight upper-case hexadecimal digits; also for exception codes.
std::string HexIdentifier(std::uint32_t keyId);

// Stable names of the cases, for the JSON report.
const char* CaseName(DiagnosisCase diagnosisCase);

// "normally", "crashes", "hangs" or "vanishes", for the JSON report.
const char* ClosingName(DialogClosing closing);

// "1.2.3.4"; empty when the file carries no version.
std::string FileVersionText(const RuntimeFileFacts& file);

namespace exit_code {
inline constexpr int kOneKey = 0;
inline constexpr int kNoKey = 1;
inline constexpr int kSeveralIdentifiers = 2;
inline constexpr int kNoRuntime = 3;
inline constexpr int kEntryPointMissing = 4;
inline constexpr int kRuntimeCrashed = 5;
inline constexpr int kRuntimeNotAnswering = 6;
inline constexpr int kRuntimeEndedProcess = 7;
inline constexpr int kUsage = 64;           // as EX_USAGE
inline constexpr int kRuntimeProcessNotStarted = 71; // as EX_OSERR
inline constexpr int kNotWritten = 74;      // as EX_IOERR: the report could not be written in full
} // namespace exit_code
