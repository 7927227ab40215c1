#include <gtest/gtest.h>

#include "runtime/AppPathWalk.h"

namespace {

struct WalkCase {
    const char* name;
    const char* modulePath;
    const char* installRoot;
    const char* exeDir;
};

const WalkCase kWalkCases[] = {
    {"application_folder_above_dlls", R"(D:\Prod\Application\dlls\tool.exe)", R"(D:\Prod\)", R"(D:\Prod\Application\dlls\)"},
    {"capitals_match_and_keep_case", R"(D:\Prod\APPLICATION\tool.exe)", R"(D:\Prod\)", R"(D:\Prod\APPLICATION\)"},
    {"mixed_case_startup_matches", R"(C:\Vendor Suite\StartUp\bin\tool.exe)", R"(C:\Vendor Suite\)", R"(C:\Vendor Suite\StartUp\bin\)"},
    {"near_match_wins_over_far", R"(D:\startup\x\Application\dlls\tool.exe)", R"(D:\startup\x\)", R"(D:\startup\x\Application\dlls\)"},
    {"two_application_folders_nearest_wins", R"(D:\application\a\application\tool.exe)", R"(D:\application\a\)", R"(D:\application\a\application\)"},
    {"applications_does_not_match", R"(D:\Prod\applications\tool.exe)", "", R"(D:\Prod\applications\)"},
    {"app_does_not_match", R"(D:\Prod\app\tool.exe)", "", R"(D:\Prod\app\)"},
    {"startup2_does_not_match", R"(D:\Prod\startup2\tool.exe)", "", R"(D:\Prod\startup2\)"},
    {"start_up_with_space_does_not_match", R"(D:\Prod\start up\tool.exe)", "", R"(D:\Prod\start up\)"},
    {"empty_component_does_not_match", R"(D:\Prod\\tool.exe)", "", R"(D:\Prod\\)"},
    {"own_file_name_startup", R"(D:\Tools\startup)", R"(D:\Tools\)", R"(D:\Tools\)"},
    {"no_matching_folder", R"(D:\Tools\tool.exe)", "", R"(D:\Tools\)"},
    {"unc_path_without_match", R"(\\server\share\tool.exe)", "", R"(\\server\share\)"},
    {"unc_path_with_match", R"(\\server\share\Application\dlls\tool.exe)", R"(\\server\share\)", R"(\\server\share\Application\dlls\)"},
    {"match_at_the_top_leaves_nothing", R"(application\tool.exe)", "", "application\\"},
    {"forward_slash_is_an_ordinary_byte", R"(D:/Prod/application/tool.exe)", "", R"(D:/Prod/application/tool.exe\)"},
    {"bytes_above_7f_unchanged", "D:\\\xB2\xE2\xCA\xD4\\Application\\\xC4\xA3\xBF\xE9.exe", "D:\\\xB2\xE2\xCA\xD4\\", "D:\\\xB2\xE2\xCA\xD4\\Application\\"},
    {"high_bytes_are_not_letters", "D:\\Prod\\\xC1pplication\\tool.exe", "", "D:\\Prod\\\xC1pplication\\"},
    {"empty_path", "", "", ""},
};

class AppPathWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(AppPathWalk, GivesInstallRootAndExeDir)
{
    const WalkCase& c = GetParam();
    EXPECT_EQ(AppPathFromModulePath(InstallRoot, c.modulePath), c.installRoot);
    EXPECT_EQ(AppPathFromModulePath(ExeDir, c.modulePath), c.exeDir);
}

INSTANTIATE_TEST_SUITE_P(Paths, AppPathWalk, testing::ValuesIn(kWalkCases),
                         [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(AppPathWalkKinds, EveryKindButExeDirSelectsTheInstallRoot)
{
    const char* path = R"(D:\Prod\Application\dlls\tool.exe)";
    EXPECT_EQ(AppPathFromModulePath(static_cast<PathKind>(0), path), R"(D:\Prod\)");
    EXPECT_EQ(AppPathFromModulePath(static_cast<PathKind>(7), path), R"(D:\Prod\)");
}

TEST(AppPathWalkKinds, PathWithoutBackslashIsTakenWholeAsExeDir)
{
    EXPECT_EQ(AppPathFromModulePath(ExeDir, "tool.exe"), "tool.exe\\");
    EXPECT_EQ(AppPathFromModulePath(InstallRoot, "tool.exe"), "");
}

} // namespace
