#include <gtest/gtest.h>

#include "runtime/AppPathWalk.h"

namespace {

// GBK's lead bytes, as Windows reports them for code page 936.
bool IsGbkLeadByte(unsigned char byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}

struct WalkCase {
    const char* name;
    const char* modulePath;
    const char* installRoot;
    const char* exeDir;
};

void PrintTo(const WalkCase& c, std::ostream* out)
{
    *out << c.name;
}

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
    // A folder name one letter off is no install folder, wherever the letter is.
    {"last_letter_of_application_differs", R"(D:\Prod\applicatiox\tool.exe)", "", R"(D:\Prod\applicatiox\)"},
    {"last_letter_of_startup_differs", R"(D:\Prod\startuq\tool.exe)", "", R"(D:\Prod\startuq\)"},
    {"first_letter_of_application_differs", R"(D:\Prod\bpplication\tool.exe)", "", R"(D:\Prod\bpplication\)"},
    {"later_letter_of_application_differs", R"(D:\Prod\applicatioo\tool.exe)", "", R"(D:\Prod\applicatioo\)"},
    {"later_letter_of_startup_differs", R"(D:\Prod\stbrtup\tool.exe)", "", R"(D:\Prod\stbrtup\)"},
};

class AppPathWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(AppPathWalk, GivesInstallRootAndExeDir)
{
    const WalkCase& c = GetParam();
    EXPECT_EQ(AppPathFromModulePath(InstallRoot, c.modulePath, NoLeadBytes), c.installRoot);
    EXPECT_EQ(AppPathFromModulePath(ExeDir, c.modulePath, NoLeadBytes), c.exeDir);
}

