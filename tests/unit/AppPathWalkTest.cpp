#include <gtest/gtest.h>

#include "RowNames.h"
#include "runtime/AppPathWalk.h"

namespace {

struct WalkCase {
    const char* name;
    std::u16string_view modulePath;
    std::u16string_view installRoot;
    std::u16string_view exeDir;
};

KEYVANE_NAMED_ROW(WalkCase)

using namespace std::literals;

const WalkCase kWalkCases[] = {
    {"application_folder_above_dlls", uR"(D:\Prod\Application\dlls\tool.exe)", uR"(D:\Prod\)", uR"(D:\Prod\Application\dlls\)"},
    {"capitals_match_and_keep_case", uR"(D:\Prod\APPLICATION\tool.exe)", uR"(D:\Prod\)", uR"(D:\Prod\APPLICATION\)"},
    {"mixed_case_startup_matches", uR"(C:\Vendor Suite\StartUp\bin\tool.exe)", uR"(C:\Vendor Suite\)", uR"(C:\Vendor Suite\StartUp\bin\)"},
    {"near_match_wins_over_far", uR"(D:\startup\x\Application\dlls\tool.exe)", uR"(D:\startup\x\)", uR"(D:\startup\x\Application\dlls\)"},
    {"two_application_folders_nearest_wins", uR"(D:\application\a\application\tool.exe)", uR"(D:\application\a\)", uR"(D:\application\a\application\)"},
    {"applications_does_not_match", uR"(D:\Prod\applications\tool.exe)", u"", uR"(D:\Prod\applications\)"},
    {"app_does_not_match", uR"(D:\Prod\app\tool.exe)", u"", uR"(D:\Prod\app\)"},
    {"startup2_does_not_match", uR"(D:\Prod\startup2\tool.exe)", u"", uR"(D:\Prod\startup2\)"},
    {"start_up_with_space_does_not_match", uR"(D:\Prod\start up\tool.exe)", u"", uR"(D:\Prod\start up\)"},
    {"empty_component_does_not_match", uR"(D:\Prod\\tool.exe)", u"", uR"(D:\Prod\\)"},
    {"own_file_name_startup", uR"(D:\Tools\startup)", uR"(D:\Tools\)", uR"(D:\Tools\)"},
    {"no_matching_folder", uR"(D:\Tools\tool.exe)", u"", uR"(D:\Tools\)"},
    {"unc_path_without_match", uR"(\\server\share\tool.exe)", u"", uR"(\\server\share\)"},
    {"unc_path_with_match", uR"(\\server\share\Application\dlls\tool.exe)", uR"(\\server\share\)", uR"(\\server\share\Application\dlls\)"},
    {"match_at_the_top_leaves_nothing", uR"(application\tool.exe)", u"", u"application\\"},
    {"forward_slash_is_an_ordinary_character", uR"(D:/Prod/application/tool.exe)", u"", uR"(D:/Prod/application/tool.exe\)"},
    {"chinese_characters_unchanged", u"D:\\测试\\Application\\模块.exe", u"D:\\测试\\", u"D:\\测试\\Application\\"},
    {"empty_path", u"", u"", u""},
    // A folder name one letter off is no install folder, wherever the letter is.
    {"last_letter_of_application_differs", uR"(D:\Prod\applicatiox\tool.exe)", u"", uR"(D:\Prod\applicatiox\)"},
    {"last_letter_of_startup_differs", uR"(D:\Prod\startuq\tool.exe)", u"", uR"(D:\Prod\startuq\)"},
    {"first_letter_of_application_differs", uR"(D:\Prod\bpplication\tool.exe)", u"", uR"(D:\Prod\bpplication\)"},
    {"later_letter_of_application_differs", uR"(D:\Prod\applicatioo\tool.exe)", u"", uR"(D:\Prod\applicatioo\)"},
    {"later_letter_of_startup_differs", uR"(D:\Prod\stbrtup\tool.exe)", u"", uR"(D:\Prod\stbrtup\)"},
    // Letters just outside the capitals fold to nothing: '@' and '[' are no 'a' or 'z' twins.
    {"at_sign_is_no_capital_a", uR"(D:\Prod\@PPLICATION\tool.exe)", u"", uR"(D:\Prod\@PPLICATION\)"},
    {"z_capital_folds_yet_is_no_letter_of_the_names", uR"(D:\Prod\STARTUPZ\tool.exe)", u"", uR"(D:\Prod\STARTUPZ\)"},
    // 淺 and 誠 end in 0x5C in GBK; in UTF-16 they are characters like any other.
    {"qian_in_the_exe_name", u"D:\\Tools\\淺Keyvane.exe", u"", u"D:\\Tools\\"},
    {"cheng_application_is_no_application_folder", u"D:\\Prod\\誠application\\tool.exe", u"", u"D:\\Prod\\誠application\\"},
    {"qian_startup_is_no_startup_folder_and_the_real_one_above_wins", u"D:\\Prod\\Application\\淺startup\\tool.exe",
     u"D:\\Prod\\", u"D:\\Prod\\Application\\淺startup\\"},
    {"chinese_folders_around_a_real_application_folder", u"D:\\测淺\\application\\誠\\tool.exe", u"D:\\测淺\\",
     u"D:\\测淺\\application\\誠\\"},
    {"korean_folder_names", u"D:\\한국\\application\\도구\\tool.exe", u"D:\\한국\\", u"D:\\한국\\application\\도구\\"},
    // Units whose high or low byte is 0x5C are no backslash: U+5C00 (尀), U+015C (Ŝ), U+FF3C (＼).
    {"cjk_unit_with_high_byte_5c_is_no_separator", u"D:\\Prod\\application\\x\u5C00startup\\tool.exe", u"D:\\Prod\\",
     u"D:\\Prod\\application\\x\u5C00startup\\"},
    {"latin_unit_with_low_byte_5c_is_no_separator", u"D:\\Prod\\application\\x\u015Cstartup\\tool.exe", u"D:\\Prod\\",
     u"D:\\Prod\\application\\x\u015Cstartup\\"},
    {"fullwidth_backslash_is_no_separator", u"D:\\Prod\\x\uFF3Capplication\\tool.exe", u"", u"D:\\Prod\\x\uFF3Capplication\\"},
    {"yen_sign_is_no_separator", u"D:\\Prod\\x\u00A5application\\tool.exe", u"", u"D:\\Prod\\x\u00A5application\\"},
    {"exe_name_after_a_fullwidth_backslash", u"D:\\Prod\\x\uFF3Capp\\Keyvane.exe", u"", u"D:\\Prod\\x\uFF3Capp\\"},
    // A character outside any code page, as a surrogate pair, stays as it is.
    {"emoji_folder", u"D:\\\U0001F511\\application\\tool.exe", u"D:\\\U0001F511\\", u"D:\\\U0001F511\\application\\"},
    // Look-alikes of the folder names: only ASCII letters fold, and only to themselves.
    {"a_with_circumflex_is_no_a", u"D:\\Prod\\\u00E2pplication\\tool.exe", u"", u"D:\\Prod\\\u00E2pplication\\"},
    {"fullwidth_a_is_no_a", u"D:\\Prod\\\uFF41pplication\\tool.exe", u"", u"D:\\Prod\\\uFF41pplication\\"},
    {"fullwidth_application_is_no_application", u"D:\\Prod\\\uFF21\uFF30\uFF30\uFF2C\uFF29\uFF23\uFF21\uFF34\uFF29\uFF2F\uFF2E\\tool.exe",
     u"", u"D:\\Prod\\\uFF21\uFF30\uFF30\uFF2C\uFF29\uFF23\uFF21\uFF34\uFF29\uFF2F\uFF2E\\"},
    {"long_s_is_no_s", u"D:\\Prod\\\u017Ftartup\\tool.exe", u"", u"D:\\Prod\\\u017Ftartup\\"},
    {"dotted_capital_i_is_no_i", u"D:\\Prod\\appl\u0130cation\\tool.exe", u"", u"D:\\Prod\\appl\u0130cation\\"},
    {"cyrillic_a_is_no_a", u"D:\\Prod\\\u0430pplication\\tool.exe", u"", u"D:\\Prod\\\u0430pplication\\"},
    // Units that equal a letter in their low byte alone: U+0161 ends in 0x61 ('a'), U+0173 in 0x73 ('s').
    {"unit_with_low_byte_of_a_is_no_a", u"D:\\Prod\\\u0161pplication\\tool.exe", u"", u"D:\\Prod\\\u0161pplication\\"},
    {"unit_with_low_byte_of_s_is_no_s", u"D:\\Prod\\\u0173tartup\\tool.exe", u"", u"D:\\Prod\\\u0173tartup\\"},
    {"unit_with_low_byte_of_capital_a_is_no_a", u"D:\\Prod\\\u0141PPLICATION\\tool.exe", u"", u"D:\\Prod\\\u0141PPLICATION\\"},
    // A NUL is a unit like any other here; the full-path test refuses such a path.
    {"nul_inside_a_component", u"D:\\Prod\\appli\0cation\\tool.exe"sv, u"", u"D:\\Prod\\appli\0cation\\"sv},
    {"application_and_a_nul_is_no_application_folder", u"D:\\Prod\\application\0\\tool.exe"sv, u"",
     u"D:\\Prod\\application\0\\"sv},
};

class AppPathWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(AppPathWalk, GivesInstallRootAndExeDir)
{
    const WalkCase& c = GetParam();
    EXPECT_EQ(AppPathFromModulePath(InstallRoot, c.modulePath), c.installRoot);
    EXPECT_EQ(AppPathFromModulePath(ExeDir, c.modulePath), c.exeDir);
}

INSTANTIATE_TEST_SUITE_P(Paths, AppPathWalk, testing::ValuesIn(kWalkCases), RowName());

TEST(AppPathWalkKinds, EveryKindButExeDirSelectsTheInstallRoot)
{
    const std::u16string_view path = uR"(D:\Prod\Application\dlls\tool.exe)";
    EXPECT_EQ(AppPathFromModulePath(static_cast<PathKind>(0), path), uR"(D:\Prod\)");
    EXPECT_EQ(AppPathFromModulePath(static_cast<PathKind>(7), path), uR"(D:\Prod\)");
}

// The selector's values are part of how callers have always named the two kinds.
TEST(AppPathWalkKinds, TheKindsKeepTheirValues)
{
    EXPECT_EQ(static_cast<int>(InstallRoot), 1);
    EXPECT_EQ(static_cast<int>(ExeDir), 4);
}

TEST(AppPathWalkKinds, PathWithoutBackslashIsTakenWholeAsExeDir)
{
    EXPECT_EQ(AppPathFromModulePath(ExeDir, u"tool.exe"), u"tool.exe\\");
    EXPECT_EQ(AppPathFromModulePath(InstallRoot, u"tool.exe"), u"");
}

struct QualifiedCase {
    const char* name;
    std::u16string_view path;
    bool fullyQualified;
};

KEYVANE_NAMED_ROW(QualifiedCase)

const QualifiedCase kQualifiedCases[] = {
    {"drive_letter_colon_backslash", uR"(C:\Keyvane\Keyvane.exe)", true},
    {"first_capital_drive", uR"(A:\Tools\Keyvane.exe)", true},
    {"last_capital_drive", uR"(Z:\Tools\Keyvane.exe)", true},
    {"first_small_drive", uR"(a:\Tools\Keyvane.exe)", true},
    {"last_small_drive", uR"(z:\Tools\Keyvane.exe)", true},
    {"drive_root_alone", u"C:\\", true},
    {"unc_server_and_share", uR"(\\server\share\Keyvane.exe)", true},
    {"unc_with_folders_below_the_share", uR"(\\server\share\tools\Keyvane.exe)", true},
    {"unc_one_letter_server_and_share", uR"(\\s\h\Keyvane.exe)", true},
    {"unc_share_root_alone", uR"(\\server\share\)", true},
    {"chinese_drive_path", u"C:\\测试\\Keyvane.exe", true},
    {"chinese_server_and_share", u"\\\\服务器\\共享\\Keyvane.exe", true},
    {"wine_unc_form_without_leading_backslashes", uR"(UNC\server\share\Keyvane.exe)", false},
    {"drive_relative", uR"(C:Keyvane.exe)", false},
    {"drive_relative_folder", uR"(C:x\Keyvane.exe)", false},
    {"drive_letter_without_colon", uR"(C\x\Keyvane.exe)", false},
    {"drive_letter_without_colon_and_two_folders", uR"(C\x\y\Keyvane.exe)", false},
    {"small_letter_without_colon_and_two_folders", uR"(x\s\h\Keyvane.exe)", false},
    {"character_below_the_colon_after_the_letter", uR"(C.\Keyvane.exe)", false},
    {"character_above_the_colon_after_the_letter", uR"(Cx\Keyvane.exe)", false},
    {"slash_after_the_drive", uR"(C:/Keyvane.exe)", false},
    // A view of "C:" alone, though a backslash follows it in memory.
    {"drive_and_colon_alone", u"C:\\"sv.substr(0, 2), false},
    {"root_relative_capital_name_then_two_folders", uR"(\Xserver\share\Keyvane.exe)", false},
    {"root_relative_small_name_then_two_folders", uR"(\xserver\share\Keyvane.exe)", false},
    {"root_relative", uR"(\Keyvane\Keyvane.exe)", false},
    {"relative", uR"(application\dlls\x64\liblthasp.dll)", false},
    {"unc_server_without_share", uR"(\\server\)", false},
    {"unc_server_alone", uR"(\\server)", false},
    {"unc_share_without_its_backslash", uR"(\\server\share)", false},
    {"unc_empty_server", uR"(\\\share\x.exe)", false},
    {"unc_empty_share", uR"(\\server\\x.exe)", false},
    {"unc_empty_server_with_folders_below", uR"(\\\share\tools\x.exe)", false},
    {"unc_empty_share_with_folders_below", uR"(\\server\\tools\x.exe)", false},
    {"two_backslashes_alone", uR"(\\)", false},
    {"one_backslash_alone", uR"(\)", false},
    {"digit_is_no_drive_letter", uR"(1:\x.exe)", false},
    {"character_before_capital_a_is_no_drive_letter", uR"(@:\x.exe)", false},
    {"character_after_capital_z_is_no_drive_letter", uR"([:\x.exe)", false},
    {"character_before_small_a_is_no_drive_letter", uR"(`:\x.exe)", false},
    {"character_after_small_z_is_no_drive_letter", uR"({:\x.exe)", false},
    {"fullwidth_letter_is_no_drive_letter", u"\uFF23:\\x.exe", false},
    {"fullwidth_backslash_after_the_drive", u"C:\uFF3Cx.exe", false},
    {"fullwidth_backslashes_before_a_server", u"\uFF3C\uFF3Cserver\\share\\x.exe", false},
    {"nul_inside_a_drive_path", u"C:\\Tools\0\\Keyvane.exe"sv, false},
    {"nul_at_the_end", u"C:\\Tools\\Keyvane.exe\0"sv, false},
    {"nul_inside_a_unc_path", u"\\\\server\\sh\0are\\Keyvane.exe"sv, false},
    {"nul_as_the_drive_letter", u"\0:\\x.exe"sv, false},
    {"empty", u"", false},
};

class FullyQualifiedPath : public testing::TestWithParam<QualifiedCase> {};

TEST_P(FullyQualifiedPath, OnlyDriveAndUncPathsQualify)
{
    EXPECT_EQ(IsFullyQualifiedPath(GetParam().path), GetParam().fullyQualified);
}

INSTANTIATE_TEST_SUITE_P(Paths, FullyQualifiedPath, testing::ValuesIn(kQualifiedCases), RowName());

} // namespace
