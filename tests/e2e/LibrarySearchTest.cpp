// Which code runs in the program: the runtime and the libraries it needs come from the runtime's
// own folder, never from the start-up directory or PATH, where an attacker plants copies; and
// the runtime is found beside an executable or under an install root whose names hold Chinese
// characters that end in the backslash's byte in GBK (read in UTF-16, they are characters like
// any other).
#include <gtest/gtest.h>

#include "DialogChecks.h"
#include "RowNames.h"
#include "standin/StandInHelper.h"

using namespace e2e;

namespace {

const wchar_t kGenuineHelper[] = L"" STANDIN_HELPER_FILE;
const wchar_t kPlantedHelper[] = L"planted\\" STANDIN_HELPER_FILE;
const wchar_t kGenuineNumber[] = L"" STANDIN_HELPER_GENUINE_KEY_ID;

const wchar_t kUnderInstallRoot[] = L"product\\application\\dlls\\x64\\";

// The program under product\application\tools, started from start\, with planted helpers in
// the start-up directory and in a folder on PATH.
Launch PlantedAround(const wchar_t* runtimeBuild, const std::wstring& runtimeFolder, bool genuineHelper)
{
    Launch launch;
    launch.runtime = Runtime::None;
    launch.executable = L"product\\application\\tools\\Keyvane.exe";
    launch.workingDirectory = L"start";
    launch.builtCopies = {
        {runtimeBuild, runtimeFolder + L"liblthasp.dll"},
        {kPlantedHelper, std::wstring(L"start\\") + kGenuineHelper},
        {kPlantedHelper, std::wstring(L"onpath\\") + kGenuineHelper},
    };
    if (genuineHelper) {
        launch.builtCopies.push_back({kGenuineHelper, runtimeFolder + kGenuineHelper});
    }
    launch.pathFolders = {L"onpath"};
    return launch;
}

// The stand-in beside an executable, or under an install root, in trees with Chinese names.
Launch InTree(const std::wstring& executable, const std::wstring& library)
{
    Launch launch;
    launch.runtime = Runtime::None;
    launch.executable = executable;
    launch.standInCopies = {library};
    return launch;
}

struct SearchCase {
    const char* name;
    Launch launch;
    const wchar_t* number; // nullptr: the information message
    bool runtimeCodeRuns;  // the stand-in's DllMain ran (and may have refused)
};

KEYVANE_NAMED_ROW(SearchCase)

const SearchCase kSearchCases[] = {
    {"helper_beside_the_runtime_under_the_install_root",
     PlantedAround(L"liblthasp-with-helper.dll", kUnderInstallRoot, true), kGenuineNumber, true},
    {"helper_beside_the_runtime_beside_the_exe",
     PlantedAround(L"liblthasp-with-helper.dll", L"product\\application\\tools\\", true), kGenuineNumber, true},
    {"helper_missing_under_the_install_root_is_never_taken_from_start_or_path",
     PlantedAround(L"liblthasp-with-helper.dll", kUnderInstallRoot, false), nullptr, false},
    {"helper_missing_beside_the_exe_is_never_taken_from_start_or_path",
     PlantedAround(L"liblthasp-with-helper.dll", L"product\\application\\tools\\", false), nullptr, false},
    {"helper_loaded_by_bare_name_at_query_time_is_found_beside_the_runtime",
     PlantedAround(L"liblthasp-loads-helper.dll", kUnderInstallRoot, true), kGenuineNumber, true},
    {"helper_loaded_by_bare_name_while_the_runtime_loads_is_found_beside_it",
     PlantedAround(L"liblthasp-loads-helper-while-loading.dll", kUnderInstallRoot, true), kGenuineNumber, true},
    // The runtime's DllMain runs, finds no helper and refuses to load.
    {"helper_missing_while_the_runtime_loads_is_never_taken_from_start_or_path",
     PlantedAround(L"liblthasp-loads-helper-while-loading.dll", kUnderInstallRoot, false), nullptr, true},
    // 淺 is 9C 5C in GBK: a byte-wise search of narrow text would cut the exe's name in half.
    {"exe_name_ending_a_character_in_the_backslash_byte_finds_the_runtime_beside_it",
     InTree(L"app\\淺Keyvane.exe", L"app\\liblthasp.dll"), L"27182818", true},
    // 誠 is D5 5C: "誠application" is one name, no application folder.
    {"cheng_application_is_no_application_folder",
     InTree(L"product\\誠application\\Keyvane.exe", L"product\\誠application\\dlls\\x64\\liblthasp.dll"), nullptr, false},
    {"qian_startup_does_not_hide_the_application_folder_above_it",
     InTree(L"product\\application\\淺startup\\Keyvane.exe", L"product\\application\\dlls\\x64\\liblthasp.dll"), L"27182818", true},
    {"chinese_folder_names_around_the_install_root",
     InTree(L"产品\\application\\工具\\Keyvane.exe", L"产品\\application\\dlls\\x64\\liblthasp.dll"), L"27182818", true},
};

class LibrarySearch : public testing::TestWithParam<SearchCase> {};

TEST_P(LibrarySearch, RunsOnlyTheRuntimesOwnCode)
{
    const SearchCase& c = GetParam();
    KeyvaneRun run(c.launch, L"search");
    ASSERT_TRUE(run.Process().Started()) << "the program could not be started: error " << run.Process().StartError();
    ExpectNumberOrMessageThenClose(run, c.number);
    if (HasFatalFailure()) {
        return;
    }

    const std::string log = ::testing::PrintToString(run.RuntimeLog());
    EXPECT_EQ(run.CountLog("helper planted load"), 0) << "planted code ran in the program: " << log;
    EXPECT_EQ(run.CountLog("helper planted ran"), 0) << log;
    EXPECT_EQ(run.CountLog("load"), c.runtimeCodeRuns ? 1 : 0) << log;
    if (c.number != nullptr && std::wstring(c.number) == kGenuineNumber) {
        EXPECT_EQ(run.CountLog("helper genuine ran"), 1) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, LibrarySearch, testing::ValuesIn(kSearchCases), RowName());

} // namespace
