#include "diag/report/Verdict.h"

#include <algorithm>

#include "runtime/KeyRuntimeLocation.h"

namespace {

DiagnosisCase CaseOfQuery(const KeyQueryOutcome& query, KeyIdVerdict shown)
{
    switch (shown) {
    case KeyIdVerdict::OneKey:
        return DiagnosisCase::OneKey;
    case KeyIdVerdict::NoKey:
        return query.answered ? DiagnosisCase::NoKey : DiagnosisCase::NoAnswer;
    case KeyIdVerdict::SeveralKeys:
        break;
    }
    const bool allTheSame = std::all_of(query.keyIds.begin(), query.keyIds.end(),
                                        [&query](std::uint32_t keyId) { return keyId == query.keyIds.front(); });
    return allTheSame ? DiagnosisCase::SameKeyRepeated : DiagnosisCase::SeveralKeys;
}

int ExitCodeOf(DiagnosisCase diagnosisCase)
{
    switch (diagnosisCase) {
    case DiagnosisCase::OneKey:
        return exit_code::kOneKey;
    case DiagnosisCase::NoAnswer:
    case DiagnosisCase::NoKey:
        return exit_code::kNoKey;
    case DiagnosisCase::SeveralKeys:
    case DiagnosisCase::SameKeyRepeated:
        return exit_code::kSeveralIdentifiers;
    case DiagnosisCase::NoRuntimeFound:
    case DiagnosisCase::RuntimeNotLoaded:
        return exit_code::kNoRuntime;
    case DiagnosisCase::QueryEntryMissing:
        return exit_code::kEntryPointMissing;
    case DiagnosisCase::RuntimeCrashed:
        return exit_code::kRuntimeCrashed;
    case DiagnosisCase::RuntimeNotAnswering:
        return exit_code::kRuntimeNotAnswering;
    case DiagnosisCase::RuntimeEndedProcess:
        return exit_code::kRuntimeEndedProcess;
    case DiagnosisCase::RuntimeProcessNotStarted:
        break;
    }
    return exit_code::kRuntimeProcessNotStarted;
}

DialogShows ShowsOf(DiagnosisCase diagnosisCase, KeyIdVerdict shown)
{
    switch (diagnosisCase) {
    case DiagnosisCase::RuntimeCrashed:
    case DiagnosisCase::RuntimeNotAnswering:
    case DiagnosisCase::RuntimeEndedProcess:
        return DialogShows::Nothing;
    case DiagnosisCase::RuntimeProcessNotStarted:
        return DialogShows::Unknown;
    default:
        break;
    }
    return shown == KeyIdVerdict::OneKey ? DialogShows::Number : DialogShows::Message;
}

} // namespace

Verdict Conclude(const DiagnosisFacts& facts)
{
    Verdict verdict;
    // The dialog's own decision over the identifiers of the query (none when it was not made).
    verdict.shown = DecideWhatToShow(facts.query.keyIds);
    const RuntimeProcessFacts& process = facts.runtimeProcess;
    verdict.runtimeStopped = process.crashed || process.timedOut || process.endedByRuntime;
    verdict.stoppedIn = verdict.runtimeStopped ? process.step : RuntimeStep::None;
    verdict.loadInterrupted =
        verdict.runtimeStopped && (verdict.stoppedIn == RuntimeStep::None || verdict.stoppedIn == RuntimeStep::Load);
    verdict.queryInterrupted = verdict.runtimeStopped && verdict.stoppedIn == RuntimeStep::Query;
    // The dialog unloads the runtime only when it is closed: what fails then comes after what it shows.
    const bool stoppedInTheUnload = verdict.stoppedIn == RuntimeStep::Unload;
    if (stoppedInTheUnload) {
        verdict.closing = process.crashed ? DialogClosing::Crashes
                          : process.timedOut ? DialogClosing::Hangs
                                             : DialogClosing::Vanishes;
    }
    if (process.needed && !process.started) {
        verdict.diagnosisCase = DiagnosisCase::RuntimeProcessNotStarted;
        verdict.ownPathTooLong = facts.executable.pathUnits >= kPathLimit;
    } else if (verdict.runtimeStopped && !stoppedInTheUnload) {
        verdict.diagnosisCase = process.crashed    ? DiagnosisCase::RuntimeCrashed
                                : process.timedOut ? DiagnosisCase::RuntimeNotAnswering
                                                   : DiagnosisCase::RuntimeEndedProcess;
    } else if (!facts.load.loaded) {
        verdict.diagnosisCase = facts.load.chosenExists ? DiagnosisCase::RuntimeNotLoaded : DiagnosisCase::NoRuntimeFound;
    } else if (!facts.query.asked) {
        verdict.diagnosisCase = DiagnosisCase::QueryEntryMissing;
    } else {
        verdict.diagnosisCase = CaseOfQuery(facts.query, verdict.shown);
    }
    verdict.shows = ShowsOf(verdict.diagnosisCase, verdict.shown);
    verdict.exitCode = ExitCodeOf(verdict.diagnosisCase);
    return verdict;
}

const char* CaseName(DiagnosisCase diagnosisCase)
{
    switch (diagnosisCase) {
    case DiagnosisCase::OneKey:
        return "oneKey";
    case DiagnosisCase::NoAnswer:
        return "noAnswer";
    case DiagnosisCase::NoKey:
        return "noKey";
    case DiagnosisCase::SeveralKeys:
        return "severalKeys";
    case DiagnosisCase::SameKeyRepeated:
        return "sameKeyRepeated";
    case DiagnosisCase::NoRuntimeFound:
        return "noRuntimeFound";
    case DiagnosisCase::RuntimeNotLoaded:
        return "runtimeNotLoaded";
    case DiagnosisCase::QueryEntryMissing:
        return "queryEntryMissing";
    case DiagnosisCase::RuntimeCrashed:
        return "runtimeCrashed";
    case DiagnosisCase::RuntimeNotAnswering:
        return "runtimeNotAnswering";
    case DiagnosisCase::RuntimeEndedProcess:
        return "runtimeEndedProcess";
    case DiagnosisCase::RuntimeProcessNotStarted:
        break;
    }
    return "probeNotStarted"; // the name the JSON has always given it
}

const char* ShowsName(DialogShows shows)
{
    switch (shows) {
    case DialogShows::Number:
        return "number";
    case DialogShows::Nothing:
        return "nothing";
    case DialogShows::Unknown:
        return "unknown";
    case DialogShows::Message:
        break;
    }
    return "message";
}

const char* ClosingName(DialogClosing closing)
{
    switch (closing) {
    case DialogClosing::Crashes:
        return "crashes";
    case DialogClosing::Hangs:
        return "hangs";
    case DialogClosing::Vanishes:
        return "vanishes";
    case DialogClosing::Normally:
        break;
    }
    return "normally";
}
