#pragma once
// What KeyvaneDiag found on the dialog's way to the key number. Plain C++: the Windows side fills
// the facts, the conclusion and the reports are made from them. Every text is UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diag/report/RuntimeStep.h"
#include "keyid/KeyEnumeration.h"

// KeyvaneDiag's own path, read in full, and the dialog's beside it: the dialog's rules, the
// buffer of MAX_PATH units included, are applied to Keyvane.exe in the same folder.
struct ExecutableFacts {
    std::string path;            // KeyvaneDiag's own, as GetModuleFileNameW read it in full, in UTF-8
    std::size_t pathUnits = 0;   // its length in UTF-16 units, as the system counts it
    bool cut = false;            // the dialog's path is longer than 259 units: it reads it cut
    bool fullyQualified = false; // the dialog's path is
    unsigned ansiCodePage = 0;
    std::string dialogPath;      // Keyvane.exe in the same folder, as it would read its own
};

// One place where the runtime library is looked for.
struct CandidateFacts {
    std::string path;          // empty when its directory cannot be told
    std::size_t pathUnits = 0; // its length in UTF-16 units
    bool tooLong = false;      // 260 units or more: Windows can neither test for it nor load it
    bool exists = false;
    bool tried = false;        // the dialog takes this one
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

// The file's Authenticode signature as the system reads and judges it.
struct SignatureFacts {
    bool isSigned = false;      // it carries a signature (whatever its state)
    std::string signer;         // the signing certificate's name; empty when not known
    std::string issuer;         // the name of that certificate's issuer
    bool timeStamped = false;   // the signature carries an RFC 3161 time-stamp
    std::string timeStamp;      // its time, UTC, as "2024-05-01T08:30:00Z"; empty when it cannot be read
    std::uint32_t trust = 0;    // WinVerifyTrust's result: 0 trusted, else an HRESULT
};

// What support asks about the file handed to the loader, read as a file (none of its code runs).
struct RuntimeFileFacts {
    bool present = false;           // a file lies at the loader's path
    unsigned long readError = 0;    // why it could not be read in full; 0 when it was
    unsigned long hashError = 0;    // why the system's SHA-256 could not be made; 0 when it was
    std::uint64_t size = 0;
    std::string sha256;             // 64 lower-case hexadecimal digits
    bool image = false;             // a PE image, so it has a machine type
    std::uint16_t machine = 0;      // its IMAGE_FILE_HEADER.Machine
    bool versioned = false;         // the system reads a fixed file version from it
    std::uint16_t fileVersion[4] = {}; // most significant part first
    bool signatureChecked = false;  // the system was asked about its signature
    SignatureFacts signature;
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
    RuntimeStep step = RuntimeStep::None; // the last step begun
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

// The vendor code as length and digest prefix; the code itself goes no further.
VendorCodeFacts DescribeVendorCode(const char* vendorCode, const char* sha256Hex);

// "1.2.3.4"; empty when the file carries no version.
std::string FileVersionText(const RuntimeFileFacts& file);
