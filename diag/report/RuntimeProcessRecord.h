#pragma once
// What passes between KeyvaneDiag and its runtime process, one line per fact: first the library
// that the parent asks it to load, then what it did, appended as each step ends, so that what was
// done before a crash, a hang or an exit still arrives. And the one reading of it: the record and
// how the process ended, as its parent saw it, become the diagnosis's facts. Plain C++ on both
// ends; the transport is the caller's.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "diag/report/DiagnosisFacts.h"
#include "diag/report/RuntimeStep.h"

// Lines, each ending in a line feed; texts are UTF-8 without line breaks. Facts are dropped
// when the channel is full; the closing lines (a step begun, the end, a crash) may also take
// the room the channel keeps back for them, so that how the process ended always arrives.
struct RecordLines {
    std::string text;
    bool closing = false;
};

namespace runtime_process_record {
RecordLines Runtime(const std::string& path); // the parent's: the library to load
RecordLines StepBegun(RuntimeStep step);
RecordLines LoadEnded(bool loaded, unsigned long error, const std::vector<EntryPointFacts>& entryPoints);
RecordLines QueryEnded(const KeyQueryOutcome& query);
RecordLines Finished();
RecordLines Crashed(unsigned long exceptionCode, const std::string& module);
} // namespace runtime_process_record

// How many bytes of these lines fit into room bytes as whole lines.
std::size_t WholeLinesThatFit(std::string_view lines, std::size_t room);

struct RuntimeProcessRecord {
    std::string runtimePath;    // the library the parent asked for; empty: none
    RuntimeStep step = RuntimeStep::None; // the last step begun
    bool finished = false;      // every step ended
    bool loadEnded = false;
    bool loaded = false;
    unsigned long loadError = 0;
    std::vector<EntryPointFacts> entryPoints;
    bool queryEnded = false;
    KeyQueryOutcome query;
    bool crashed = false;       // the process's own exception filter saw an exception
    unsigned long exceptionCode = 0;
    std::string exceptionModule;
};

// Reads the lines written so far; an unknown or cut line is skipped.
RuntimeProcessRecord ParseRuntimeProcessRecord(std::string_view text);

// How the runtime process ended, as its parent saw it.
struct RuntimeProcessEnd {
    bool started = false;
    unsigned long startError = 0;
    bool timedOut = false;        // it was ended when the time was up
    unsigned long exitCode = 0;   // when it ended by itself
    bool recordCut = false;       // the channel was full: facts behind the cut are missing
    std::string record;           // everything it wrote
};

// True for an exit code that an exception gives a process it ends: NTSTATUS's warning and error
// ranges, 0x8... and 0xC... (C++'s 0xE06D7363 too), but not the small negative numbers that
// exit(-1) and its kind give.
bool IsExceptionExitCode(unsigned long exitCode);

// Takes what the runtime process did into the facts: how it ended (crashed, stopped answering,
// ended by the runtime), the load's result, the entry points and the query. A query begun but
// not ended by a process that stopped counts as asked.
void TakeRuntimeProcessEnd(const RuntimeProcessEnd& end, unsigned timeoutSeconds, DiagnosisFacts& facts);
