#pragma once
// What KeyvaneDiag concludes from the facts: why the dialog shows what it shows, whether it
// shows anything at all, what becomes of it when it is closed, and the exit code. Made once, by
// Conclude; both reports read it.
#include "diag/report/DiagnosisFacts.h"
#include "keyid/KeyIdVerdict.h"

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

// What the dialog shows once it has asked.
enum class DialogShows {
    Number,  // the one key's number in its field
    Message, // the information message
    Nothing, // it crashes, hangs or vanishes with the runtime first
    Unknown, // the runtime could not be tried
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
    DialogShows shows = DialogShows::Message;
    bool runtimeStopped = false;  // the runtime process crashed, hung or was ended by the runtime
    RuntimeStep stoppedIn = RuntimeStep::None; // the step it stopped in; None: before any, or it did not stop
    bool loadInterrupted = false;  // it stopped before the load had ended
    bool queryInterrupted = false; // it stopped in the query: asked, and it never returned
    DialogClosing closing = DialogClosing::Normally; // after it has shown what it shows
    // The runtime process could not be started, and KeyvaneDiag's own path is as long as the
    // system's limit for starting a program, or longer: that, not the dialog, is why.
    bool ownPathTooLong = false;
    int exitCode = 3;
};

Verdict Conclude(const DiagnosisFacts& facts);

// Stable names, for the JSON report.
const char* CaseName(DiagnosisCase diagnosisCase);
const char* ShowsName(DialogShows shows);
const char* ClosingName(DialogClosing closing); // "normally", "crashes", "hangs" or "vanishes"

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
