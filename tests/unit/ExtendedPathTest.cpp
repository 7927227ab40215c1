// The extended and plain forms of a long path, both ways, for a drive's path and a share's.
#include <gtest/gtest.h>

#include "diag/report/ExtendedPath.h"
#include "RowNames.h"

namespace {

struct FormCase {
    const char* name;
    std::u16string_view plain;
    std::u16string_view extended;
};

KEYVANE_NAMED_ROW(FormCase)

const FormCase kFormCases[] = {
    {"a_drives_path", u"C:\\Keyvane\\application\\KeyvaneDiag.exe", u"\\\\?\\C:\\Keyvane\\application\\KeyvaneDiag.exe"},
    {"a_shares_path", u"\\\\server\\share\\KeyvaneDiag.exe", u"\\\\?\\UNC\\server\\share\\KeyvaneDiag.exe"},
    {"a_share_alone", u"\\\\", u"\\\\?\\UNC\\"},
    {"a_drive_alone", u"C:", u"\\\\?\\C:"},
};

class PathForms : public testing::TestWithParam<FormCase> {};

TEST_P(PathForms, GoBothWays)
{
    const FormCase& c = GetParam();
    EXPECT_TRUE(ExtendedFormOf(c.plain) == c.extended);
    EXPECT_TRUE(PlainFormOf(c.extended) == c.plain);
    // Each form of its own kind stays as it is.
    EXPECT_TRUE(ExtendedFormOf(c.extended) == c.extended);
    EXPECT_TRUE(PlainFormOf(c.plain) == c.plain);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathForms, testing::ValuesIn(kFormCases), RowName());

} // namespace
