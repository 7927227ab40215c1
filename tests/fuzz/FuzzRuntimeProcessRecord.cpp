// Fuzzes what comes back from the runtime process, which a crashed or misbehaving runtime may
// have left in any state: the first bytes say how the process ended, the rest is its record.
// Whatever the record holds, the facts, the conclusion and both reports are made, the JSON
// report is one whole JSON object, and the text report ends every line in CR LF.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "diag/report/JsonReport.h"
#include "diag/report/RuntimeProcessRecord.h"
#include "diag/report/TextReport.h"
#include "diag/report/Verdict.h"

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
    if (size < 6) {
        return 0;
    }
    RuntimeProcessEnd end;
    end.started = (data[0] & 1) != 0;
    end.timedOut = (data[0] & 2) != 0;
    end.recordCut = (data[0] & 4) != 0;
    end.startError = data[1];
    end.exitCode = static_cast<unsigned long>(data[2]) | static_cast<unsigned long>(data[3]) << 8 |
                   static_cast<unsigned long>(data[4]) << 16 | static_cast<unsigned long>(data[5]) << 24;
    end.record.assign(reinterpret_cast<const char*>(data + 6), size - 6);

    DiagnosisFacts facts;
    facts.executable.path = "C:\\Prod\\KeyvaneDiag.exe";
    facts.executable.pathUnits = (data[0] & 8) != 0 ? 262 : facts.executable.path.size();
    facts.executable.fullyQualified = true;
    facts.load.path = "C:\\Prod\\liblthasp.dll";
    facts.load.chosenExists = (data[0] & 16) != 0;
    TakeRuntimeProcessEnd(end, 1 + data[1], facts);
    const Verdict verdict = Conclude(facts);

    const std::string json = JsonReport(facts, verdict);
    const nlohmann::json report = nlohmann::json::parse(json, nullptr, false);
    Require(!report.is_discarded() && report.is_object());
    Require(report["verdict"]["exitCode"] == verdict.exitCode);

    const std::string text = TextReport(facts, verdict);
    Require(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0);
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        Require(at > 0 && text[at - 1] == '\r');
    }
    return 0;
}
