// The dialog and KeyvaneDiag find the runtime from where they really lie, for paths that the
// ANSI code page cannot hold as they are: best-fit look-alikes, characters outside the page, a
// Chinese path longer than the buffer in GBK bytes. And only the vendor's code runs: a helper
// planted beside the executable never does. Each row checks what the user sees and which file
// the stand-in says was loaded, by the name the system holds for it. A row runs in the ANSI
// code page it names (own-location.sh starts this program once per locale); in any other page
// it is skipped.
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "DialogChecks.h"
#include "RowNames.h"
#include "standin/StandInHelper.h"

using namespace e2e;
using Json = nlohmann::json;

namespace {

const wchar_t kStandInNumber[] = L"27182818";
const wchar_t kHelperNumber[] = L"" STANDIN_HELPER_GENUINE_KEY_ID;
const DWORD kRunTimeout = 30000;

std::string Utf8(const std::wstring& text)
{
    return wintest::Narrow(text, CP_UTF8);
}

// Where the program lies and which built files lie around it, all relative to the tree.
struct Placement {
    std::wstring exeFolder; // ends in a backslash
    std::vector<std::pair<std::wstring, std::wstring>> copies; // {built file, destination}
};

struct LocationCase {
    const char* name;
    unsigned codePage;
    Placement placement;
    const wchar_t* number;      // nullptr: the information message
    std::wstring loadedRuntime; // the one library the stand-in says was loaded; empty: none
    std::wstring loadedHelper;  // the one helper that was loaded; empty: none
    DWORD loadError = 0;        // the loader's error for a loaded runtime that then refused
};

KEYVANE_NAMED_ROW(LocationCase)

// Libraries of the system's that KeyvaneDiag loads at run time (the runtime file's digest,
// version and signature): copies planted beside the program under their names never load. (Wine
// takes them before its own builtins only when told so: these tests' CMake rows tell it.)
const wchar_t* const kSystemLibrariesLoadedAtRunTime[] = {L"bcrypt.dll", L"crypt32.dll", L"wintrust.dll", L"version.dll"};

Launch LaunchOf(const Placement& placement, const wchar_t* program)
{
    Launch launch;
    launch.runtime = Runtime::None;
    launch.programBuild = program;
    launch.executable = placement.exeFolder + program;
    launch.builtCopies = placement.copies;
    return launch;
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& log, const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : log) {
        if (line.rfind(prefix, 0) == 0) {
            lines.push_back(line.substr(prefix.size()));
        }
    }
    return lines;
}

// Which runtime and helper files the stand-in says were loaded; never a planted helper. This and
// the two runs below name their caller's line in a failure.
#define ExpectLoaded(...) ExpectLoadedAt(__FILE__, __LINE__, __VA_ARGS__)
void ExpectLoadedAt(const char* file, int line, const KeyvaneRun& run, const LocationCase& c)
{
    const testing::ScopedTrace caller(file, line, "called from here");
    const std::vector<std::string> log = run.RuntimeLog();
    const std::string shown = ::testing::PrintToString(log);
    const std::vector<std::string> none;
    EXPECT_EQ(LinesStartingWith(log, "loaded-from "),
              c.loadedRuntime.empty() ? none : std::vector<std::string>{Utf8(run.Tree().Path(c.loadedRuntime))})
        << shown;
    EXPECT_EQ(LinesStartingWith(log, "helper genuine loaded-from "),
              c.loadedHelper.empty() ? none : std::vector<std::string>{Utf8(run.Tree().Path(c.loadedHelper))})
        << shown;
    EXPECT_EQ(run.CountLog("helper planted load"), 0) << "planted code ran: " << shown;
    EXPECT_EQ(run.CountLog("helper planted ran"), 0) << shown;
}

