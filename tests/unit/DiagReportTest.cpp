// KeyvaneDiag's conclusions and reports, from facts as the Windows side gathers them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "diag/report/CommandLine.h"
#include "diag/report/HexText.h"
#include "diag/report/JsonReport.h"
#include "diag/report/ReasonSentence.h"
#include "diag/report/TextReport.h"
#include "diag/report/Verdict.h"
#include "DiagFactsOf.h"
#include "RowNames.h"
#include "runtime/KeyRuntimeApi.h"

namespace {

// SHA-256 of "abc", the published test vector.
const char kAbcSha256[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

DiagnosisFacts Loaded(KeyQueryOutcome query)
{
    DiagnosisFacts facts;
    facts.executable = ExecutableAt("C:\\岚拓\\KeyvaneDiag.exe", false, true, 936, "");
    facts.besideExecutable = CandidateAt("C:\\岚拓\\liblthasp.dll", true, true);
    facts.load.path = facts.besideExecutable.path;
    facts.load.chosenExists = true;
    facts.load.loaded = true;
    for (const char* name : kKeyRuntimeEntryPointNames) {
        facts.entryPoints.push_back({name, true});
    }
    facts.query = std::move(query);
    facts.vendorCode = DescribeVendorCode("abc", kAbcSha256);
    return facts;
}

KeyQueryOutcome Answered(KeyIdList keyIds)
{
    KeyQueryOutcome query;
    query.asked = true;
    query.answered = true;
    query.answerLength = 100;
    query.keyPieces = keyIds.size();
    query.keyIds = std::move(keyIds);
    return query;
}

DiagnosisFacts NullAnswer()
{
    KeyQueryOutcome query;
    query.asked = true;
    query.status = 7;
    return Loaded(query);
}

DiagnosisFacts NotLoaded(std::string chosen, bool chosenExists, unsigned long error)
{
    DiagnosisFacts facts = Loaded({});
    facts.entryPoints.clear();
    facts.load = {std::move(chosen), chosenExists, false, error, "text"};
    return facts;
}

DiagnosisFacts WithoutQueryEntry()
{
    DiagnosisFacts facts = Loaded({});
    facts.entryPoints[5].bound = false;
    return facts;
}

struct ConclusionCase {
    const char* name;
    DiagnosisFacts facts;
    DiagnosisCase diagnosisCase;
    KeyIdVerdict shown;
    int exitCode;
};

KEYVANE_NAMED_ROW(ConclusionCase)

const ConclusionCase kConclusionCases[] = {
    {"one_key", Loaded(Answered({777})), DiagnosisCase::OneKey, KeyIdVerdict::OneKey, 0},
    {"no_key", Loaded(Answered({})), DiagnosisCase::NoKey, KeyIdVerdict::NoKey, 1},
    {"null_answer", NullAnswer(), DiagnosisCase::NoAnswer, KeyIdVerdict::NoKey, 1},
    {"two_keys", Loaded(Answered({111, 222})), DiagnosisCase::SeveralKeys, KeyIdVerdict::SeveralKeys, 2},
    {"same_key_twice", Loaded(Answered({111, 111})), DiagnosisCase::SameKeyRepeated, KeyIdVerdict::SeveralKeys, 2},
    {"a_key_twice_and_another", Loaded(Answered({111, 111, 222})), DiagnosisCase::SeveralKeys, KeyIdVerdict::SeveralKeys, 2},
    {"no_candidate", NotLoaded("", false, 0), DiagnosisCase::NoRuntimeFound, KeyIdVerdict::NoKey, 3},
    {"nothing_at_the_candidate", NotLoaded("C:\\a\\liblthasp.dll", false, 126), DiagnosisCase::NoRuntimeFound, KeyIdVerdict::NoKey, 3},
    {"refused_by_the_loader", NotLoaded("C:\\a\\liblthasp.dll", true, 193), DiagnosisCase::RuntimeNotLoaded, KeyIdVerdict::NoKey, 3},
    {"own_library_missing", NotLoaded("C:\\a\\liblthasp.dll", true, 126), DiagnosisCase::RuntimeNotLoaded, KeyIdVerdict::NoKey, 3},
    {"query_entry_missing", WithoutQueryEntry(), DiagnosisCase::QueryEntryMissing, KeyIdVerdict::NoKey, 4},
};

class Conclusions : public testing::TestWithParam<ConclusionCase> {};

TEST_P(Conclusions, NameTheCaseWhatTheDialogShowsAndTheExitCode)
{
    const ConclusionCase& c = GetParam();
    const Verdict verdict = Conclude(c.facts);
    EXPECT_EQ(verdict.diagnosisCase, c.diagnosisCase) << CaseName(verdict.diagnosisCase);
    EXPECT_EQ(verdict.shown, c.shown);
    EXPECT_EQ(verdict.exitCode, c.exitCode);
    EXPECT_FALSE(ReasonSentence(c.facts, verdict).empty());
}

INSTANTIATE_TEST_SUITE_P(Facts, Conclusions, testing::ValuesIn(kConclusionCases), RowName());

TEST(VendorCodeDescription, IsTheLengthAndTheFirstEightDigitsOfItsDigest)
{
    const VendorCodeFacts facts = DescribeVendorCode("abc", kAbcSha256);
    EXPECT_EQ(facts.length, 3u);
    EXPECT_EQ(facts.sha256Prefix, "ba7816bf");
}

TEST(HexIdentifier, HasEightUpperCaseDigits)
{
    EXPECT_EQ(HexIdentifier(777), "0x00000309");
    EXPECT_EQ(HexIdentifier(4294967295u), "0xFFFFFFFF");
    EXPECT_EQ(HexIdentifier(0xABCDEF), "0x00ABCDEF");
}

TEST(JsonReport, HoldsTheDocumentedKeysWithTheFactsAndCrLfLineEnds)
{
    DiagnosisFacts facts = Loaded(Answered({111, 222}));
    facts.query.status = 5;
    const std::string text = JsonReport(facts, Conclude(facts));
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "a bare line feed at " << at;
    }
    const nlohmann::json report = nlohmann::json::parse(text);
    EXPECT_EQ(report["executable"]["path"], "C:\\岚拓\\KeyvaneDiag.exe");
    EXPECT_EQ(report["executable"]["ansiCodePage"], 936);
    EXPECT_EQ(report["candidates"][0]["place"], "besideExecutable");
    EXPECT_EQ(report["candidates"][1]["place"], "underInstallRoot");
    EXPECT_TRUE(report["candidates"][1]["path"].is_null());
    EXPECT_EQ(report["load"]["loaded"], true);
    EXPECT_EQ(report["entryPoints"].size(), 6u);
    EXPECT_EQ(report["entryPoints"]["hasp_get_info"], true);
    EXPECT_EQ(report["query"]["status"], 5);
    EXPECT_EQ(report["query"]["keyPieces"], 2);
    EXPECT_EQ(report["query"]["identifiers"][1]["decimal"], 222);
    EXPECT_EQ(report["query"]["identifiers"][1]["hex"], "0x000000DE");
    EXPECT_EQ(report["vendorCode"]["length"], 3);
    EXPECT_EQ(report["vendorCode"]["sha256Prefix"], "ba7816bf");
    EXPECT_EQ(report["verdict"]["case"], "severalKeys");
    EXPECT_EQ(report["verdict"]["shows"], "message");
    EXPECT_TRUE(report["verdict"]["number"].is_null());
    EXPECT_EQ(report["verdict"]["exitCode"], 2);
}

TEST(JsonReport, WithoutALoadedRuntimeHasNoEntryPointsAndNoStatus)
{
    const DiagnosisFacts facts = NotLoaded("C:\\a\\liblthasp.dll", true, 193);
    const nlohmann::json report = nlohmann::json::parse(JsonReport(facts, Conclude(facts)));
    EXPECT_TRUE(report["entryPoints"].is_null());
    EXPECT_TRUE(report["query"]["status"].is_null());
    EXPECT_EQ(report["query"]["asked"], false);
    EXPECT_EQ(report["load"]["error"], 193);
    EXPECT_EQ(report["verdict"]["case"], "runtimeNotLoaded");
}

TEST(TextReport, EndsEveryLineWithCrLfAndCarriesTheNumberAndThePath)
{
    const DiagnosisFacts facts = Loaded(Answered({4242}));
    const std::string text = TextReport(facts, Conclude(facts));
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "a bare line feed at " << at;
    }
    EXPECT_NE(text.find("对话框显示：编号 4242"), std::string::npos) << text;
    EXPECT_NE(text.find("C:\\岚拓\\KeyvaneDiag.exe"), std::string::npos);
    EXPECT_NE(text.find("4242（0x00001092）"), std::string::npos);
    EXPECT_NE(text.find("退出码：0"), std::string::npos);
}

struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    DiagCommand command;
    std::string error; // what is said about the command line, in one line; empty: nothing
    unsigned timeoutSeconds = 30;
    const char* runtimeChannel = "";
};

KEYVANE_NAMED_ROW(CommandLineCase)

// What a bad --timeout is told: the value given (or what stood in its place) and the range.
const std::string kTakes = "--timeout 需要 1 至 86400 之间的整数秒数。";
std::string BadValue(const std::string& value)
{
    return "选项 --timeout 的值“" + value + "”无效：" + kTakes;
}
std::string MissingValue(const std::string& followedBy = "")
{
    return "选项 --timeout 后面缺少秒数" + (followedBy.empty() ? std::string() : "（其后是选项 " + followedBy + "）") + "：" + kTakes;
}

const CommandLineCase kCommandLineCases[] = {
    {"no_option", {}, DiagCommand::TextReport, ""},
    {"json", {"--json"}, DiagCommand::JsonReport, ""},
    {"help", {"--help"}, DiagCommand::Help, ""},
    {"help_wins_over_json", {"--json", "--help"}, DiagCommand::Help, ""},
    {"unknown_option", {"--jsn"}, DiagCommand::UnknownOption, "未知选项：--jsn"},
    {"unknown_behind_a_known_one", {"--json", "-x"}, DiagCommand::UnknownOption, "未知选项：-x"},
    {"unknown_in_front_of_help", {"-v", "--help"}, DiagCommand::UnknownOption, "未知选项：-v"},
    {"options_are_case_sensitive", {"--JSON"}, DiagCommand::UnknownOption, "未知选项：--JSON"},
    {"empty_argument", {""}, DiagCommand::UnknownOption, "未知选项："},
    {"timeout", {"--timeout", "5"}, DiagCommand::TextReport, "", 5},
    {"timeout_with_json", {"--json", "--timeout", "1"}, DiagCommand::JsonReport, "", 1},
    {"timeout_joined", {"--timeout=86400", "--json"}, DiagCommand::JsonReport, "", 86400},
    {"timeout_zero", {"--timeout", "0"}, DiagCommand::BadOptionValue, BadValue("0"), 0},
    {"timeout_zero_joined", {"--timeout=0"}, DiagCommand::BadOptionValue, BadValue("0"), 0},
    {"timeout_of_a_fraction", {"--timeout", "1.5"}, DiagCommand::BadOptionValue, BadValue("1.5"), 0},
    {"timeout_too_long", {"--timeout", "86401"}, DiagCommand::BadOptionValue, BadValue("86401"), 0},
    {"timeout_far_too_long", {"--timeout=999999"}, DiagCommand::BadOptionValue, BadValue("999999"), 0},
    {"timeout_not_a_number", {"--timeout", "5s"}, DiagCommand::BadOptionValue, BadValue("5s"), 0},
    {"timeout_negative", {"--timeout", "-5"}, DiagCommand::BadOptionValue, BadValue("-5"), 0},
    {"timeout_without_seconds", {"--timeout"}, DiagCommand::BadOptionValue, MissingValue(), 0},
    {"timeout_joined_without_seconds", {"--timeout="}, DiagCommand::BadOptionValue, MissingValue(), 0},
    {"timeout_followed_by_another_option", {"--timeout", "--json"}, DiagCommand::BadOptionValue, MissingValue("--json"), 0},
    {"timeout_followed_by_help", {"--timeout", "/?"}, DiagCommand::BadOptionValue, MissingValue("/?"), 0},
    {"timeout_followed_by_itself", {"--timeout", "--timeout", "5"}, DiagCommand::BadOptionValue, MissingValue("--timeout"), 0},
    {"timeout_with_leading_zeros", {"--timeout", "0000000000007"}, DiagCommand::TextReport, "", 7},
    {"timeout_the_shortest", {"--timeout", "1"}, DiagCommand::TextReport, "", 1},
    {"timeout_the_longest", {"--timeout", "86400"}, DiagCommand::TextReport, "", 86400},
    {"timeout_past_any_integer", {"--timeout", "99999999999999999999999"}, DiagCommand::BadOptionValue,
     BadValue("99999999999999999999999"), 0},
    {"timeout_joined_twice", {"--timeout=--timeout=5"}, DiagCommand::BadOptionValue, BadValue("--timeout=5"), 0},
    {"help_short", {"-h"}, DiagCommand::Help, ""},
    {"help_as_windows_writes_it", {"/?"}, DiagCommand::Help, ""},
    {"help_with_a_dash_and_a_question_mark", {"-?"}, DiagCommand::Help, ""},
    {"help_in_capitals_is_unknown", {"/H"}, DiagCommand::UnknownOption, "未知选项：/H"},
    {"runtime_process", {"--runtime-process=1234"}, DiagCommand::RuntimeProcess, "", 30, "1234"},
    {"runtime_process_of_the_largest_handle", {"--runtime-process=18446744073709551615"}, DiagCommand::RuntimeProcess, "", 30,
     "18446744073709551615"},
    {"runtime_process_past_64_bits", {"--runtime-process=18446744073709551616"}, DiagCommand::UnknownOption,
     "未知选项：--runtime-process=18446744073709551616"},
    {"runtime_process_far_past_64_bits", {"--runtime-process=99999999999999999999999999"}, DiagCommand::UnknownOption,
     "未知选项：--runtime-process=99999999999999999999999999"},
    {"runtime_process_without_channel", {"--runtime-process="}, DiagCommand::UnknownOption, "未知选项：--runtime-process="},
    {"runtime_process_not_a_number", {"--runtime-process=x1"}, DiagCommand::UnknownOption, "未知选项：--runtime-process=x1"},
    {"runtime_process_after_help", {"--help", "--runtime-process=5"}, DiagCommand::UnknownOption, "未知选项：--runtime-process=5"},
    {"runtime_process_before_json", {"--runtime-process=5", "--json"}, DiagCommand::UnknownOption, "未知选项：--runtime-process=5"},
    {"the_old_name_is_unknown", {"--probe-runtime=5"}, DiagCommand::UnknownOption, "未知选项：--probe-runtime=5"},
};

