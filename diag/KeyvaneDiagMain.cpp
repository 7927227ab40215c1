// KeyvaneDiag.exe: tells support why Keyvane.exe shows a key number or its information message.
#include <windows.h>

#include "diag/CommandLine.h"
#include "diag/Probe.h"
#include "diag/Reports.h"
#include "diag/StandardStream.h"
#include "diag/Utf8.h"

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(Utf8FromWide(argv[i]));
    }
    const ParsedCommandLine commandLine = ParseCommandLine(arguments);
    switch (commandLine.command) {
    case DiagCommand::Help:
        WriteToStandardStream(STD_OUTPUT_HANDLE, UsageText());
        return 0;
    case DiagCommand::UnknownOption:
        WriteToStandardStream(STD_ERROR_HANDLE, "未知选项：" + commandLine.unknownOption + "\r\n" + UsageText());
        return exit_code::kUsage;
    case DiagCommand::TextReport:
    case DiagCommand::JsonReport:
        break;
    }
    const DiagnosisFacts facts = ProbeKeyRuntime();
    const Verdict verdict = Conclude(facts);
    WriteToStandardStream(STD_OUTPUT_HANDLE, commandLine.command == DiagCommand::JsonReport ? JsonReport(facts, verdict)
                                                                                           : TextReport(facts, verdict));
    return verdict.exitCode;
}
