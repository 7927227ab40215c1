// The real program against missing, broken and hostile runtimes, answers and locations: each
// case ends in the right number or the information message, and the process closes cleanly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "DialogChecks.h"
#include "RowNames.h"
#include "res/resource.h"

using namespace e2e;
using namespace std::string_literals;

namespace {

std::string Keys(int count, const std::string& id = "")
{
    std::string answer = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<hasp_info>\n";
    for (int i = 1; i <= count; ++i) {
        answer += "  <hasp>\n    <id>" + (id.empty() ? std::to_string(i) : id) + "</id>\n  </hasp>\n";
    }
    return answer + "</hasp_info>\n";
}

std::string OneMebibyteAnswerWithOneKey()
{
    std::string answer = Keys(1, "808");
    answer.insert(answer.find("</hasp_info>"), "<!--" + std::string(1 << 20, 'x') + "-->");
    return answer;
}

struct FaultCase {
    const char* name;
    Launch launch;
    const wchar_t* number; // nullptr: the information message
    int loads;             // the stand-in's "load" records expected; -1: not checked
};

KEYVANE_NAMED_ROW(FaultCase)

Launch Make(Runtime runtime, std::map<std::wstring, std::wstring> settings = {}, std::optional<std::string> answer = {})
{
    Launch launch;
    launch.runtime = runtime;
    launch.settings = std::move(settings);
    launch.answer = std::move(answer);
    return launch;
}

Launch PlantedInStartDirectory()
{
    Launch launch = Make(Runtime::None);
    launch.executable = L"tools\\Keyvane.exe";
    launch.workingDirectory = L"start";
    launch.standInCopies = {L"start\\application\\dlls\\x64\\liblthasp.dll", L"start\\liblthasp.dll"};
    return launch;
}

const FaultCase kFaultCases[] = {
    {"no_library_anywhere", Make(Runtime::None), nullptr, 0},
    {"beside_is_not_a_library", Make(Runtime::NotALibrary), nullptr, 0},
    {"beside_is_for_another_architecture", Make(Runtime::OtherArchitecture), nullptr, 0},
    {"library_lacks_the_query", Make(Runtime::WithoutGetInfo), nullptr, 1},
    {"library_lacks_the_release", Make(Runtime::WithoutFree), nullptr, 1},
    {"query_leaves_the_answer_null", Make(Runtime::StandIn, {{L"LTHASP_STANDIN_NULL_ANSWER", L"1"}}), nullptr, 1},
    {"error_status_with_an_answer", Make(Runtime::StandIn, {{L"LTHASP_STANDIN_STATUS", L"7"}, {L"LTHASP_STANDIN_KEYS", L"99"}}), L"99", 1},
    {"empty_answer", Make(Runtime::StandIn, {}, ""), nullptr, 1},
    {"malformed_answer", Make(Runtime::StandIn, {}, "<hasp_info><hasp><id>12<hasp></id"), L"12", 1},
    {"answer_cut_inside_a_tag", Make(Runtime::StandIn, {}, "<hasp_info><hasp><id>31</id></hasp><hasp><i"), L"31", 1},
    {"one_mebibyte_answer", Make(Runtime::StandIn, {}, OneMebibyteAnswerWithOneKey()), L"808", 1},
    {"hundred_thousand_keys", Make(Runtime::StandIn, {}, Keys(100000)), nullptr, 1},
    {"bytes_above_7f", Make(Runtime::StandIn, {}, "<hasp_info>\xB9\xB7\xFF<hasp><name>\xC0\xC1\x80</name><id>456</id></hasp>\xFE</hasp_info>"), L"456", 1},
    {"nul_before_the_last_key", Make(Runtime::StandIn, {}, Keys(1, "1") + "\0"s + Keys(1, "2")), L"1", 1},
    {"library_planted_under_the_start_directory", PlantedInStartDirectory(), nullptr, 0},
};

class FaultMatrix : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrix, ShowsTheNumberOrTheMessageAndClosesCleanly)
{
    const FaultCase& c = GetParam();
    KeyvaneRun run(c.launch, L"fault");
    ASSERT_TRUE(run.Process().Started()) << "the program could not be started: error " << run.Process().StartError()
                                     << (wintest::FileExists(run.Tree().Path(c.launch.executable)) ? "" : " (not copied)");
    ExpectNumberOrMessageThenClose(run, c.number);
    if (HasFatalFailure()) {
        return;
    }
    if (c.loads >= 0) {
        EXPECT_EQ(run.CountLog("load"), c.loads) << ::testing::PrintToString(run.RuntimeLog());
    }
    EXPECT_EQ(run.CountLog("unload"), c.loads > 0 ? 1 : 0);
    EXPECT_EQ(run.AnswerReleaseFaults(), "");
    if (c.launch.runtime == Runtime::WithoutFree) {
        EXPECT_EQ(run.Queries(), 0) << "an answer that could not be released was asked for";
    }
}

TEST(MissingDialogTemplate, EndsSilentlyAfterLoadingAndUnloadingTheRuntimeOnce)
{
    Launch launch = Make(Runtime::StandIn);
    launch.programBuild = L"keyvane_without_dialog.exe";
    KeyvaneRun run(launch, L"notemplate");
    ASSERT_TRUE(run.Process().Started());
    DWORD exitCode = 1;
    ASSERT_TRUE(run.Process().Wait(15000, &exitCode)) << "the process did not end";
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(run.Dialog(), nullptr);
    EXPECT_EQ(run.CountLog("load"), 1);
    EXPECT_EQ(run.CountLog("unload"), 1);
    EXPECT_EQ(run.Queries(), 0) << "an identification ran without a dialog";
}

// A program at a path of 260 UTF-16 units, one more than the buffer holds, started by long-path.sh from
// the Unix side (Windows' CreateProcess takes no such path) in a current directory that holds the
// library under both relative names; this test finds it and checks it.
TEST(LongExecutablePath, LoadsNothingAndShowsTheMessage)
{
    const char* logPath = std::getenv("KEYVANE_ATTACH_LOG");
    if (logPath == nullptr) {
        GTEST_SKIP() << "run by long-path.sh";
    }
    DWORD processId = 0;
    ASSERT_TRUE(WaitUntil([&] { return (processId = wintest::FindProcessWithLongImagePath(L"Keyvane.exe")) != 0; }, 20000))
        << "no Keyvane.exe with a long path runs";
    KeyvaneRun run(processId, wintest::Widen(logPath));
    ASSERT_NE(run.WaitForDialog(), nullptr);
    const HWND box = run.WaitForMessageBox(20000);
    ExpectInsertOneKeyMessage(run, box);
    DismissMessage(run, box);
    ASSERT_NE(run.WaitForShownDialog(), nullptr) << "the dialog did not open";
    EXPECT_EQ(WindowText(run.Control(IDC_KEY_ID)), L"");
    ExpectClosesCleanly(run);
    EXPECT_EQ(run.CountLog("load"), 0) << "a library was loaded: " << ::testing::PrintToString(run.RuntimeLog());
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultMatrix, testing::ValuesIn(kFaultCases), RowName());

} // namespace
