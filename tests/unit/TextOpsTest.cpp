#include <gtest/gtest.h>

#include "ExactHeapText.h"
#include "LargeZeroText.h"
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
    {"text_one_byte_shorter_than_the_pattern", "<id", "<id>", -1},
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

// Positions at the edge of what the signed result holds, in one text of 2 GiB and a page.
struct LargeFindCase {
    const char* name;
    std::size_t at; // where the pattern is written into the zero bytes
    std::int32_t position;
};

KEYVANE_NAMED_ROW(LargeFindCase)

constexpr std::size_t kLargestSignedPosition = 0x7FFFFFFF;

const LargeFindCase kLargeFindCases[] = {
    {"pattern_at_the_largest_signed_position", kLargestSignedPosition, 0x7FFFFFFF},
    {"pattern_one_past_the_largest_signed_position_is_not_given", kLargestSignedPosition + 1, -1},
};

class FindTextInALargeText : public testing::TestWithParam<LargeFindCase> {
protected:
    // One text for the rows: its pages, once read, are not read in again.
    static void SetUpTestSuite() { text_ = new LargeZeroText(kLargestSignedPosition + 1 + 4096); }
    static void TearDownTestSuite()
    {
        delete text_;
        text_ = nullptr;
    }
    static LargeZeroText* text_;
};

LargeZeroText* FindTextInALargeText::text_ = nullptr;

TEST_P(FindTextInALargeText, GivesOnlyPositionsTheResultHolds)
{
    const LargeFindCase& c = GetParam();
    ASSERT_TRUE(text_->Exists()) << "the system gave no room for a text of 2 GiB";
    const std::string_view pattern = "<id>";
    text_->Write(c.at, pattern);
    EXPECT_EQ(FindText(text_->View(), pattern), c.position);
    text_->Clear(c.at, pattern.size());
}

INSTANTIATE_TEST_SUITE_P(Texts, FindTextInALargeText, testing::ValuesIn(kLargeFindCases), RowName());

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

// The search for a marker fixed when compiling, in the first `end` bytes of the text.
constexpr char kTag[] = "<id>";
constexpr char kTwoBytes[] = "ab";
constexpr char kTwinBytes[] = "aa"; // its second byte, the one looked for, is its first as well

using MarkerSearch = std::size_t (*)(std::string_view text, std::size_t from, std::size_t end);

template <const auto& marker>
std::size_t FindMarker(std::string_view text, std::size_t from, std::size_t end)
{
    return fixed_marker::Find(text, marker, from, end);
}

struct FixedMarkerCase {
    const char* name;
    std::string text;
    MarkerSearch find;
    std::size_t from;
    std::size_t end; // kWholeText: the text's size
    std::size_t position;
};

KEYVANE_NAMED_ROW(FixedMarkerCase)

const FixedMarkerCase kFixedMarkerCases[] = {
    {"marker_at_the_start", "<id>5", &FindMarker<kTag>, 0, kWholeText, 0},
    {"marker_ending_at_the_end", "ab<id>", &FindMarker<kTag>, 0, kWholeText, 2},
    {"marker_ending_at_the_given_end", "a<id>5", &FindMarker<kTag>, 0, 5, 1},
    {"marker_cut_by_the_given_end", "a<id>5", &FindMarker<kTag>, 0, 4, kNone},
    {"occurrence_before_the_start_position_is_skipped", "<id><id>", &FindMarker<kTag>, 1, kWholeText, 4},
    {"text_one_byte_shorter_than_the_marker", "<id", &FindMarker<kTag>, 0, kWholeText, kNone},
    {"start_position_at_the_end", "<id>", &FindMarker<kTag>, 4, kWholeText, kNone},
    {"start_position_past_the_end", "<id>", &FindMarker<kTag>, 5, kWholeText, kNone},
    {"start_position_far_past_the_end", "<id>", &FindMarker<kTag>, kNone, kWholeText, kNone},
    {"two_byte_marker_in_the_last_two_bytes", "xxab", &FindMarker<kTwoBytes>, 0, kWholeText, 2},
    {"two_byte_marker_absent", "bba", &FindMarker<kTwoBytes>, 0, kWholeText, kNone},
    // A candidate that fails can stand right in front of a match only when the marker's first
    // two bytes are the same: then the byte behind it is the next candidate.
    {"twin_bytes_right_behind_a_near_miss", "baa", &FindMarker<kTwinBytes>, 0, kWholeText, 1},
    {"twin_bytes_from_inside_a_run", "aaa", &FindMarker<kTwinBytes>, 1, kWholeText, 1},
};

class FixedMarkerTable : public testing::TestWithParam<FixedMarkerCase> {};

TEST_P(FixedMarkerTable, GivesTheFirstPositionAtOrAfterTheStartBeforeTheEnd)
{
    const FixedMarkerCase& c = GetParam();
    const ExactHeapText text(c.text);
    const std::size_t end = c.end == kWholeText ? c.text.size() : c.end;
    EXPECT_EQ(c.find(text.View(), c.from, end), c.position);
}

INSTANTIATE_TEST_SUITE_P(Texts, FixedMarkerTable, testing::ValuesIn(kFixedMarkerCases), RowName());

} // namespace
