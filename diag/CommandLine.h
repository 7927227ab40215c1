#pragma once
// KeyvaneDiag's options.
#include <string>
#include <vector>

enum class DiagCommand {
    TextReport,
    JsonReport,
    Help,
    UnknownOption,
};

struct ParsedCommandLine {
    DiagCommand command = DiagCommand::TextReport;
    std::string unknownOption; // the first one, UTF-8
};

// The arguments behind the program's name, as UTF-8.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text, UTF-8 with CR LF line ends.
std::string UsageText();
