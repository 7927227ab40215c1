// What one query reports about itself: the same query the dialog makes, and what support sees.
#include <gtest/gtest.h>

#include "FakeKeyRuntime.h"
#include "RowNames.h"
#include "keyid/KeyEnumeration.h"

namespace {

using namespace std::string_literals;

std::string Key(const std::string& id)
{
    return "<hasp><id>" + id + "</id></hasp>";
}

std::string Answer(const std::string& keys)
{
    return "<hasp_info>" + keys + "</hasp_info>";
}

struct OutcomeCase {
    const char* name;
    std::optional<std::string> answer;
    HaspStatus status;
    bool answered;
    std::size_t answerLength;
    std::size_t keyPieces;
    KeyIdList keyIds;
};

KEYVANE_NAMED_ROW(OutcomeCase)

const OutcomeCase kOutcomeCases[] = {
    {"null_answer", std::nullopt, 0, false, 0, 0, {}},
    {"null_answer_with_a_status", std::nullopt, 7, false, 0, 0, {}},
    {"empty_answer", "", 0, true, 0, 0, {}},
    {"no_key_elements", Answer(""), 0, true, 23, 0, {}},
    {"key_element_without_id_is_not_cut", Answer("<hasp></hasp>"), 0, true, 36, 0, {}},
    {"one_key", Answer(Key("777")), 0, true, 48, 1, {777}},
    {"one_key_with_an_error_status", Answer(Key("777")), 31, true, 48, 1, {777}},
    {"two_keys", Answer(Key("111") + Key("222")), 0, true, 73, 2, {111, 222}},
    {"same_key_twice", Answer(Key("111") + Key("111")), 0, true, 73, 2, {111, 111}},
    {"zero_key_is_a_piece_without_identifier", Answer(Key("0") + Key("5")), 0, true, 69, 2, {5}},
    {"id_behind_the_last_separator", Key("9") + "<id>10</id>", 0, true, 34, 1, {9, 10}},
    {"answer_ending_with_the_separator", Key("3") + Key("4"), 0, true, 46, 2, {3, 4}},
    {"adjacent_separators_are_each_a_cut", Key("3") + "</hasp>", 0, true, 30, 2, {3}},
    {"separator_as_the_whole_rest_of_a_long_answer", Key("3") + Key("4") + "</hasp>", 0, true, 53, 3, {3, 4}},
    {"length_up_to_the_first_nul", Key("1") + "\0"s + Key("2"), 0, true, 23, 1, {1}},
};

class QueryOutcomeTable : public testing::TestWithParam<OutcomeCase> {
protected:
    void TearDown() override { FakeKeyRuntime::Reset(std::nullopt); }
};

TEST_P(QueryOutcomeTable, ReportsStatusAnswerPiecesAndIdentifiersAndFreesOnce)
{
    const OutcomeCase& c = GetParam();
    FakeKeyRuntime::Reset(c.answer);
    FakeKeyRuntime::status = c.status;
    const KeyRuntimeApi api = FakeKeyRuntime::Api();

    const KeyQueryOutcome outcome = QueryKeyIds(&api);

    EXPECT_TRUE(outcome.asked);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.answered, c.answered);
    EXPECT_EQ(outcome.answerLength, c.answerLength);
    EXPECT_EQ(outcome.keyPieces, c.keyPieces);
    EXPECT_EQ(outcome.keyIds, c.keyIds);
    EXPECT_EQ(FakeKeyRuntime::queries, 1);
    EXPECT_TRUE(FakeKeyRuntime::answerPointerWasNull);
    EXPECT_EQ(FakeKeyRuntime::frees, c.answer ? 1 : 0);
    EXPECT_EQ(FakeKeyRuntime::unknownFrees, 0);
    EXPECT_TRUE(FakeKeyRuntime::live.empty());

    // The dialog's enumeration is this query: the same identifiers, appended.
    FakeKeyRuntime::Reset(c.answer);
    const BoundKeyRuntime bound(api);
    KeyIdList appended = {42};
    EnumerateKeyIds(appended);
    KeyIdList expected = {42};
    expected.insert(expected.end(), c.keyIds.begin(), c.keyIds.end());
    EXPECT_EQ(appended, expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, QueryOutcomeTable, testing::ValuesIn(kOutcomeCases), RowName());

struct MissingEntryCase {
    const char* name;
    bool runtime;
    bool getInfo;
    bool free;
};

KEYVANE_NAMED_ROW(MissingEntryCase)

const MissingEntryCase kMissingEntryCases[] = {
    {"no_runtime", false, false, false},
    {"no_query_entry", true, false, true},
    {"no_release_entry", true, true, false},
    {"neither_entry", true, false, false},
};

class QueryOutcomeWithoutEntries : public testing::TestWithParam<MissingEntryCase> {
protected:
    void TearDown() override { FakeKeyRuntime::Reset(std::nullopt); }
};

TEST_P(QueryOutcomeWithoutEntries, ReportsThatNothingWasAsked)
{
    const MissingEntryCase& c = GetParam();
    FakeKeyRuntime::Reset(Answer(Key("1")));
    FakeKeyRuntime::status = 9;
    KeyRuntimeApi api = FakeKeyRuntime::Api();
    if (!c.getInfo) {
        api.hasp_get_info = nullptr;
    }
    if (!c.free) {
        api.hasp_free = nullptr;
    }

    const KeyQueryOutcome outcome = QueryKeyIds(c.runtime ? &api : nullptr);

    EXPECT_FALSE(outcome.asked);
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_FALSE(outcome.answered);
    EXPECT_EQ(outcome.answerLength, 0u);
    EXPECT_EQ(outcome.keyPieces, 0u);
    EXPECT_TRUE(outcome.keyIds.empty());
    EXPECT_EQ(FakeKeyRuntime::queries, 0) << "an answer it could not release was asked for";
    EXPECT_EQ(FakeKeyRuntime::frees, 0);
}

INSTANTIATE_TEST_SUITE_P(Bindings, QueryOutcomeWithoutEntries, testing::ValuesIn(kMissingEntryCases), RowName());

} // namespace