class CommandLines : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLines, SelectTheReportTheUsageOrTheError)
{
    const ParsedCommandLine parsed = ParseCommandLine(GetParam().arguments);
    EXPECT_EQ(parsed.command, GetParam().command);
    EXPECT_EQ(CommandLineError(parsed), GetParam().error);
    EXPECT_EQ(parsed.timeoutSeconds, GetParam().timeoutSeconds);
    EXPECT_EQ(parsed.runtimeChannel, GetParam().runtimeChannel);
}

TEST(Usage, NamesEveryOptionAndExitCode)
{
    const std::string usage = UsageText();
    for (const char* line : {"用法：KeyvaneDiag [--json] [--timeout 秒数] [--help]\r\n", "默认 30 秒", "1 至 86400 的整数秒数",
                             "--timeout=秒数", "  0   ", "  1   ", "  2   ", "  3   ", "  4   ", "  5   运行库崩溃",
                             "  6   运行库在规定时间内没有返回", "  64  ", "  71  ", "  74  报告无法完整写出"}) {
        EXPECT_NE(usage.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(usage.find("runtime-process"), std::string::npos) << "the hidden option stays hidden";
}

// Every spelling that asks for help is one, and the usage lists them all on its line.
TEST(Usage, ListsEverySpellingOfHelp)
{
    std::string listed;
    for (const char* spelling : kHelpSpellings) {
        EXPECT_EQ(ParseCommandLine({spelling}).command, DiagCommand::Help) << spelling;
        listed += (listed.empty() ? "" : "、") + std::string(spelling);
    }
    EXPECT_EQ(listed, "--help、-h、-?、/?");
    EXPECT_NE(UsageText().find("\r\n  " + listed + "  显示本说明\r\n"), std::string::npos) << UsageText();
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLines, testing::ValuesIn(kCommandLineCases), RowName());

// Nothing was loaded because the program's own path could not be read: the reason says which
// way, cut or not fully qualified.
TEST(ReasonSentence, SaysWhetherTheProgramsPathWasCutOrIsNotFullyQualified)
{
    struct PathCase {
        const char* name;
        const char* path;
        bool cut;
        bool fullyQualified;
        const char* says;
        const char* doesNotSay;
    };
    const PathCase cases[] = {
        {"cut", "C:\\长路径\\", true, true, "被截断", "不是完整路径"},
        {"cut_and_so_not_qualified", "C:\\长路径\\", true, false, "被截断", "不是完整路径"},
        {"not_fully_qualified", "UNC\\server\\share\\KeyvaneDiag.exe", false, false, "不是完整路径", "被截断"},
        {"unreadable", "", false, false, "不是完整路径", "被截断"},
    };
    for (const PathCase& c : cases) {
        DiagnosisFacts facts;
        facts.executable = ExecutableAt(c.path, c.cut, c.fullyQualified, 936, "");
        facts.vendorCode = DescribeVendorCode("abc", kAbcSha256);
        const Verdict verdict = Conclude(facts);
        ASSERT_EQ(verdict.diagnosisCase, DiagnosisCase::NoRuntimeFound) << c.name;
        const std::string reason = ReasonSentence(facts, verdict);
        EXPECT_NE(reason.find(c.says), std::string::npos) << c.name << ": " << reason;
        EXPECT_EQ(reason.find(c.doesNotSay), std::string::npos) << c.name << ": " << reason;
    }
}

} // namespace
