#pragma once
// What KeyvaneDiag found on the dialog's way to the key number, and what it concludes. Plain
// C++: the Windows side fills the facts, the reports are composed from them. Every text is UTF-8.
#include <cstddef>
#include <string>
#include <vector>

#include "keyid/KeyEnumeration.h"
#include "keyid/KeyIdVerdict.h"

struct ExecutableFacts {
    std::string path; // as GetModuleFileNameW read it, in UTF-8
    bool cut = false;
    bool fullyQualified = false;
    unsigned ansiCodePage = 0;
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

struct VendorCodeFacts {
    std::size_t length = 0;
    std::string sha256Prefix; // the first 8 hexadecimal digits of its SHA-256
};

// The runtime's part (load, bind, query, free, unload) runs in a process of its own, so that a
// crash or a hang of the vendor's code cannot take the report with it.
struct RuntimeProcessFacts {
    bool needed = false;          // there was a library to load; nothing runs otherwise
    bool started = false;
    unsigned long startError = 0; // why it could not be started
    unsigned timeoutSeconds = 0;
    bool timedOut = false;        // still running when the time was up, so it was ended
    bool crashed = false;         // ended by an exception (or ended before it had finished)
    unsigned long exceptionCode = 0;
    std::string exceptionModule;  // the module the exception happened in; empty when not known
    std::string step;             // the step under way when it crashed or stopped: load, query or unload
};

struct DiagnosisFacts {
    ExecutableFacts executable;
    CandidateFacts besideExecutable;
    CandidateFacts underInstallRoot;
    RuntimeProcessFacts runtimeProcess;
    LoadFacts load;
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
    RuntimeCrashed,      // the runtime's code crashed (the dialog would crash with it)
    RuntimeNotAnswering, // it had not returned when the time was up (the dialog would hang)
    ProbeNotStarted,     // the process for the runtime's part could not be started
};

struct Verdict {
    DiagnosisCase diagnosisCase = DiagnosisCase::NoRuntimeFound;
    KeyIdVerdict shown = KeyIdVerdict::NoKey; // what the dialog decides from the same identifiers
    bool dialogStops = false;                 // the dialog would crash or hang instead of showing anything
    int exitCode = 3;
};

Verdict Conclude(const DiagnosisFacts& facts);

// The vendor code as length and digest prefix; the code itself goes no further.
VendorCodeFacts DescribeVendorCode(const char* vendorCode, const char* sha256Hex);

// "0x0001E240": eight upper-case hexadecimal digits; also for exception codes.
std::string HexIdentifier(std::uint32_t keyId);

// Stable names of the cases, for the JSON report.
const char* CaseName(DiagnosisCase diagnosisCase);

namespace exit_code {
inline constexpr int kOneKey = 0;
inline constexpr int kNoKey = 1;
inline constexpr int kSeveralIdentifiers = 2;
inline constexpr int kNoRuntime = 3;
inline constexpr int kEntryPointMissing = 4;
inline constexpr int kRuntimeCrashed = 5;
inline constexpr int kRuntimeNotAnswering = 6;
inline constexpr int kUsage = 64;           // as EX_USAGE
inline constexpr int kProbeNotStarted = 71; // as EX_OSERR
inline constexpr int kNotWritten = 74;      // as EX_IOERR: the report could not be written in full
} // namespace exit_code
