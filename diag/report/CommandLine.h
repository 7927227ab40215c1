#pragma once
// KeyvaneDiag's options, and what it says about a command line it cannot follow.
#include <string>
#include <vector>

enum class DiagCommand {
    TextReport,
    JsonReport,
    Help,
    UnknownOption,
    BadOptionValue, // a known option without a value it takes
    RuntimeProcess, // the hidden one: this process is the runtime process of its parent
};

struct ParsedCommandLine {
    DiagCommand command = DiagCommand::TextReport;
    std::string unknownOption;    // the first unknown one, UTF-8
    std::string badOption;        // the option whose value is not one it takes ("--timeout")
    bool valueMissing = false;    // it was given none: it came last, or another option followed it
    std::string givenValue;       // the value given; with valueMissing, the option that followed it, if any
    unsigned timeoutSeconds = 30; // longer than any USB query takes in normal use
    std::string runtimeChannel;   // what --runtime-process= names: the parent's channel, as digits
};

// Every spelling of help that is accepted, as the usage lists them.
inline constexpr const char* kHelpSpellings[] = {"--help", "-h", "-?", "/?"};

inline constexpr unsigned kShortestTimeoutSeconds = 1;
inline constexpr unsigned kLongestTimeoutSeconds = 86400;

// The arguments behind the program's name, as UTF-8.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// What is wrong with the command line in one line, UTF-8 without its line end: the unknown
// option, or the option whose value is wrong, what was given and what it takes. Empty when
// nothing is.
std::string CommandLineError(const ParsedCommandLine& parsed);

// The usage text, UTF-8 with CR LF line ends.
std::string UsageText();
