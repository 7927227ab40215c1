// The answer's rules as the tests write them out (tests/oracle): the cutting into trimmed pieces
// and the text between two markers, row by row. The unit tables and the differential fuzzer hold
// the product's parsing to this reading, so it is held to the rules here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RowNames.h"
#include "oracle/PlainAnswerReading.h"

namespace {

constexpr std::size_t kWholeText = std::string::npos;

struct SplitCase {
    const char* name;
    std::string text;
    std::string delimiter;
    std::vector<std::string> pieces;
};

KEYVANE_NAMED_ROW(SplitCase)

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
    {"empty_delimiter_gives_the_trimmed_text_once", " a,b ", "", {"a,b"}},
    {"one_byte_delimiter", "a,b,,c", ",", {"a", "b", "", "c"}},
    {"one_byte_delimiter_in_the_last_byte", "a,,", ",", {"a", "", ""}},
    {"delimiter_longer_than_the_text", "ab", "</hasp>", {"ab"}},
    {"delimiter_running_past_the_end_of_the_text", "x</has", "</hasp>", {"x</has"}},
    {"near_miss_before_the_delimiter", "aab", "ab", {"a", ""}},
    {"near_misses_before_a_self_overlapping_delimiter", "bab b bb", "bb", {"bab b", ""}},
    {"first_piece_only_white_space", " </hasp><hasp><id>5</id></hasp>", "</hasp>", {"", "<hasp><id>5</id>", ""}},
    {"last_piece_only_white_space", "a</hasp> \n\t", "</hasp>", {"a", ""}},
    {"white_space_piece_trimmed_once_per_step", "a</hasp>\t\n \n\t</hasp>b", "</hasp>", {"a", "\n \n", "b"}},
    // The same pieces whether the delimiter overlaps itself (cut from a copy with the delimiter
    // appended) or not (cut from the text itself).
    {"pieces_of_a_self_overlapping_delimiter", "x<a<a y<a<a", "<a<a", {"x", "y", ""}},
    {"same_pieces_of_a_plain_delimiter", "x</hasp> y</hasp>", "</hasp>", {"x", "y", ""}},
};

class SplitTrimmedTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTrimmedTable, CutsAndTrims)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(plain::SplitTrimmed(c.text, c.delimiter), c.pieces);
}

INSTANTIATE_TEST_SUITE_P(Texts, SplitTrimmedTable, testing::ValuesIn(kSplitCases), RowName());

struct BetweenCase {
    const char* name;
    std::string text;
    std::string expected;
    std::string opening = "<id>";
    std::string closing = "</id>";
    std::size_t viewLength = kWholeText;
};

KEYVANE_NAMED_ROW(BetweenCase)

const BetweenCase kBetweenCases[] = {
    {"no_opening_marker", "<hasp>42</id>", ""},
    {"opening_marker_at_the_end", "<hasp><id>", ""},
    {"no_closing_marker_takes_the_rest", "<id>77\n", "77\n"},
    {"closing_marker_before_opening_is_ignored", "</id><id>5</id>", "5"},
    {"first_opening_marker_counts", "<id>1</id><id>2</id>", "1"},
    {"result_is_not_trimmed", "<id> 9 </id>", " 9 "},
    {"markers_are_case_sensitive", "<ID>3</ID>", ""},
    {"empty_opening_marker_takes_from_the_start", "5</id>x", "5", ""},
    {"empty_closing_marker_gives_the_empty_text", "<id>5</id>", "", "<id>", ""},
    {"one_byte_markers", "x[5]y", "5", "[", "]"},
    {"one_byte_closing_marker_in_the_last_byte", "[]", "", "[", "]"},
    {"opening_marker_running_past_the_end", "ab<id", ""},
    {"closing_marker_running_past_the_end", "<id>5</id", "5</id"},
    {"opening_marker_past_the_end_of_the_view", "ab<id>5", "", "<id>", "</id>", 5},
    {"closing_marker_past_the_end_of_the_view", "<id>5</id>", "5</i", "<id>", "</id>", 8},
    {"near_miss_before_the_opening_marker", "aabX]", "X", "ab", "]"},
    {"near_misses_before_the_closing_marker", "[bab b bb", "bab b ", "[", "bb"},
    {"closing_marker_overlapping_the_opening_one_is_not_seen", "abaXba", "aX", "ab", "ba"},
};

class TextBetweenTable : public testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetweenTable, TakesTheTextBetweenTheMarkers)
{
    const BetweenCase& c = GetParam();
    EXPECT_EQ(plain::TextBetween(c.text.substr(0, c.viewLength), c.opening, c.closing), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextBetweenTable, testing::ValuesIn(kBetweenCases), RowName());

} // namespace
