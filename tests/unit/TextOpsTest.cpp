#include <gtest/gtest.h>

#include "keyid/TextOps.h"

namespace {

using namespace std::string_literals;

struct SplitCase {
    const char* name;
    std::string text;
    std::string delimiter;
    NarrowTextList pieces;
};

const SplitCase kSplitCases[] = {
    {"empty_text_gives_no_pieces", "", "</hasp>", {}},
    {"no_separator_gives_the_trimmed_text", "  abc\n", "</hasp>", {"abc"}},
    {"only_separator_gives_two_empty_pieces", "</hasp>", "</hasp>", {"", ""}},
    {"ending_with_separator_leaves_empty_last_piece", "a</hasp>b</hasp>", "</hasp>", {"a", "b", ""}},
    {"tail_after_last_separator_is_a_piece", "a</hasp></hasp_info>", "</hasp>", {"a", "</hasp_info>"}},
    {"trim_order_tab_space_seven", "\t 7 \t", "</hasp>", {" 7 "}},
    {"trim_order_space_lf_space_lf", " \n \n", "</hasp>", {" "}},
    {"only_spaces_gives_empty_piece", "   ", "</hasp>", {""}},
    {"carriage_return_is_kept", "\r\n<id>1</id>\r\n", "</hasp>", {"\r\n<id>1</id>\r"}},
    {"self_overlapping_delimiter_cuts_like_the_work_copy", "a", "aa", {""}},
    {"adjacent_separators", "x</hasp></hasp>y", "</hasp>", {"x", "", "y"}},
    {"border_delimiter_straddles_the_end", "xab", "aba", {"x"}},
    {"high_bytes_pass_through", "\xB9\xB7</hasp>\xFF", "</hasp>", {"\xB9\xB7", "\xFF"}},
};

class SplitTrimmedTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTrimmedTable, CutsAndTrims)
{
    const SplitCase& c = GetParam();
    NarrowTextList pieces = {"kept"};
    SplitTrimmed(c.text, pieces, c.delimiter);
    NarrowTextList expected = {"kept"};
    expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(pieces, expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, SplitTrimmedTable, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(SplitTrimmed, LongTextIsCutInOnePass)
{
    std::string text;
    for (int i = 0; i < 200000; ++i) {
        text += "<hasp><id>1</id></hasp>";
    }
    NarrowTextList pieces;
    SplitTrimmed(text, pieces, "</hasp>");
    ASSERT_EQ(pieces.size(), 200001u);
    EXPECT_EQ(pieces.front(), "<hasp><id>1</id>");
    EXPECT_EQ(pieces.back(), "");
}

struct BetweenCase {
    const char* name;
    std::string text;
    std::string expected;
};

const BetweenCase kBetweenCases[] = {
    {"no_opening_marker", "<hasp>42</id>", ""},
    {"opening_marker_at_the_end", "<hasp><id>", ""},
    {"no_closing_marker_takes_the_rest", "<id>77\n", "77\n"},
    {"closing_marker_before_opening_is_ignored", "</id><id>5</id>", "5"},
    {"first_opening_marker_counts", "<id>1</id><id>2</id>", "1"},
    {"result_is_not_trimmed", "<id> 9 </id>", " 9 "},
    {"markers_are_case_sensitive", "<ID>3</ID>", ""},
};

class TextBetweenTable : public testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetweenTable, TakesTheTextBetweenTheMarkers)
{
    EXPECT_EQ(TextBetween(GetParam().text, "<id>", "</id>"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextBetweenTable, testing::ValuesIn(kBetweenCases),
                         [](const testing::TestParamInfo<BetweenCase>& info) { return std::string(info.param.name); });

TEST(FindText, GivesFirstPositionOrMinusOne)
{
    EXPECT_EQ(FindText("abc", "x"), -1);
    EXPECT_EQ(FindText("<id>1", "<id>"), 0);
    EXPECT_EQ(FindText("a<id><id>", "<id>"), 1);
    EXPECT_EQ(FindText("", "<id>"), -1);
    EXPECT_EQ(FindText("<ID>", "<id>"), -1);
    EXPECT_EQ(FindText("x\0<id>"s, "<id>"), 2);
}

} // namespace
