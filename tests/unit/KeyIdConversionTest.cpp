#include <gtest/gtest.h>

#include "keyid/KeyIdConversion.h"

namespace {

struct ConversionCase {
    const char* text;
    std::uint32_t value;
};

const ConversionCase kConversionCases[] = {
    {"777", 777},
    {"0x1F", 31},
    {"0X10", 16},
    {"010", 8},
    {"08", 0},
    {"   42abc", 42},
    {" \t\n42x", 42},
    {"4294967295", 4294967295u},
    {"4294967296", 4294967295u},
    {"99999999999999999999999", 4294967295u},
    {"-1", 4294967295u},
    {"-4294967295", 1},
    {"-4294967296", 4294967295u},
    {"+7", 7},
    {"0x", 0},
    {"0xg", 0},
    {"-0x10", 4294967280u},
    {"0xFFFFFFFF", 4294967295u},
    {"0x100000000", 4294967295u},
    {"037777777777", 4294967295u},
    {"040000000000", 4294967295u},
    {"abc", 0},
    {"", 0},
    {"- 5", 0},
    {"\v\f\r12", 12},
    {"\xB9\xB7" "12", 0},
    {"0", 0},
};

class ReadKeyIdTable : public testing::TestWithParam<ConversionCase> {};

TEST_P(ReadKeyIdTable, ReadsLikeA32BitStrtoulWithBaseZero)
{
    EXPECT_EQ(ReadKeyId(GetParam().text), GetParam().value) << "text: \"" << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadKeyIdTable, testing::ValuesIn(kConversionCases));

TEST(UIntToText, WritesPlainDecimalDigits)
{
    EXPECT_EQ(UIntToText(0), "0");
    EXPECT_EQ(UIntToText(1), "1");
    EXPECT_EQ(UIntToText(1000000), "1000000");
    EXPECT_EQ(UIntToText(4294967295u), "4294967295");
}

} // namespace