// The dialog in the placement: it shows the number or the message, and loads what the row says.
#define RunTheDialog(...) RunTheDialogAt(__FILE__, __LINE__, __VA_ARGS__)
void RunTheDialogAt(const char* file, int line, const LocationCase& c)
{
    const testing::ScopedTrace caller(file, line, "called from here");
    KeyvaneRun run(LaunchOf(c.placement, L"Keyvane.exe"), L"own");
    ASSERT_TRUE(run.Process().Started()) << "error " << run.Process().StartError();
    ExpectNumberOrMessageThenClose(run, c.number);
    ExpectLoaded(run, c);
}

// KeyvaneDiag in the placement: its report agrees with the row, and it loads what the row says.
#define RunTheCompanion(...) RunTheCompanionAt(__FILE__, __LINE__, __VA_ARGS__)
void RunTheCompanionAt(const char* file, int line, const LocationCase& c)
{
    const testing::ScopedTrace caller(file, line, "called from here");
    Launch launch = LaunchOf(c.placement, L"KeyvaneDiag.exe");
    // Where a helper is planted beside it, it is planted under the system's libraries' names too.
    for (const auto& [built, destination] : c.placement.copies) {
        if (built.rfind(L"planted\\", 0) == 0) {
            const std::wstring folder = destination.substr(0, destination.rfind(L'\\') + 1);
            for (const wchar_t* library : kSystemLibrariesLoadedAtRunTime) {
                launch.builtCopies.push_back({built, folder + library});
            }
        }
    }
    launch.arguments = L"--json";
    launch.captureOutput = true;
    KeyvaneRun run(launch, L"owndiag");
    ASSERT_TRUE(run.Process().Started()) << "error " << run.Process().StartError();
    DWORD exitCode = 999;
    ASSERT_TRUE(run.Process().Wait(kRunTimeout, &exitCode)) << "KeyvaneDiag did not end";
    const std::string output = run.StandardOutput();
    const Json report = Json::parse(output, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << output;
    // The path exactly as the system holds it, whole.
    EXPECT_EQ(report["executable"]["path"], Utf8(run.Tree().Path(launch.executable))) << output;
    EXPECT_EQ(report["executable"]["cut"], false) << output;
    EXPECT_EQ(report["executable"]["fullyQualified"], true) << output;
    EXPECT_EQ(report["executable"]["ansiCodePage"], c.codePage) << output;
    if (c.number != nullptr) {
        EXPECT_EQ(report["verdict"]["shows"], "number") << output;
        EXPECT_EQ(report["verdict"]["number"], Utf8(c.number)) << output;
        EXPECT_EQ(exitCode, 0u) << output;
    } else {
        EXPECT_EQ(report["verdict"]["shows"], "message") << output;
    }
    if (!c.loadedRuntime.empty()) {
        EXPECT_EQ(report["load"]["path"], Utf8(run.Tree().Path(c.loadedRuntime))) << output;
        EXPECT_EQ(report["load"]["loaded"], c.loadError == 0) << output;
        EXPECT_EQ(report["load"]["error"], c.loadError) << output;
    }
    ExpectLoaded(run, c);
}

// The stand-in beside the program, and a copy at each look-alike path.
Placement Beside(const std::wstring& exeFolder, std::vector<std::wstring> planted = {})
{
    Placement placement{exeFolder, {{L"liblthasp.dll", exeFolder + L"liblthasp.dll"}}};
    for (const std::wstring& folder : planted) {
        placement.copies.push_back({L"liblthasp.dll", folder + L"liblthasp.dll"});
    }
    return placement;
}

const wchar_t kTools[] = L"product\\application\\tools\\";
const wchar_t kRuntimeFolder[] = L"product\\application\\dlls\\x64\\";


// The runtime under the install root, its helper beside it (or not), and a planted helper
// beside the program.
Placement HelperPlantedBesideTheProgram(const wchar_t* runtimeBuild, bool genuineHelper)
{
    Placement placement{kTools,
                        {{runtimeBuild, std::wstring(kRuntimeFolder) + L"liblthasp.dll"},
                         {L"planted\\" STANDIN_HELPER_FILE, std::wstring(kTools) + L"" STANDIN_HELPER_FILE}}};

    if (genuineHelper) {
        placement.copies.push_back({L"" STANDIN_HELPER_FILE, std::wstring(kRuntimeFolder) + L"" STANDIN_HELPER_FILE});
    }
    return placement;
}

const std::wstring kInstalledRuntime = std::wstring(kRuntimeFolder) + L"liblthasp.dll";
const std::wstring kInstalledHelper = std::wstring(kRuntimeFolder) + L"" STANDIN_HELPER_FILE;

const LocationCase kLocationCases[] = {
    // Best fit: 936 reads "â" as "a", 1252 "＼" (U+FF3C) and 932 "¥" as a backslash.
    {"a_circumflex_folder_under_936", 936, Beside(L"root\\\u00E2pp\\", {L"root\\app\\"}), kStandInNumber,
     L"root\\\u00E2pp\\liblthasp.dll", L""},
    {"fullwidth_backslash_folder_under_1252", 1252, Beside(L"Prod\\x\uFF3Capp\\", {L"Prod\\x\\app\\"}), kStandInNumber,
     L"Prod\\x\uFF3Capp\\liblthasp.dll", L""},
    {"yen_sign_folder_under_932", 932, Beside(L"Prod\\x\u00A5app\\", {L"Prod\\x\\app\\"}), kStandInNumber,
     L"Prod\\x\u00A5app\\liblthasp.dll", L""},
    // Outside the code page: GBK has no Hangul, no emoji and no "ä".
    {"korean_folder_under_936", 936, Beside(L"\uD55C\uAD6D\\"), kStandInNumber, L"\uD55C\uAD6D\\liblthasp.dll", L""},
    {"emoji_folder_under_936", 936, Beside(L"\U0001F511\\"), kStandInNumber, L"\U0001F511\\liblthasp.dll", L""},
    {"a_umlaut_folder_under_936", 936, Beside(L"k\u00E4se\\"), kStandInNumber, L"k\u00E4se\\liblthasp.dll", L""},
    // "âpplication" would read as "application" and make "product\" the install root.
    {"a_circumflex_application_folder_is_none_under_936", 936,
     Placement{L"product\\\u00E2pplication\\", {{L"liblthasp.dll", L"product\\application\\dlls\\x64\\liblthasp.dll"}}},
     nullptr, L"", L""},
    // The exe's folder is out of the library search: a helper planted there never runs.
    {"imported_helper_beside_the_runtime", 936, HelperPlantedBesideTheProgram(L"liblthasp-with-helper.dll", true),
     kHelperNumber, kInstalledRuntime, kInstalledHelper},
    {"imported_helper_missing", 936, HelperPlantedBesideTheProgram(L"liblthasp-with-helper.dll", false), nullptr, L"", L""},
    {"helper_loaded_by_bare_name_beside_the_runtime", 936,
     HelperPlantedBesideTheProgram(L"liblthasp-loads-helper.dll", true), kHelperNumber, kInstalledRuntime, kInstalledHelper},
    {"helper_loaded_by_bare_name_missing", 936, HelperPlantedBesideTheProgram(L"liblthasp-loads-helper.dll", false),
     nullptr, kInstalledRuntime, L""},
    // The same from the runtime's DllMain, while it is itself being loaded; without its helper
    // it refuses to load (ERROR_DLL_INIT_FAILED).
    {"helper_loaded_by_bare_name_while_the_runtime_loads", 936,
     HelperPlantedBesideTheProgram(L"liblthasp-loads-helper-while-loading.dll", true), kHelperNumber, kInstalledRuntime,
     kInstalledHelper},
    {"helper_loaded_by_bare_name_while_the_runtime_loads_missing", 936,
     HelperPlantedBesideTheProgram(L"liblthasp-loads-helper-while-loading.dll", false), nullptr, kInstalledRuntime, L"",
     ERROR_DLL_INIT_FAILED},
};

class OwnLocation : public testing::TestWithParam<LocationCase> {};

TEST_P(OwnLocation, DialogLoadsOnlyTheRuntimeWhereItLies)
{
    if (GetACP() != GetParam().codePage) {
        GTEST_SKIP() << "for code page " << GetParam().codePage;
    }
    RunTheDialog(GetParam());
}

TEST_P(OwnLocation, CompanionReportsThePathAndLoadsOnlyTheRuntimeWhereItLies)
{
    if (GetACP() != GetParam().codePage) {
        GTEST_SKIP() << "for code page " << GetParam().codePage;
    }
    RunTheCompanion(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Trees, OwnLocation, testing::ValuesIn(kLocationCases), RowName());

// A Chinese path of fewer than 260 UTF-16 units but more than 259 GBK bytes, with the stand-in
// in every folder above the program: a reading cut at its 259th byte would take one of those.
LocationCase LongChinesePath(const wchar_t* label, const wchar_t* program)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The tree's root as TempTree names it, with room for the counter's digits.
    const std::size_t root = std::wcslen(temp) + std::wstring(L"kv--").size() + std::wcslen(label) +
                             std::to_wstring(GetCurrentProcessId()).size() + 4;
    const std::size_t budget = MAX_PATH - 1 - root - 1 - std::wcslen(program) - 4;
    const std::wstring characters = L"岚拓加密锁诊断程序测试目录长路径";
    std::wstring folders;
    std::vector<std::wstring> ancestors{L""};
    std::size_t used = 0;
    while (used + 41 <= budget) {
        std::wstring name;
        for (std::size_t i = 0; i < 40; ++i) {
            name += characters[(used + i) % characters.size()];
        }
        folders += name + L"\\";
        used += 41;
        ancestors.push_back(folders);
    }
    ancestors.pop_back(); // the program's own folder holds the genuine copy
    LocationCase c{"long_chinese_path", 936, Beside(folders, ancestors), kStandInNumber, folders + L"liblthasp.dll", L""};
    return c;
}

TEST(OwnLocationLongPath, DialogLoadsTheRuntimeBesideItNotAboveIt)
{
    if (GetACP() != 936) {
        GTEST_SKIP() << "for code page 936";
    }
    const LocationCase c = LongChinesePath(L"own", L"Keyvane.exe");
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    ASSERT_GT(wintest::Narrow(temp + c.placement.exeFolder + L"Keyvane.exe", 936).size(), 259u) << "not longer in GBK";
    RunTheDialog(c);
}

TEST(OwnLocationLongPath, CompanionLoadsTheRuntimeBesideItNotAboveIt)
{
    if (GetACP() != 936) {
        GTEST_SKIP() << "for code page 936";
    }
    RunTheCompanion(LongChinesePath(L"owndiag", L"KeyvaneDiag.exe"));
}

// Keyvane started by its short (8.3) name, by short-name.sh from the Unix side (a program that
// CreateProcess starts is told its long name under Wine), with the runtime under the install
// root: the name hides the application folder, whose long form is read. The script checks
// KeyvaneDiag the same way.
TEST(OwnLocationShortName, DialogFindsTheRuntimeUnderTheInstallRoot)
{
    const char* logPath = std::getenv("KEYVANE_ATTACH_LOG");
    const char* runtime = std::getenv("KEYVANE_ATTACH_RUNTIME");
    if (logPath == nullptr || runtime == nullptr) {
        GTEST_SKIP() << "run by short-name.sh";
    }
    DWORD processId = 0;
    ASSERT_TRUE(WaitUntil([&] { return (processId = wintest::FindProcess(L"Keyvane.exe")) != 0; }, 20000))
        << "Keyvane.exe does not run";
    KeyvaneRun run(processId, wintest::Widen(logPath));
    ExpectNumberOrMessageThenClose(run, kStandInNumber);
    EXPECT_EQ(LinesStartingWith(run.RuntimeLog(), "loaded-from "), std::vector<std::string>{runtime})
        << ::testing::PrintToString(run.RuntimeLog());
}

} // namespace
