#pragma once
// What KeyvaneDiag found on the dialog's way to the key number, and what it concludes. Plain
// C++: the Windows side fills the facts, the reports are composed from them. Every text is UTF-8.
#include <cstddef>
#include <string>
#include <vector>

#include "keyid/KeyEnumeration.h"
#include "keyid/KeyIdRefresh.h"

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

struct DiagnosisFacts {
    ExecutableFacts executable;
    CandidateFacts besideExecutable;
    CandidateFacts underInstallRoot;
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
};

struct Verdict {
    DiagnosisCase diagnosisCase = DiagnosisCase::NoRuntimeFound;
    KeyIdVerdict shown = KeyIdVerdict::NoKey; // what the dialog decides from the same identifiers
    int exitCode = 3;
};

Verdict Conclude(const DiagnosisFacts& facts);

// The vendor code as length and digest prefix; the code itself goes no further.
VendorCodeFacts DescribeVendorCode(const char* vendorCode, const char* sha256Hex);

// "0x0001E240": eight upper-case hexadecimal digits.
std::string HexIdentifier(std::uint32_t keyId);

// Stable names of the cases, for the JSON report.
const char* CaseName(DiagnosisCase diagnosisCase);

namespace exit_code {
inline constexpr int kOneKey = 0;
inline constexpr int kNoKey = 1;
inline constexpr int kSeveralIdentifiers = 2;
inline constexpr int kNoRuntime = 3;
inline constexpr int kEntryPointMissing = 4;
inline constexpr int kUsage = 64; // as EX_USAGE
} // namespace exit_code
