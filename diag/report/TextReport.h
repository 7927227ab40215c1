#pragma once
// The report for a person, in Simplified Chinese, as UTF-8 text with CR LF line ends.
#include <string>

#include "diag/report/DiagnosisFacts.h"
#include "diag/report/Verdict.h"

std::string TextReport(const DiagnosisFacts& facts, const Verdict& verdict);
