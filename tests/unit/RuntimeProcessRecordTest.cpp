// The record that the runtime process hands back: what it wrote arrives, also when it stopped
// half-way.
#include <gtest/gtest.h>

#include "diag/report/RuntimeProcessRecord.h"
#include "RowNames.h"
#include "runtime/KeyRuntimeApi.h"

namespace {

// The record's lines as text, as the channel holds them.
namespace rec {
std::string StepBegun(RuntimeStep step)
{
    return runtime_process_record::StepBegun(step).text;
}
std::string LoadEnded(bool loaded, unsigned long error, const std::vector<EntryPointFacts>& entries)
{
    return runtime_process_record::LoadEnded(loaded, error, entries).text;
}
std::string QueryEnded(const KeyQueryOutcome& query)
{
    return runtime_process_record::QueryEnded(query).text;
}
std::string Finished()
{
    return runtime_process_record::Finished().text;
}
std::string Crashed(unsigned long code, const std::string& module)
{
    return runtime_process_record::Crashed(code, module).text;
}
} // namespace rec

std::vector<EntryPointFacts> SixWithout(const std::string& missing)
{
    std::vector<EntryPointFacts> entries;
    for (const char* name : kKeyRuntimeEntryPointNames) {
        entries.push_back({name, name != missing});
    }
    return entries;
}

KeyQueryOutcome TwoKeys()
{
    KeyQueryOutcome query;
    query.asked = true;
    query.status = 4294967295u;
    query.answered = true;
    query.answerLength = 123;
    query.keyPieces = 3;
    query.keyIds = {222, 111};
    return query;
}

TEST(RuntimeProcessRecord, ARunToItsEndComesBackWhole)
{
    const std::string text = rec::StepBegun(RuntimeStep::Load) + rec::LoadEnded(true, 0, SixWithout("hasp_read")) +
                             rec::StepBegun(RuntimeStep::Query) + rec::QueryEnded(TwoKeys()) +
                             rec::StepBegun(RuntimeStep::Unload) + rec::Finished();
    const RuntimeProcessRecord record = ParseRuntimeProcessRecord(text);
    EXPECT_TRUE(record.finished);
    EXPECT_EQ(record.step, RuntimeStep::Unload);
    EXPECT_TRUE(record.loadEnded);
    EXPECT_TRUE(record.loaded);
    EXPECT_EQ(record.loadError, 0u);
    ASSERT_EQ(record.entryPoints.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(record.entryPoints[i].name, SixWithout("hasp_read")[i].name);
        EXPECT_EQ(record.entryPoints[i].bound, i != 2) << record.entryPoints[i].name;
    }
    EXPECT_TRUE(record.queryEnded);
    EXPECT_TRUE(record.query.asked);
    EXPECT_EQ(record.query.status, 4294967295u);
    EXPECT_TRUE(record.query.answered);
    EXPECT_EQ(record.query.answerLength, 123u);
    EXPECT_EQ(record.query.keyPieces, 3u);
    EXPECT_EQ(record.query.keyIds, (KeyIdList{222, 111}));
    EXPECT_FALSE(record.crashed);
}

TEST(RuntimeProcessRecord, ARefusedLoadKeepsItsErrorNumber)
{
    const RuntimeProcessRecord record = ParseRuntimeProcessRecord(rec::StepBegun(RuntimeStep::Load) + rec::LoadEnded(false, 193, {}));
    EXPECT_TRUE(record.loadEnded);
    EXPECT_FALSE(record.loaded);
    EXPECT_EQ(record.loadError, 193u);
    EXPECT_TRUE(record.entryPoints.empty());
    EXPECT_FALSE(record.queryEnded);
    EXPECT_FALSE(record.finished);
}

TEST(RuntimeProcessRecord, ACrashNamesItsCodeItsModuleAndTheStepUnderWay)
{
    const std::string text = rec::StepBegun(RuntimeStep::Load) + rec::LoadEnded(true, 0, SixWithout("")) +
                             rec::StepBegun(RuntimeStep::Query) +
                             rec::Crashed(0xC0000005, "C:\\a b\\岚拓\\liblthasp.dll");
    const RuntimeProcessRecord record = ParseRuntimeProcessRecord(text);
    EXPECT_TRUE(record.crashed);
    EXPECT_EQ(record.exceptionCode, 0xC0000005u);
    EXPECT_EQ(record.exceptionModule, "C:\\a b\\岚拓\\liblthasp.dll");
    EXPECT_EQ(record.step, RuntimeStep::Query);
    EXPECT_FALSE(record.queryEnded);
    EXPECT_FALSE(record.finished);
}

TEST(RuntimeProcessRecord, ACrashInAnUnknownModuleHasNoModule)
{
    const RuntimeProcessRecord record = ParseRuntimeProcessRecord(rec::Crashed(0xC00000FD, ""));
    EXPECT_TRUE(record.crashed);
    EXPECT_EQ(record.exceptionCode, 0xC00000FDu);
    EXPECT_EQ(record.exceptionModule, "");
}

TEST(RuntimeProcessRecord, ALineNotYetWrittenInFullIsLeftOut)
{
    const std::string whole = rec::StepBegun(RuntimeStep::Query) + rec::QueryEnded(TwoKeys());
    const RuntimeProcessRecord record = ParseRuntimeProcessRecord(whole.substr(0, whole.size() - 1));
    EXPECT_EQ(record.step, RuntimeStep::Query);
    EXPECT_TRUE(record.queryEnded);
    EXPECT_EQ(record.query.keyIds, (KeyIdList{222})) << "the cut last line counts for nothing";
}

TEST(RuntimeProcessRecord, ALineBreakInsideAPathCannotMakeAFactOfItsOwn)
{
    const RuntimeProcessRecord record = ParseRuntimeProcessRecord(rec::Crashed(1, "C:\\x\nfinished\n"));
    EXPECT_FALSE(record.finished);
    EXPECT_EQ(record.exceptionModule, "C:\\x finished ");
}

TEST(RuntimeProcessRecord, NothingWrittenIsNothingDone)
{
    const RuntimeProcessRecord record = ParseRuntimeProcessRecord("");
    EXPECT_EQ(record.step, RuntimeStep::None);
    EXPECT_FALSE(record.loadEnded || record.queryEnded || record.finished || record.crashed);
    EXPECT_FALSE(ParseRuntimeProcessRecord("bogus 1 2\nload").loadEnded);
}

// Lines of kinds it does not know, before and behind the known ones in any order, count for nothing.
TEST(RuntimeProcessRecord, UnknownLinesAreSkipped)
{
    for (const char* kind : {"bogus", "aaa", "warning", "zzz", "loads", "stepx"}) {
        const RuntimeProcessRecord record = ParseRuntimeProcessRecord(std::string(kind) + " query 1 1 1 1 1\n");
        EXPECT_EQ(record.step, RuntimeStep::None) << kind;
        EXPECT_FALSE(record.loadEnded || record.queryEnded || record.finished || record.crashed) << kind;
        EXPECT_TRUE(record.entryPoints.empty()) << kind;
        EXPECT_TRUE(record.query.keyIds.empty()) << kind;
        EXPECT_EQ(record.runtimePath, "") << kind;
    }
}

// Only "1" says yes: a flag of any other text is no.
TEST(RuntimeProcessRecord, FlagsOtherThanOneAreNo)
{
    for (const char* flag : {"2", "9", "x", "10"}) {
        const std::string f(flag);
        const RuntimeProcessRecord record =
            ParseRuntimeProcessRecord("load " + f + " 0\nentry hasp_free " + f + "\nquery " + f + " 0 " + f + " 5 1\n");
        EXPECT_FALSE(record.loaded) << flag;
        ASSERT_EQ(record.entryPoints.size(), 1u);
        EXPECT_FALSE(record.entryPoints[0].bound) << flag;
        EXPECT_FALSE(record.query.asked) << flag;
        EXPECT_FALSE(record.query.answered) << flag;
    }
}

TEST(RuntimeProcessRecord, AQueryNotAskedComesBackNotAsked)
{
    const RuntimeProcessRecord record = ParseRuntimeProcessRecord(rec::LoadEnded(true, 0, SixWithout("hasp_get_info")) +
                                                rec::QueryEnded(KeyQueryOutcome()));
    EXPECT_TRUE(record.queryEnded);
    EXPECT_FALSE(record.query.asked);
    EXPECT_FALSE(record.query.answered);
    EXPECT_EQ(record.query.status, 0u);
    EXPECT_EQ(record.query.answerLength, 0u);
    EXPECT_EQ(record.query.keyPieces, 0u);
    ASSERT_EQ(record.entryPoints.size(), 6u);
    EXPECT_FALSE(record.entryPoints[4].bound);
    EXPECT_TRUE(record.entryPoints[5].bound);
}

// A line cut behind its kind: the missing words read as empty, never past the line's end.
TEST(RuntimeProcessRecord, ALineWithoutItsWordsLeavesThemEmpty)
{
    EXPECT_EQ(ParseRuntimeProcessRecord("step\n").step, RuntimeStep::None);
    const RuntimeProcessRecord load = ParseRuntimeProcessRecord("load\n");
    EXPECT_TRUE(load.loadEnded);
    EXPECT_FALSE(load.loaded);
    EXPECT_EQ(load.loadError, 0u);
    const RuntimeProcessRecord query = ParseRuntimeProcessRecord("query 1\n");
    EXPECT_TRUE(query.queryEnded);
    EXPECT_TRUE(query.query.asked);
    EXPECT_EQ(query.query.status, 0u);
    EXPECT_FALSE(query.query.answered);
    const RuntimeProcessRecord entry = ParseRuntimeProcessRecord("entry hasp_free\n");
    ASSERT_EQ(entry.entryPoints.size(), 1u);
    EXPECT_EQ(entry.entryPoints[0].name, "hasp_free");
    EXPECT_FALSE(entry.entryPoints[0].bound);
}

TEST(RuntimeProcessRecord, ACrashLineWithoutItsModulePartHasNoModule)
{
    const RuntimeProcessRecord record = ParseRuntimeProcessRecord("crash 5\n");
    EXPECT_TRUE(record.crashed);
    EXPECT_EQ(record.exceptionCode, 5u);
    EXPECT_EQ(record.exceptionModule, "");
}

} // namespace

