#pragma once
// KeyvaneDiag's options.
#include <string>
#include <vector>

enum class DiagCommand {
    TextReport,
    JsonReport,
    Help,
    UnknownOption,
    RuntimeProcess, // the hidden one: this process is the runtime process of its parent
};

struct ParsedCommandLine {
    DiagCommand command = DiagCommand::TextReport;
    std::string unknownOption;   // the first one, UTF-8; a bad --timeout with its value
    unsigned timeoutSeconds = 30; // longer than any USB query takes in normal use
    std::string runtimeChannel;   // what --runtime-process= names: the parent's channel, as digits
};

inline constexpr unsigned kLongestTimeoutSeconds = 86400;

// The arguments behind the program's name, as UTF-8.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text, UTF-8 with CR LF line ends.
std::string UsageText();
