// The system's text for a loader error whose inserts the library's path could not fill: every
// insert is said as "the file", and the file is named behind the text.
#include <gtest/gtest.h>

#include <vector>

#include "diag/report/MessageInserts.h"
#include "RowNames.h"

namespace {

struct InsertCase {
    const char* name;
    std::string_view bare;
    const char* expected; // before "（该文件：<path>）"
};

KEYVANE_NAMED_ROW(InsertCase)

const InsertCase kInsertCases[] = {
    {"one_insert", "%1 is not a valid Win32 application.", "该文件 is not a valid Win32 application."},
    {"two_inserts", "%1 needs %2.", "该文件 needs 该文件."},
    {"an_insert_of_two_digits", "at %12!", "at 该文件!"},
    {"inserts_side_by_side", "%1%2", "该文件该文件"},
    {"a_percent_before_no_digit", "100% of %x", "100% of %x"},
    {"the_last_insert_of_one_digit", "%9 and %10", "该文件 and 该文件"},
    {"a_percent_zero_is_no_insert", "done%0", "done%0"},
    {"digits_without_a_percent", "code 5 of 9 at #1", "code 5 of 9 at #1"},
    {"a_percent_at_the_end", "rate %", "rate %"},
    {"chinese_text", "找不到 %1。", "找不到 该文件。"},
    {"no_text", "", ""},
};

class InsertsNamed : public testing::TestWithParam<InsertCase> {};

TEST_P(InsertsNamed, SayTheFileAndNameIt)
{
    const InsertCase& c = GetParam();
    // Only the given bytes are read: a copy with nothing behind it, not even a NUL, so that the
    // sanitiser sees a read past the end.
    const std::vector<char> bytes(c.bare.begin(), c.bare.end());
    const std::string_view bare(bytes.data(), bytes.size());
    EXPECT_EQ(WithInsertsNamedAsTheFile(bare, "C:\\应用\\liblthasp.dll"), std::string(c.expected) + "（该文件：C:\\应用\\liblthasp.dll）");
}

INSTANTIATE_TEST_SUITE_P(Texts, InsertsNamed, testing::ValuesIn(kInsertCases), RowName());

} // namespace
