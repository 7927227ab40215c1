// Fuzzes KeyvaneDiag's options: the input's NUL-separated pieces are the arguments. Every
// command line gives one command; an error is said exactly where there is one; a report's
// timeout is always within its range.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "diag/report/CommandLine.h"

namespace {

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back() += static_cast<char>(data[i]);
        }
    }
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    const bool wrong = parsed.command == DiagCommand::UnknownOption || parsed.command == DiagCommand::BadOptionValue;
    Require(CommandLineError(parsed).empty() != wrong);
    if (parsed.command == DiagCommand::TextReport || parsed.command == DiagCommand::JsonReport) {
        Require(parsed.timeoutSeconds >= kShortestTimeoutSeconds && parsed.timeoutSeconds <= kLongestTimeoutSeconds);
    }
    if (parsed.command == DiagCommand::RuntimeProcess) {
        Require(arguments.size() == 1 && !parsed.runtimeChannel.empty());
    }
    return 0;
}
