#include <gtest/gtest.h>

#include "ExactHeapText.h"
#include "RowNames.h"
#include "keyid/KeyIdConversion.h"

namespace {

struct ConversionCase {
    const char* name;
    const char* text;
    std::uint32_t value;
};

KEYVANE_NAMED_ROW(ConversionCase)

const ConversionCase kConversionCases[] = {
    {"decimal", "777", 777},
    {"hex_upper_digits", "0x1F", 31},
    {"hex_upper_prefix", "0X10", 16},
    {"octal", "010", 8},
    {"octal_stops_at_eight", "08", 0},
    {"leading_spaces_and_trailing_text", "   42abc", 42},
    {"leading_tab_and_line_feed", " \t\n42x", 42},
    {"largest_value", "4294967295", 4294967295u},
    {"one_past_the_largest_saturates", "4294967296", 4294967295u},
    {"far_too_large_saturates", "99999999999999999999999", 4294967295u},
    {"minus_one_wraps", "-1", 4294967295u},
    {"minus_largest_wraps_to_one", "-4294967295", 1},
    {"minus_too_large_saturates", "-4294967296", 4294967295u},
    {"plus_sign", "+7", 7},
    {"prefix_without_digits", "0x", 0},
    {"prefix_then_no_hex_digit", "0xg", 0},
    {"minus_hex", "-0x10", 4294967280u},
    {"largest_hex", "0xFFFFFFFF", 4294967295u},
    {"too_large_hex_saturates", "0x100000000", 4294967295u},
    {"largest_octal", "037777777777", 4294967295u},
    {"too_large_octal_saturates", "040000000000", 4294967295u},
    {"letters_only", "abc", 0},
    {"empty_text", "", 0},
    {"space_after_the_sign", "- 5", 0},
    {"vertical_tab_form_feed_carriage_return", "\v\f\r12", 12},
    {"high_bytes_before_the_digits", "\xB9\xB7" "12", 0},
    {"zero", "0", 0},
    {"hex_lower_letter", "0xa", 10},
    {"hex_lower_letters", "0xff", 255},
    {"hex_upper_letter", "0xA", 10},
    {"hex_mixed_case_letters_and_prefix", "0XfF", 255},
    {"letter_at_the_hex_base_ends_the_number", "0x1g", 1},
    {"letter_at_the_decimal_base_ends_the_number", "19a", 19},
    {"byte_below_the_signs_is_no_sign", "*5", 0},
    {"byte_between_the_signs_is_no_sign", ",5", 0},
    {"byte_above_7f_is_no_sign", "\xB9" "12", 0},
    {"x_after_a_non_zero_digit_is_no_prefix", "1x5", 1},
    {"x_after_a_byte_below_zero_is_no_prefix", "/x1", 0},
    {"other_letter_after_zero_is_no_prefix", "0z1", 0},
    {"hex_letter_after_zero_stops_the_octal_number", "0a1", 0},
    // Around the nine digits that cannot exceed 32 bits.
    {"eight_digits", "12345678", 12345678},
    {"nine_digits", "123456789", 123456789},
    {"ten_digits_below_the_largest", "1000000000", 1000000000},
    {"ten_digits_then_text", "4000000000</id>", 4000000000u},
    // Texts that end inside the general reading, each step reading no byte behind the text.
    {"only_white_space", " \t ", 0},
    {"only_a_plus_sign", "+", 0},
    {"only_a_minus_sign", "-", 0},
    {"spaces_then_a_sign", "  -", 0},
    // The hexadecimal prefix is a zero's alone, also behind a sign.
    {"x_after_a_signed_non_zero_digit_is_no_prefix", "+1x5", 1},
};

class ReadKeyIdTable : public testing::TestWithParam<ConversionCase> {};

TEST_P(ReadKeyIdTable, ReadsLikeA32BitStrtoulWithBaseZero)
{
    const ExactHeapText text(GetParam().text);
    EXPECT_EQ(ReadKeyId(text.View()), GetParam().value) << "text: \"" << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadKeyIdTable, testing::ValuesIn(kConversionCases), RowName());

TEST(UIntToText, WritesPlainDecimalDigits)
{
    EXPECT_EQ(UIntToText(0), "0");
    EXPECT_EQ(UIntToText(1), "1");
    EXPECT_EQ(UIntToText(1000000), "1000000");
    EXPECT_EQ(UIntToText(4294967295u), "4294967295");
}

} // namespace
