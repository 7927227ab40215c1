/*
 * Turns the diagnosis facts and the verdict into one JSON object and returns it as text. Each
 * helper builds one part as a Json value, and JsonReport puts the parts together in the order the
 * keys are to appear. Nothing is decided anew here: the sentences come from ReasonSentence and
 * OnCloseSentence, as in the text report. A value that was not obtained or does not apply is
 * mostly written as null, so that a reader can tell it from a real 0, false or empty list. No
 * state is kept between calls.
 */
#include "diag/report/JsonReport.h"

#include <nlohmann/json.hpp>

#include "diag/report/HexText.h"
#include "diag/report/ReasonSentence.h"
#include "diag/report/TrustResult.h"
#include "keyid/KeyIdConversion.h"
#include "pe/PeImage.h"

namespace {

using Json = nlohmann::ordered_json; // keys in the order a person reads them

// The explicit Json on both sides gives the conditional one type; nullptr and a string alone have
// none in common.
Json TextOrNull(const std::string& text)
{
    return text.empty() ? Json(nullptr) : Json(text);
}

Json Candidate(const char* place, const CandidateFacts& candidate)
{
    return {{"place", place},
            {"path", TextOrNull(candidate.path)},
            {"pathLength", candidate.path.empty() ? Json(nullptr) : Json(candidate.pathUnits)},
            {"tooLong", candidate.tooLong},
            {"exists", candidate.exists},
            {"tried", candidate.tried}};
}

Json Query(const KeyQueryOutcome& query, bool interrupted)
{
    // Begun as an array, so that a query without identifiers gives [] and not null.
    Json identifiers = Json::array();
    for (std::uint32_t keyId : query.keyIds) {
        identifiers.push_back({{"decimal", keyId}, {"hex", HexIdentifier(keyId)}});
    }
    // An interrupted query counts as asked but has no status of its own: the 0 in the facts is
    // only a default, and null keeps it from reading as a returned status.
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
Json RuntimeProcess(const RuntimeProcessFacts& process, const Verdict& verdict)
{
    if (!process.needed) {
        return nullptr;
    }
    // Fields that depend on how the process ended are null when that end did not occur: exitCode
    // after a timeout, exceptionCode without a crash, interruptedStep when the verdict names no
    // step. startError stays a number, 0 for a process that started.
    return {
        {"started", process.started},
        {"startError", process.startError},
        {"ownPathTooLong", verdict.ownPathTooLong},
        {"timeoutSeconds", process.timeoutSeconds},
        {"timedOut", process.timedOut},
        {"crashed", process.crashed},
        {"exceptionCode", process.crashed ? Json(HexIdentifier(process.exceptionCode)) : Json(nullptr)},
        {"exceptionModule", TextOrNull(process.crashed ? process.exceptionModule : std::string())},
        {"endedByRuntime", process.endedByRuntime},
        {"exitCode", process.exited ? Json(process.exitCode) : Json(nullptr)},
        {"interruptedStep",
         verdict.stoppedIn != RuntimeStep::None ? Json(std::string(RuntimeStepName(verdict.stoppedIn))) : Json(nullptr)},
        {"recordCut", process.recordCut},
    };
}

Json Trust(std::uint32_t result)
{
    return {{"code", HexIdentifier(result)}, {"name", TextOrNull(std::string(TrustResultName(result)))}};
}

Json Signature(const RuntimeFileFacts& file)
{
    // Null means that the signature was not checked. A file checked and found unsigned gives an
    // object with signed false, so the two stay apart.
    if (!file.signatureChecked) {
        return nullptr;
    }
    const SignatureFacts& signature = file.signature;
    // digestMatches is null for an unsigned file, because there is no signature the file could
    // match or miss. The trust result is given in both cases.
    return {
        {"signed", signature.isSigned},
        {"signer", TextOrNull(signature.signer)},
        {"issuer", TextOrNull(signature.issuer)},
        {"timeStamped", signature.timeStamped},
        {"timeStamp", TextOrNull(signature.timeStamp)},
        {"digestMatches", signature.isSigned ? Json(SignatureMatchesFile(signature)) : Json(nullptr)},
        {"trust", Trust(signature.trust)},
    };
}

// Null when nothing lies at the loader's path.
Json RuntimeFile(const RuntimeFileFacts& file)
{
    if (!file.present) {
        return nullptr;
    }
    // The two flags build on each other: a file that could not be read has no size, digest,
    // machine or version, while one that was read but not hashed lacks only the digest. The
    // signature is reported independently of both.
    const bool read = file.readError == 0;
    const bool hashed = read && file.hashError == 0;
    return {
        {"readError", file.readError},
        {"size", read ? Json(file.size) : Json(nullptr)},
        {"sha256", hashed ? Json(file.sha256) : Json(nullptr)},
        {"hashError", file.hashError},
        {"machine", read && file.image ? Json(pe::MachineName(file.machine)) : Json(nullptr)},
        {"fileVersion", read && file.versioned ? Json(FileVersionText(file)) : Json(nullptr)},
        {"signature", Signature(file)},
    };
}

} // namespace

std::string JsonReport(const DiagnosisFacts& facts, const Verdict& verdict)
{
    // Null as long as there are no entry points, which is the case whenever the runtime was not
    // loaded; an empty object would look like a finished check without results.
    Json entryPoints = nullptr;
    if (!facts.entryPoints.empty()) {
        entryPoints = Json::object();
        for (const EntryPointFacts& entry : facts.entryPoints) {
            // Keyed by name: if a name occurred twice, the later value would replace the earlier
            // one.
            entryPoints[entry.name] = entry.bound;
        }
    }
    // The library makes a braced list an object if every element is a pair that begins with a
    // string, and an array otherwise. The two candidates are objects themselves, so their list
    // becomes an array. The verdict's number takes the first identifier, so DialogShows::Number
    // requires a list that is not empty.
    const Json report = {
        {"program", "KeyvaneDiag"},
        {"version", KEYVANE_VERSION},
        {"executable",
         {{"path", facts.executable.path},
          {"pathLength", facts.executable.pathUnits},
          {"dialogPath", facts.executable.dialogPath},
          {"cut", facts.executable.cut},
          {"fullyQualified", facts.executable.fullyQualified},
          {"ansiCodePage", facts.executable.ansiCodePage}}},
        {"candidates", {Candidate("besideExecutable", facts.besideExecutable), Candidate("underInstallRoot", facts.underInstallRoot)}},
        {"runtimeProcess", RuntimeProcess(facts.runtimeProcess, verdict)},
        {"load",
         {{"path", TextOrNull(facts.load.path)},
          {"exists", facts.load.chosenExists},
          {"loaded", facts.load.loaded},
          {"error", facts.load.error},
          {"errorText", facts.load.errorText}}},
        {"runtimeFile", RuntimeFile(facts.runtimeFile)},
        {"entryPoints", entryPoints},
        {"query", Query(facts.query, verdict.queryInterrupted)},
        {"vendorCode", {{"length", facts.vendorCode.length}, {"sha256Prefix", facts.vendorCode.sha256Prefix}}},
        {"verdict",
         {{"case", CaseName(verdict.diagnosisCase)},
          {"shows", ShowsName(verdict.shows)},
          {"number", verdict.shows == DialogShows::Number ? Json(UIntToText(facts.query.keyIds.front())) : Json(nullptr)},
          {"reason", ReasonSentence(facts, verdict)},
          {"onClose", ClosingName(verdict.closing)},
          {"onCloseReason", verdict.closing != DialogClosing::Normally ? Json(OnCloseSentence(facts, verdict)) : Json(nullptr)},
          {"exitCode", verdict.exitCode}}},
    };
    // Invalid UTF-8 cannot come from the converted paths; replaced rather than thrown all the same.
    const std::string text = report.dump(2, ' ', false, Json::error_handler_t::replace);
    // A raw line feed occurs only between tokens (inside strings it is escaped): CR LF like the text report.
    std::string crlf;
    // An estimate of one line end per 16 bytes: 1600 bytes of JSON reserve 1700. More line ends
    // than that only make the string grow.
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    // dump() ends without a line end, so the last one is added here.
    return crlf + "\r\n";
}
