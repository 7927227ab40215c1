#pragma once
// The same facts as one JSON object (keys as docs/KeyvaneDiag.md lists them), as UTF-8 text
// with CR LF line ends.
#include <string>

#include "diag/report/DiagnosisFacts.h"
#include "diag/report/Verdict.h"

std::string JsonReport(const DiagnosisFacts& facts, const Verdict& verdict);
