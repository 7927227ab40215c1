#include <nlohmann/json.hpp>

#include "diag/PeImage.h"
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
    const bool stopped = process.crashed || process.timedOut || process.endedByRuntime;
    return {
        {"started", process.started},
        {"startError", process.startError},
        {"timeoutSeconds", process.timeoutSeconds},
        {"timedOut", process.timedOut},
        {"crashed", process.crashed},
        {"exceptionCode", process.crashed ? Json(HexIdentifier(process.exceptionCode)) : Json(nullptr)},
        {"exceptionModule", PathOrNull(process.crashed ? process.exceptionModule : std::string())},
        {"endedByRuntime", process.endedByRuntime},
        {"exitCode", process.exited ? Json(process.exitCode) : Json(nullptr)},
        {"interruptedStep", stopped && !process.step.empty() ? Json(process.step) : Json(nullptr)},
        {"recordCut", process.recordCut},
    };
}

// Null when nothing lies at the loader's path.
Json RuntimeFile(const RuntimeFileFacts& file)
{
    if (!file.present) {
        return nullptr;
    }
    const bool read = file.readError == 0;
    return {
        {"readError", file.readError},
        {"size", read ? Json(file.size) : Json(nullptr)},
        {"sha256", read ? Json(file.sha256) : Json(nullptr)},
        {"machine", read && file.image ? Json(MachineName(file.machine)) : Json(nullptr)},
        {"fileVersion", read && file.versioned ? Json(FileVersionText(file)) : Json(nullptr)},
    };
}

const char* ShownName(const Verdict& verdict)
{
    if (verdict.dialogStops) {
        return "nothing";
    }
    if (verdict.diagnosisCase == DiagnosisCase::RuntimeProcessNotStarted) {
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
          {"dialogPath", facts.executable.dialogPath},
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
        {"runtimeFile", RuntimeFile(facts.runtimeFile)},
        {"entryPoints", entryPoints},
        {"query", Query(facts.query, QueryInterrupted(facts.runtimeProcess))},
        {"vendorCode", {{"length", facts.vendorCode.length}, {"sha256Prefix", facts.vendorCode.sha256Prefix}}},
        {"verdict",
         {{"case", CaseName(verdict.diagnosisCase)},
          {"shows", ShownName(verdict)},
          {"number", showsNumber ? Json(UIntToText(facts.query.keyIds.front())) : Json(nullptr)},
          {"reason", ReasonSentence(facts, verdict)},
          {"onClose", ClosingName(verdict.closing)},
          {"onCloseReason", verdict.closing != DialogClosing::Normally ? Json(OnCloseSentence(facts, verdict)) : Json(nullptr)},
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
