#pragma once
// The two ends of the runtime process: a child of KeyvaneDiag that loads, binds, queries,
// releases and unloads the runtime, so that a crash or a hang of the vendor's code cannot take
// the report with it.
#include <functional>
#include <string>

#include "diag/report/RuntimeProcessRecord.h"

// This program's own file name in full, however long: the child is started by it (so that no
// other program can be found through the current directory or PATH), and its folder is where
// the dialog would lie. Empty when the system cannot tell.
std::wstring OwnPathInFull();

// The parent's end: runs this very program again (by its own full path) as the child, asks it
// to load the library at that path, waits for it at most the timeout, ends it when the time
// is up, and hands back how it ended with what it recorded. Meanwhile runs once, while the
// child starts (or once it could not be), and its time counts towards the timeout.
RuntimeProcessEnd RunRuntimeProcessApart(const std::wstring& runtimePath, unsigned timeoutSeconds,
                                         const std::function<void()>& meanwhile);

// The child's end (--runtime-process=<channel>): loads and binds the library the parent named,
// queries, releases and unloads it as the dialog does, recording each step into the channel.
int RunRuntimeProcess(const std::string& channel);
