#include <gtest/gtest.h>

#include "ExactHeapText.h"
#include "RowNames.h"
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

struct FindCase {
    const char* name;
    std::string text;
    std::string pattern;
    std::int32_t position;
    std::size_t viewLength = kWholeText;
};

KEYVANE_NAMED_ROW(FindCase)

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
    // The second byte is looked for first: a candidate that matches it and the first byte but
    // not the last is no match.
    {"last_byte_differs_then_match", "abdabc", "abc", 3},
};

class FindTextTable : public testing::TestWithParam<FindCase> {};

TEST_P(FindTextTable, GivesTheFirstPositionOrMinusOne)
{
    const FindCase& c = GetParam();
    const ExactHeapText text(c.text);
    const ExactHeapText pattern(c.pattern);
    EXPECT_EQ(FindText(TextOf(text, c.viewLength), pattern.View()), c.position);
}

INSTANTIATE_TEST_SUITE_P(Texts, FindTextTable, testing::ValuesIn(kFindCases), RowName());

struct FindFromCase {
    const char* name;
    std::string text;
    std::string pattern;
    std::size_t from;
    std::size_t position; // npos: none at or after from
};

KEYVANE_NAMED_ROW(FindFromCase)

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
    {"start_position_past_the_end", "abc", "c", 4, kNone},
    {"start_position_far_past_the_end", "abc", "c", kNone, kNone},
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

INSTANTIATE_TEST_SUITE_P(Texts, FindFromTable, testing::ValuesIn(kFindFromCases), RowName());

} // namespace