namespace {

struct TakeCase {
    const char* name;
    std::string record;
    bool loaded;
    unsigned long error;
    std::size_t entryPoints;
    bool asked;
    bool answered;
    KeyIdList keyIds;
};

KEYVANE_NAMED_ROW(TakeCase)

const std::vector<EntryPointFacts> kSix = {{"hasp_login", true},    {"hasp_logout", true},   {"hasp_read", true},
                                           {"hasp_write", true},    {"hasp_get_info", true}, {"hasp_free", false}};

KeyQueryOutcome OneKey()
{
    KeyQueryOutcome query;
    query.asked = true;
    query.answered = true;
    query.answerLength = 40;
    query.keyPieces = 1;
    query.keyIds = {777};
    return query;
}

const TakeCase kTakeCases[] = {
    {"nothing_written", "", false, 0, 0, false, false, {}},
    {"crashed_in_the_load", rec::StepBegun(RuntimeStep::Load), false, 0, 0, false, false, {}},
    {"refused_load", rec::StepBegun(RuntimeStep::Load) + rec::LoadEnded(false, 126, kSix), false, 126, 0, false, false, {}},
    {"loaded_then_stopped_in_the_query",
     rec::StepBegun(RuntimeStep::Load) + rec::LoadEnded(true, 0, kSix) + rec::StepBegun(RuntimeStep::Query), true, 0, 6, true,
     false, {}},
    {"queried", rec::LoadEnded(true, 0, kSix) + rec::StepBegun(RuntimeStep::Query) + rec::QueryEnded(OneKey()) +
                    rec::StepBegun(RuntimeStep::Unload),
     true, 0, 6, true, true, {777}},
    {"a_refused_load_reports_no_entry_points", rec::LoadEnded(false, 193, kSix), false, 193, 0, false, false, {}},
};

class TakingTheRecord : public testing::TestWithParam<TakeCase> {};

TEST_P(TakingTheRecord, FillsTheLoadTheEntryPointsAndTheQuery)
{
    const TakeCase& c = GetParam();
    DiagnosisFacts facts;
    facts.load.path = "C:\\x\\liblthasp.dll";
    facts.load.chosenExists = true;
    facts.query.status = 99; // nothing of an earlier value stays
    facts.query.keyIds = {1};
    RuntimeProcessEnd end;
    end.started = true;
    end.record = c.record;
    TakeRuntimeProcessEnd(end, 30, facts);
    EXPECT_EQ(facts.load.loaded, c.loaded);
    EXPECT_EQ(facts.load.error, c.error);
    EXPECT_EQ(facts.load.path, "C:\\x\\liblthasp.dll");
    EXPECT_EQ(facts.entryPoints.size(), c.entryPoints);
    if (c.entryPoints == 6) {
        EXPECT_EQ(facts.entryPoints[5].name, "hasp_free");
        EXPECT_FALSE(facts.entryPoints[5].bound);
        EXPECT_TRUE(facts.entryPoints[4].bound);
    }
    EXPECT_EQ(facts.query.asked, c.asked);
    EXPECT_EQ(facts.query.answered, c.answered);
    EXPECT_EQ(facts.query.keyIds, c.keyIds);
    EXPECT_EQ(facts.query.status, 0u);
    EXPECT_EQ(facts.query.answerLength, c.answered ? 40u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Records, TakingTheRecord, testing::ValuesIn(kTakeCases), RowName());

} // namespace

namespace {

// How the runtime process ended, as its parent saw it, becomes the facts of its end.
struct EndCase {
    const char* name;
    bool started;
    bool timedOut;
    unsigned long exitCode;
    std::string record;
    bool recordCut;
    // expected
    bool crashed;
    unsigned long exceptionCode;
    const char* module;
    bool endedByRuntime;
    bool exited;
    RuntimeStep step;
};

KEYVANE_NAMED_ROW(EndCase)

const std::string kToTheQuery = rec::StepBegun(RuntimeStep::Load) + rec::LoadEnded(true, 0, {}) + rec::StepBegun(RuntimeStep::Query);
const std::string kToTheEnd = kToTheQuery + rec::QueryEnded(KeyQueryOutcome()) + rec::StepBegun(RuntimeStep::Unload) + rec::Finished();

const EndCase kEndCases[] = {
    {"ran_to_its_end", true, false, 0, kToTheEnd, false, false, 0, "", false, true, RuntimeStep::Unload},
    {"its_filter_saw_a_crash", true, false, 0xC0000005, kToTheQuery + rec::Crashed(0xC0000005, "C:\\r\\liblthasp.dll"), false, true,
     0xC0000005, "C:\\r\\liblthasp.dll", false, true, RuntimeStep::Query},
    {"the_filter_code_wins_over_the_exit_code", true, false, 1, kToTheQuery + rec::Crashed(0xC00000FD, ""), false, true, 0xC00000FD,
     "", false, true, RuntimeStep::Query},
    {"a_fast_fail_leaves_its_code", true, false, 0xC0000409, kToTheQuery, false, true, 0xC0000409, "", false, true, RuntimeStep::Query},
    {"a_cxx_exception_code_as_exit_code", true, false, 0xE06D7363, kToTheQuery, false, true, 0xE06D7363, "", false, true, RuntimeStep::Query},
    {"a_warning_status_as_exit_code", true, false, 0x80000003, kToTheQuery, false, true, 0x80000003, "", false, true, RuntimeStep::Query},
    {"exit_process_0", true, false, 0, kToTheQuery, false, false, 0, "", true, true, RuntimeStep::Query},
    {"exit_process_3", true, false, 3, kToTheQuery, false, false, 0, "", true, true, RuntimeStep::Query},
    {"exit_minus_1_is_no_exception", true, false, 0xFFFFFFFF, kToTheQuery, false, false, 0, "", true, true, RuntimeStep::Query},
    {"exit_minus_2_is_no_exception", true, false, 0xFFFFFFFE, kToTheQuery, false, false, 0, "", true, true, RuntimeStep::Query},
    {"ended_in_the_unload", true, false, 0, kToTheQuery + rec::QueryEnded(KeyQueryOutcome()) + rec::StepBegun(RuntimeStep::Unload), false, false,
     0, "", true, true, RuntimeStep::Unload},
    {"ended_before_any_step", true, false, 0, "", false, false, 0, "", true, true, RuntimeStep::None},
    {"timed_out", true, true, 1460, kToTheQuery, false, false, 0, "", false, false, RuntimeStep::Query},
    {"timed_out_after_its_end_was_written", true, true, 1460, kToTheEnd, false, false, 0, "", false, false, RuntimeStep::Unload},
    {"record_cut", true, false, 0, kToTheEnd, true, false, 0, "", false, true, RuntimeStep::Unload},
    {"not_started", false, false, 0, kToTheEnd, false, false, 0, "", false, false, RuntimeStep::None},
};

class RuntimeProcessEnds : public testing::TestWithParam<EndCase> {};

TEST_P(RuntimeProcessEnds, AreCrashesHangsOrEndsByTheRuntime)
{
    const EndCase& c = GetParam();
    RuntimeProcessEnd end;
    end.started = c.started;
    end.startError = c.started ? 0 : 2;
    end.timedOut = c.timedOut;
    end.exitCode = c.exitCode;
    end.record = c.record;
    end.recordCut = c.recordCut;
    DiagnosisFacts facts;
    // Nothing of an earlier reading stays.
    facts.runtimeProcess.crashed = facts.runtimeProcess.timedOut = facts.runtimeProcess.endedByRuntime = true;
    facts.runtimeProcess.exceptionCode = 99;
    facts.runtimeProcess.exceptionModule = "C:\\earlier.dll";
    TakeRuntimeProcessEnd(end, 17, facts);
    const RuntimeProcessFacts& process = facts.runtimeProcess;
    EXPECT_TRUE(process.needed);
    EXPECT_EQ(process.started, c.started);
    EXPECT_EQ(process.startError, c.started ? 0u : 2u);
    EXPECT_EQ(process.timeoutSeconds, 17u);
    EXPECT_EQ(process.timedOut, c.timedOut);
    EXPECT_EQ(process.crashed, c.crashed);
    EXPECT_EQ(process.exceptionCode, c.exceptionCode);
    EXPECT_EQ(process.exceptionModule, c.module);
    EXPECT_EQ(process.endedByRuntime, c.endedByRuntime);
    EXPECT_EQ(process.exited, c.exited);
    EXPECT_EQ(process.exitCode, c.exited ? c.exitCode : 0u);
    EXPECT_EQ(process.step, c.step);
    EXPECT_EQ(process.recordCut, c.recordCut);
}

INSTANTIATE_TEST_SUITE_P(Ends, RuntimeProcessEnds, testing::ValuesIn(kEndCases), RowName());

struct FitCase {
    const char* name;
    std::string lines;
    std::size_t room;
    std::size_t fit;
};

const FitCase kFitCases[] = {
    {"all_fit", "a\nbb\n", 5, 5},
    {"more_room_than_lines", "a\nbb\n", 100, 5},
    {"the_last_line_one_byte_short", "a\nbb\n", 4, 2},
    {"exactly_the_first_line", "a\nbb\n", 2, 2},
    {"not_even_the_first_line", "abc\n", 3, 0},
    {"no_room", "a\n", 0, 0},
    {"nothing_to_fit", "", 0, 0},
};

TEST(WholeLines, FitOnlyWhole)
{
    for (const FitCase& c : kFitCases) {
        EXPECT_EQ(WholeLinesThatFit(c.lines, c.room), c.fit) << c.name;
    }
}

// Each step has one name, which reads back as the step; no other text names one.
TEST(RuntimeSteps, ReadBackByTheirNamesAndNothingElse)
{
    for (const RuntimeStep step : {RuntimeStep::Load, RuntimeStep::Query, RuntimeStep::Unload}) {
        EXPECT_FALSE(RuntimeStepName(step).empty());
        EXPECT_EQ(RuntimeStepNamed(RuntimeStepName(step)), step) << RuntimeStepName(step);
        EXPECT_EQ(ParseRuntimeProcessRecord(rec::StepBegun(step)).step, step) << RuntimeStepName(step);
    }
    EXPECT_EQ(RuntimeStepName(RuntimeStep::None), "");
    EXPECT_EQ(RuntimeStepName(RuntimeStep::Load), "load");
    EXPECT_EQ(RuntimeStepName(RuntimeStep::Query), "query");
    EXPECT_EQ(RuntimeStepName(RuntimeStep::Unload), "unload");
    for (const char* other : {"", "Load", "loads", "verify", "quer", "unload "}) {
        EXPECT_EQ(RuntimeStepNamed(other), RuntimeStep::None) << other;
    }
}

TEST(RuntimeProcessRecord, TheRuntimeLineNamesThePathWithItsBlanks)
{
    EXPECT_EQ(ParseRuntimeProcessRecord(runtime_process_record::Runtime("C:\\a b\\岚拓\\liblthasp.dll").text).runtimePath,
              "C:\\a b\\岚拓\\liblthasp.dll");
    EXPECT_TRUE(runtime_process_record::Crashed(1, "").closing);
    EXPECT_TRUE(runtime_process_record::StepBegun(RuntimeStep::Query).closing);
    EXPECT_TRUE(runtime_process_record::Finished().closing);
    EXPECT_FALSE(runtime_process_record::QueryEnded(KeyQueryOutcome()).closing);
    EXPECT_FALSE(runtime_process_record::LoadEnded(true, 0, {}).closing);
}

} // namespace
