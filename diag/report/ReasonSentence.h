#pragma once
// The verdict's reasons in Simplified Chinese, which both reports give.
#include <string>

#include "diag/report/DiagnosisFacts.h"
#include "diag/report/Verdict.h"

// Why the dialog shows what it shows, in one sentence (and, where a path is too long for
// Windows, one more that says so).
std::string ReasonSentence(const DiagnosisFacts& facts, const Verdict& verdict);

// What becomes of the dialog when it is closed, in one sentence, where the runtime failed while
// it was unloaded; empty otherwise.
std::string OnCloseSentence(const DiagnosisFacts& facts, const Verdict& verdict);
