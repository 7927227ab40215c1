#pragma once
// The two ends of the runtime's part (load, bind, query, free, unload), which runs in a child
// process of KeyvaneDiag so that a crash or a hang of the vendor's code cannot take the report
// with it.
#include <string>

#include "diag/Diagnosis.h"
#include "diag/ProbeRecord.h"

// The parent's end: runs this very program again (by its own full path) as the child, waits
// for it at most the timeout, ends it when the time is up, and reads what it handed back.
RuntimeProcessFacts RunRuntimePartApart(unsigned timeoutSeconds, ProbeRecord& record);

// The child's end (--probe-runtime=<channel>): locates the runtime as the dialog does, loads,
// binds, queries, releases and unloads it, recording each step into the parent's channel.
int RunRuntimePart(const std::string& channel);
