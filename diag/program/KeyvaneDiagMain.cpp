// KeyvaneDiag.exe: tells support why Keyvane.exe shows a key number or its information message.
#include <windows.h>

#include "diag/program/ConsoleWait.h"
#include "diag/program/Diagnose.h"
#include "diag/program/RuntimeProcess.h"
#include "diag/program/StandardStream.h"
#include "diag/report/CommandLine.h"
#include "diag/report/JsonReport.h"
#include "diag/report/TextReport.h"
#include "diag/report/Verdict.h"
#include "text/WideText.h"

namespace {

// A report that is not written in full is an error a script must see: said where it can be, exit 74.
int WriteReport(const std::string& report, int exitCode)
{
    const DWORD error = WriteToStandardStream(STD_OUTPUT_HANDLE, report);
    if (error != ERROR_SUCCESS) {
        WriteToStandardStream(STD_ERROR_HANDLE,
                              "KeyvaneDiag：报告无法完整写出（错误 " + std::to_string(error) + "）。\r\n");
        return exit_code::kNotWritten;
    }
    return exitCode;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(Utf8FromWide(argv[i]));
    }
    const ParsedCommandLine commandLine = ParseCommandLine(arguments);
    switch (commandLine.command) {
    case DiagCommand::Help:
        return WriteReport(UsageText(), 0);
    case DiagCommand::UnknownOption:
    case DiagCommand::BadOptionValue:
        WriteToStandardStream(STD_ERROR_HANDLE, CommandLineError(commandLine) + "\r\n" + UsageText());
        return exit_code::kUsage;
    case DiagCommand::RuntimeProcess:
        return RunRuntimeProcess(commandLine.runtimeChannel);
    case DiagCommand::TextReport:
    case DiagCommand::JsonReport:
        break;
    }
    const DiagnosisFacts facts = DiagnoseKeyRuntime(commandLine.timeoutSeconds);
    const Verdict verdict = Conclude(facts);
    const int exitCode = WriteReport(
        commandLine.command == DiagCommand::JsonReport ? JsonReport(facts, verdict) : TextReport(facts, verdict), verdict.exitCode);
    if (AloneOnAVisibleConsole()) {
        WaitForAKey();
    }
    return exitCode;
}