INSTANTIATE_TEST_SUITE_P(Paths, AppPathWalk, testing::ValuesIn(kWalkCases),
                         [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(AppPathWalkKinds, EveryKindButExeDirSelectsTheInstallRoot)
{
    const char* path = R"(D:\Prod\Application\dlls\tool.exe)";
    EXPECT_EQ(AppPathFromModulePath(static_cast<PathKind>(0), path, NoLeadBytes), R"(D:\Prod\)");
    EXPECT_EQ(AppPathFromModulePath(static_cast<PathKind>(7), path, NoLeadBytes), R"(D:\Prod\)");
}

TEST(AppPathWalkKinds, PathWithoutBackslashIsTakenWholeAsExeDir)
{
    EXPECT_EQ(AppPathFromModulePath(ExeDir, "tool.exe", NoLeadBytes), "tool.exe\\");
    EXPECT_EQ(AppPathFromModulePath(InstallRoot, "tool.exe", NoLeadBytes), "");
}

// Paths in GBK, where 淺 (9C 5C) and 誠 (D5 5C) end in the backslash's byte.
#define QIAN "\x9C\x5C"
#define CHENG "\xD5\x5C"

const WalkCase kGbkWalkCases[] = {
    {"exe_name_with_a_5c_trail_byte", "D:\\Tools\\" QIAN "Keyvane.exe", "", "D:\\Tools\\"},
    {"folder_ending_in_a_5c_trail_byte_is_a_folder", "D:\\" QIAN "\\tool.exe", "", "D:\\" QIAN "\\"},
    {"cheng_application_is_no_application_folder", "D:\\Prod\\" CHENG "application\\tool.exe", "", "D:\\Prod\\" CHENG "application\\"},
    {"qian_startup_is_no_startup_folder_and_the_real_one_above_wins",
     "D:\\Prod\\Application\\" QIAN "startup\\tool.exe", "D:\\Prod\\", "D:\\Prod\\Application\\" QIAN "startup\\"},
    {"chinese_folders_around_a_real_application_folder", "D:\\\xB2\xE2" QIAN "\\application\\" CHENG "\\tool.exe",
     "D:\\\xB2\xE2" QIAN "\\", "D:\\\xB2\xE2" QIAN "\\application\\" CHENG "\\"},
    {"path_cut_after_a_lead_byte", "D:\\Prod\\application\\tool\x9C", "D:\\Prod\\", "D:\\Prod\\application\\"},
    {"lead_byte_before_the_last_separator_takes_it", "D:\\Prod\\application\x9C\\tool.exe", "", "D:\\Prod\\"},
    {"lead_byte_before_application_makes_another_name", "D:\\Prod\\\x81" "application\\tool.exe", "", "D:\\Prod\\\x81" "application\\"},
};

class GbkAppPathWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(GbkAppPathWalk, FindsSeparatorsAsCharacters)
{
    const WalkCase& c = GetParam();
    EXPECT_EQ(AppPathFromModulePath(InstallRoot, c.modulePath, IsGbkLeadByte), c.installRoot);
    EXPECT_EQ(AppPathFromModulePath(ExeDir, c.modulePath, IsGbkLeadByte), c.exeDir);
}

INSTANTIATE_TEST_SUITE_P(Paths, GbkAppPathWalk, testing::ValuesIn(kGbkWalkCases),
                         [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(SingleByteCodePage, EveryByteIsACharacterSoA5cByteSeparates)
{
    // In code page 1252, 0x9C is a character of its own (œ) and 0x5C behind it a backslash.
    const char* path = "D:\\Prod\\application\\x\x9C\\tool.exe";
    EXPECT_EQ(AppPathFromModulePath(InstallRoot, path, NoLeadBytes), "D:\\Prod\\");
    EXPECT_EQ(AppPathFromModulePath(ExeDir, path, NoLeadBytes), "D:\\Prod\\application\\x\x9C\\");
}

struct QualifiedCase {
    const char* name;
    const char* path;
    bool fullyQualified;
};

void PrintTo(const QualifiedCase& c, std::ostream* out)
{
    *out << c.name;
}

const QualifiedCase kQualifiedCases[] = {
    {"drive_letter_colon_backslash", R"(C:\Keyvane\Keyvane.exe)", true},
    {"small_drive_letter", R"(d:\x.exe)", true},
    {"drive_root_alone", "C:\\", true},
    {"unc_server_and_share", R"(\\server\share\Keyvane.exe)", true},
    {"unc_share_root_alone", R"(\\server\share\)", true},
    {"wine_unc_form_without_leading_backslashes", R"(UNC\server\share\Keyvane.exe)", false},
    {"drive_relative", R"(C:Keyvane.exe)", false},
    {"root_relative", R"(\Keyvane\Keyvane.exe)", false},
    {"relative", R"(application\dlls\x64\liblthasp.dll)", false},
    {"unc_server_without_share", R"(\\server\)", false},
    {"unc_share_without_its_backslash", R"(\\server\share)", false},
    {"unc_empty_server", R"(\\\share\x.exe)", false},
    {"unc_empty_share", R"(\\server\\x.exe)", false},
    {"digit_is_no_drive_letter", R"(1:\x.exe)", false},
    {"empty", "", false},
};

class FullyQualifiedPath : public testing::TestWithParam<QualifiedCase> {};

TEST_P(FullyQualifiedPath, OnlyDriveAndUncPathsQualify)
{
    EXPECT_EQ(IsFullyQualifiedPath(GetParam().path, NoLeadBytes), GetParam().fullyQualified);
}

INSTANTIATE_TEST_SUITE_P(Paths, FullyQualifiedPath, testing::ValuesIn(kQualifiedCases),
                         [](const testing::TestParamInfo<QualifiedCase>& info) { return std::string(info.param.name); });

TEST(FullyQualifiedPathGbk, AServerNameEndingInA5cTrailByteHasNoShareYet)
{
    EXPECT_FALSE(IsFullyQualifiedPath("\\\\srv" QIAN "share\\", IsGbkLeadByte));
    EXPECT_TRUE(IsFullyQualifiedPath("\\\\srv" QIAN "\\share\\", IsGbkLeadByte));
}

} // namespace
