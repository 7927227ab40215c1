#include <gtest/gtest.h>

#include "ExactHeapText.h"
#include "keyid/TextOps.h"

namespace {

using namespace std::string_literals;

constexpr std::size_t kWholeText = std::string_view::npos;

// Texts, patterns and markers each reach the operation in a block of exactly their length; a row
// may hand over only the first bytes of its text, as a view into a longer one.
std::string_view TextOf(const ExactHeapText& block, std::size_t viewLength)
{
    return viewLength == kWholeText ? block.View() : block.Prefix(viewLength);
}

struct SplitCase {
    const char* name;
    std::string text;
    std::string delimiter;
    NarrowTextList pieces;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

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
    const ExactHeapText text(c.text);
    const ExactHeapText delimiter(c.delimiter);
    NarrowTextList pieces = {"kept"};
    SplitTrimmed(text.View(), pieces, delimiter.View());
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
    std::string opening = "<id>";
    std::string closing = "</id>";
    std::size_t viewLength = kWholeText;
};

void PrintTo(const BetweenCase& c, std::ostream* os)
{
    *os << c.name;
}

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
    const ExactHeapText text(c.text);
    const ExactHeapText opening(c.opening);
    const ExactHeapText closing(c.closing);
    EXPECT_EQ(TextBetween(TextOf(text, c.viewLength), opening.View(), closing.View()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextBetweenTable, testing::ValuesIn(kBetweenCases),
                         [](const testing::TestParamInfo<BetweenCase>& info) { return std::string(info.param.name); });

struct FindCase {
    const char* name;
    std::string text;
    std::string pattern;
    std::int32_t position;
    std::size_t viewLength = kWholeText;
};

void PrintTo(const FindCase& c, std::ostream* os)
{
    *os << c.name;
}

const FindCase kFindCases[] = {
    {"absent_pattern", "abc", "x", -1},
    {"pattern_at_the_start", "<id>1", "<id>", 0},
    {"first_of_two_occurrences", "a<id><id>", "<id>", 1},
    {"empty_text", "", "<id>", -1},
    {"case_sensitive", "<ID>", "<id>", -1},
    {"bytes_behind_a_nul_are_searched", "x\0<id>"s, "<id>", 2},
    {"empty_pattern_at_the_start", "abc", "", 0},
    {"empty_pattern_in_the_empty_text", "", "", 0},
    {"one_byte_pattern_at_the_end", "xyz", "z", 2},
    {"one_byte_pattern_at_the_start", "zyz", "z", 0},
    {"one_byte_pattern_absent", "xyz", "q", -1},
    {"pattern_longer_than_the_text", "<i", "<id>", -1},
    {"pattern_running_one_byte_past_the_end", "ab<id", "<id>", -1},
    {"pattern_ending_at_the_end", "ab<id>", "<id>", 2},
    {"pattern_past_the_end_of_the_view", "a<id>", "<id>", -1, 4},
    {"near_miss_then_match", "aab", "ab", 1},
    {"near_misses_then_match", "bab b bb", "bb", 6},
};

class FindTextTable : public testing::TestWithParam<FindCase> {};

TEST_P(FindTextTable, GivesTheFirstPositionOrMinusOne)
{
    const FindCase& c = GetParam();
    const ExactHeapText text(c.text);
    const ExactHeapText pattern(c.pattern);
    EXPECT_EQ(FindText(TextOf(text, c.viewLength), pattern.View()), c.position);
}

INSTANTIATE_TEST_SUITE_P(Texts, FindTextTable, testing::ValuesIn(kFindCases),
                         [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

struct FindFromCase {
    const char* name;
    std::string text;
    std::string pattern;
    std::size_t from;
    std::size_t position; // npos: none at or after from
};

void PrintTo(const FindFromCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr std::size_t kNone = std::string_view::npos;

const FindFromCase kFindFromCases[] = {
    {"empty_pattern_at_the_start_position", "abc", "", 1, 1},
    {"empty_pattern_at_the_end", "abc", "", 3, 3},
    {"empty_pattern_past_the_end", "abc", "", 4, kNone},
    {"empty_pattern_far_past_the_end", "abc", "", kNone, kNone},
    {"occurrence_at_the_start_position", "abab", "ab", 2, 2},
    {"occurrence_before_the_start_position_is_skipped", "abxab", "ab", 1, 3},
    {"only_occurrence_before_the_start_position", "abx", "ab", 1, kNone},
    {"one_byte_pattern_in_the_last_byte", "xyz", "z", 2, 2},
    {"start_position_at_the_end", "abc", "c", 3, kNone},
    {"pattern_running_past_the_end_from_the_start_position", "abab", "aba", 2, kNone},
};

class FindFromTable : public testing::TestWithParam<FindFromCase> {};

TEST_P(FindFromTable, GivesTheFirstPositionAtOrAfterTheStart)
{
    const FindFromCase& c = GetParam();
    const ExactHeapText text(c.text);
    const ExactHeapText pattern(c.pattern);
    EXPECT_EQ(FindFrom(text.View(), pattern.View(), c.from), c.position);
}

INSTANTIATE_TEST_SUITE_P(Texts, FindFromTable, testing::ValuesIn(kFindFromCases),
                         [](const testing::TestParamInfo<FindFromCase>& info) { return std::string(info.param.name); });

} // namespace
