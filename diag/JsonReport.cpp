#include <nlohmann/json.hpp>

#include "diag/Reports.h"
#include "keyid/KeyIdConversion.h"

namespace {

using Json = nlohmann::ordered_json; // keys in the order a person reads them

Json PathOrNull(const std::string& path)
{
    return path.empty() ? Json(nullptr) : Json(path);
}

Json Candidate(const char* place, const CandidateFacts& candidate)
{
    return {{"place", place}, {"path", PathOrNull(candidate.path)}, {"exists", candidate.exists}, {"tried", candidate.tried}};
}

Json Query(const KeyQueryOutcome& query, bool interrupted)
{
    Json identifiers = Json::array();
    for (std::uint32_t keyId : query.keyIds) {
        identifiers.push_back({{"decimal", keyId}, {"hex", HexIdentifier(keyId)}});
    }
    return {
        {"asked", query.asked},
        {"status", query.asked && !interrupted ? Json(query.status) : Json(nullptr)},
        {"answered", query.answered},
        {"answerLength", query.answerLength},
        {"keyPieces", query.keyPieces},
        {"identifiers", identifiers},
    };
}

// Null when nothing was to be loaded, so no process was needed.
Json RuntimeProcess(const RuntimeProcessFacts& process)
{
    if (!process.needed) {
        return nullptr;
    }
    const bool stopped = process.crashed || process.timedOut;
    return {
        {"started", process.started},
        {"startError", process.startError},
        {"timeoutSeconds", process.timeoutSeconds},
        {"crashed", process.crashed},
        {"exceptionCode", process.crashed ? Json(HexIdentifier(process.exceptionCode)) : Json(nullptr)},
        {"exceptionModule", PathOrNull(process.crashed ? process.exceptionModule : std::string())},
        {"timedOut", process.timedOut},
        {"interruptedStep", stopped && !process.step.empty() ? Json(process.step) : Json(nullptr)},
    };
}

const char* ShownName(const Verdict& verdict)
{
    if (verdict.dialogStops) {
        return "nothing";
    }
    if (verdict.diagnosisCase == DiagnosisCase::ProbeNotStarted) {
        return "unknown";
    }
    return verdict.shown == KeyIdVerdict::OneKey ? "number" : "message";
}

} // namespace

std::string JsonReport(const DiagnosisFacts& facts, const Verdict& verdict)
{
    Json entryPoints = nullptr;
    if (!facts.entryPoints.empty()) {
        entryPoints = Json::object();
        for (const EntryPointFacts& entry : facts.entryPoints) {
            entryPoints[entry.name] = entry.bound;
        }
    }
    const bool showsNumber = std::string(ShownName(verdict)) == "number";
    const Json report = {
        {"program", "KeyvaneDiag"},
        {"version", KEYVANE_VERSION},
        {"executable",
         {{"path", facts.executable.path},
          {"cut", facts.executable.cut},
          {"fullyQualified", facts.executable.fullyQualified},
          {"ansiCodePage", facts.executable.ansiCodePage}}},
        {"candidates", {Candidate("besideExecutable", facts.besideExecutable), Candidate("underInstallRoot", facts.underInstallRoot)}},
        {"runtimeProcess", RuntimeProcess(facts.runtimeProcess)},
        {"load",
         {{"path", PathOrNull(facts.load.path)},
          {"exists", facts.load.chosenExists},
          {"loaded", facts.load.loaded},
          {"error", facts.load.error},
          {"errorText", facts.load.errorText}}},
        {"entryPoints", entryPoints},
        {"query", Query(facts.query, QueryInterrupted(facts.runtimeProcess))},
        {"vendorCode", {{"length", facts.vendorCode.length}, {"sha256Prefix", facts.vendorCode.sha256Prefix}}},
        {"verdict",
         {{"case", CaseName(verdict.diagnosisCase)},
          {"shows", ShownName(verdict)},
          {"number", showsNumber ? Json(UIntToText(facts.query.keyIds.front())) : Json(nullptr)},
          {"reason", ReasonSentence(facts, verdict)},
          {"exitCode", verdict.exitCode}}},
    };
    // Invalid UTF-8 cannot come from the converted paths; replaced rather than thrown all the same.
    const std::string text = report.dump(2, ' ', false, Json::error_handler_t::replace);
    // A raw line feed occurs only between tokens (inside strings it is escaped): CR LF like the text report.
    std::string crlf;
    for (char c : text) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    return crlf + "\r\n";
}
