#pragma once
// The two reports of a diagnosis, as UTF-8 text with CR LF line ends.
#include <string>

#include "diag/Diagnosis.h"

// For a person, in Simplified Chinese.
std::string TextReport(const DiagnosisFacts& facts, const Verdict& verdict);

// One JSON object with the same facts (keys as docs/KeyvaneDiag.md lists them).
std::string JsonReport(const DiagnosisFacts& facts, const Verdict& verdict);

// The query was begun in the runtime process, which crashed, hung or ended before it returned.
bool QueryInterrupted(const RuntimeProcessFacts& process);

// The verdict's reason in one sentence.
std::string ReasonSentence(const DiagnosisFacts& facts, const Verdict& verdict);

// What becomes of the dialog when it is closed, in one sentence, where the runtime failed while
// it was unloaded; empty otherwise.
std::string OnCloseSentence(const DiagnosisFacts& facts, const Verdict& verdict);
