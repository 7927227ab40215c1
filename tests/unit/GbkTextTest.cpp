// GBK read as UTF-8, as KeyvaneDiag quotes the dialog's message: the same on every host.
#include <gtest/gtest.h>

#include <string>

#include "RowNames.h"
#include "text/GbkText.h"

namespace {

struct GbkCase {
    const char* name;
    std::string gbk;
    std::string utf8; // empty: not GBK, so no text at all
};

KEYVANE_NAMED_ROW(GbkCase)

const GbkCase kGbkCases[] = {
    {"empty", "", ""},
    {"one_ascii_byte", "A", "A"},
    {"ascii_around_a_character", "a\xD6\xD0z", "a中z"},
    {"two_characters", "\xBC\xD3\xC3\xDC", "加密"},
    // One byte of GBK, three of UTF-8 (E2 82 AC).
    {"euro_sign_one_byte_three_utf8_bytes", "\x80", "€"},
    {"line_feeds_kept", "\xB9\xB7\n\n\xB9\xB7", "狗\n\n狗"},
    {"lead_byte_without_its_trail", "\xB9\xB7\xB9", ""},
    {"lead_byte_before_a_line_feed", "\xB9\n", ""},
};

class GbkTextTable : public testing::TestWithParam<GbkCase> {};

TEST_P(GbkTextTable, ReadsAsUtf8)
{
    EXPECT_EQ(Utf8FromGbk(GetParam().gbk), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, GbkTextTable, testing::ValuesIn(kGbkCases), RowName());

} // namespace
