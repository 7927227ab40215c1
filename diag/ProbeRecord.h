#pragma once
// What the process that runs the runtime's part hands back to KeyvaneDiag: one line per fact,
// appended as each step ends, so that what was done before a crash or a hang still arrives.
// Plain C++ on both ends; the transport is the caller's.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diag/Diagnosis.h"

struct ProbeRecord {
    std::string step;           // the last step begun: load, query or unload; empty: none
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

// The lines, each ending in a line feed; texts are UTF-8 without line breaks.
namespace probe_record {
std::string StepBegun(const char* step);
std::string LoadEnded(bool loaded, unsigned long error, const std::vector<EntryPointFacts>& entryPoints);
std::string QueryEnded(const KeyQueryOutcome& query);
std::string Finished();
std::string Crashed(unsigned long exceptionCode, const std::string& module);
} // namespace probe_record

// Reads the lines written so far; an unknown or cut line is skipped.
ProbeRecord ParseProbeRecord(std::string_view text);

// Takes what the runtime's process did into the facts: the load's result, the entry points and
// the query. A query begun but not ended by a process that crashed or hung counts as asked.
void TakeProbeRecord(const ProbeRecord& record, DiagnosisFacts& facts);
