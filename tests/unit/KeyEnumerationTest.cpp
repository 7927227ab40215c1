#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "ExactHeapText.h"
#include "FakeKeyRuntime.h"
#include "RowNames.h"
#include "keyid/KeyEnumeration.h"
#include "keyid/KeyQuery.h"
#include "keyid/VendorCode.h"

namespace {

using namespace std::string_literals;

std::string Key(const std::string& id)
{
    return "<hasp><id>" + id + "</id></hasp>";
}

std::string Answer(const std::string& keys)
{
    return R"(<?xml version="1.0" encoding="UTF-8" ?><hasp_info>)" + keys + "</hasp_info>";
}

struct AnswerCase {
    const char* name;
    std::optional<std::string> answer;
    KeyIdList keyIds;
};

KEYVANE_NAMED_ROW(AnswerCase)

const AnswerCase kAnswerCases[] = {
    {"null_answer", std::nullopt, {}},
    {"empty_text", "", {}},
    {"no_keys", Answer(""), {}},
    {"one_key", Answer(Key("777")), {777}},
    {"two_keys_in_order", Answer(Key("111") + Key("222")), {111, 222}},
    {"duplicate_key_held_twice", Answer(Key("111") + Key("111")), {111, 111}},
    {"zero_and_digitless_skipped", Answer(Key("0") + Key("abc") + Key("5") + Key("")), {5}},
    {"base_zero_identifiers", Answer(Key("0x1F") + Key("0X10") + Key("010") + Key("08") + Key("  42 tail")), {31, 16, 8, 42}},
    {"saturating_identifiers", Answer(Key("4294967295") + Key("4294967296") + Key("-1")), {4294967295u, 4294967295u, 4294967295u}},
    {"missing_closing_marker", Answer("<hasp><id>77\n</hasp>"), {77}},
    {"layout_with_cr_lf_tabs",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<hasp_info>\r\n\t<hasp>\r\n\t\t<id>\r\n\t\t\t12\r\n\t\t</id>\r\n\t</hasp>\r\n</hasp_info>\r\n",
     {12}},
    {"text_behind_last_separator_yields_nothing", Answer(Key("9")) + "\n<!-- end -->", {9}},
    {"id_behind_last_separator_counts", Key("9") + "<id>10</id>", {9, 10}},
    {"piece_beginning_with_its_id_right_behind_the_separator", "<hasp><id>1</id></hasp><id>2</id></hasp>", {1, 2}},
    {"answer_ending_with_separator", Key("3") + Key("4"), {3, 4}},
    {"second_id_in_one_key_ignored", "<hasp><id>1</id><id>2</id></hasp>", {1}},
    {"bytes_above_7f", Answer("<hasp><name>\xB9\xB7\xFF</name><id>64</id></hasp>"), {64}},
    {"nul_hides_what_follows", Answer(Key("1")) + "\0"s + Key("2"), {1}},
    {"nul_before_last_key", Key("1") + "\0"s + Key("2"), {1}},
    {"cut_inside_a_tag", "<hasp_info><hasp><id>5</id></hasp><hasp><i", {5}},
    {"cut_inside_an_id", "<hasp><id>6</id></hasp><hasp><id>7", {6, 7}},
    {"uppercase_markers_do_not_count", "<HASP><ID>8</ID></HASP>", {}},
    {"answer_beginning_with_the_opening_marker", "<id>9</id>", {9}},
    {"first_piece_only_white_space", " </hasp><hasp><id>5</id></hasp>", {5}},
    {"last_piece_only_white_space", Key("4") + " \n\t", {4}},
    // Marker searches: a near miss that sorts below the marker is no marker; nothing is read in
    // front of the answer or behind it, also where a marker's second byte begins or ends it.
    {"near_miss_markers_below_the_real_ones", "<hasp><ia>5</ia><id>6</id></hasp>", {6}},
    {"near_miss_separator_does_not_cut", "<hasp><id>1</id></hasa><id>2</id></hasp>", {1}},
    {"cut_inside_the_separator", Key("1") + "<hasp><id>2</id></hasp", {1, 2}},
    {"answer_beginning_with_a_slash", "/" + Key("5"), {5}},
    {"answer_beginning_with_an_i", "i" + Key("5"), {5}},
    {"answer_shorter_than_the_separator", "<id>5", {5}},
    {"cut_inside_the_last_opening_marker", Key("1") + "<hasp><id", {1}},
    {"no_id_in_the_last_piece_reads_nothing", "abc7<id>5</id></hasp>", {5}},
};

class EnumerateKeyIdsTable : public testing::TestWithParam<AnswerCase> {
protected:
    void TearDown() override { FakeKeyRuntime::Reset(std::nullopt); }
};

TEST_P(EnumerateKeyIdsTable, AppendsTheNamedKeysAndFreesTheAnswerOnce)
{
    const AnswerCase& c = GetParam();
    FakeKeyRuntime::Reset(c.answer);
    const BoundKeyRuntime bound(FakeKeyRuntime::Api());

    KeyIdList keyIds;
    EnumerateKeyIds(keyIds);

    EXPECT_EQ(keyIds, c.keyIds);
    EXPECT_EQ(FakeKeyRuntime::queries, 1);
    EXPECT_TRUE(FakeKeyRuntime::answerPointerWasNull);
    EXPECT_EQ(FakeKeyRuntime::frees, c.answer ? 1 : 0);
    EXPECT_EQ(FakeKeyRuntime::unknownFrees, 0);
    EXPECT_TRUE(FakeKeyRuntime::live.empty());
}

// The answer's text, up to its first NUL, in a block of exactly its length without the NUL:
// any read in front of or behind the text is outside the block.
TEST_P(EnumerateKeyIdsTable, ReadsNothingOutsideTheAnswerText)
{
    const AnswerCase& c = GetParam();
    if (!c.answer) {
        GTEST_SKIP() << "no answer text";
    }
    const ExactHeapText text(std::string_view(c.answer->c_str()));
    KeyIdList keyIds;
    AppendKeyIdsOfAnswer(text.View(), keyIds);
    EXPECT_EQ(keyIds, c.keyIds);
}

INSTANTIATE_TEST_SUITE_P(Answers, EnumerateKeyIdsTable, testing::ValuesIn(kAnswerCases), RowName());

TEST(EnumerateKeyIds, PassesTheQueryTextsAndTheVendorCodeUnchanged)
{
    FakeKeyRuntime::Reset(Answer(""));
    const BoundKeyRuntime bound(FakeKeyRuntime::Api());
    KeyIdList keyIds;
    EnumerateKeyIds(keyIds);

    EXPECT_EQ(FakeKeyRuntime::lastScope, R"(<?xml version="1.0" encoding="UTF-8"?><haspscope/>)");
    EXPECT_EQ(FakeKeyRuntime::lastScope.size(), 50u);
    EXPECT_EQ(FakeKeyRuntime::lastFormat,
              R"(<?xml version="1.0" encoding="UTF-8"?><haspformat root="hasp_info"><hasp><element name="id"/></hasp></haspformat>)");
    EXPECT_EQ(FakeKeyRuntime::lastFormat.size(), 113u);
    EXPECT_EQ(FakeKeyRuntime::lastVendorCode, VendorCode());
    EXPECT_EQ(std::strlen(VendorCode()), 984u);
    FakeKeyRuntime::Reset(std::nullopt);
}

TEST(EnumerateKeyIds, LongAnswerIsCutInOnePass)
{
    std::string answer;
    for (int i = 0; i < 200000; ++i) {
        answer += "<hasp><id>1</id></hasp>";
    }
    KeyIdList keyIds;
    // Every piece in front of a separator, and the empty one behind the last.
    ASSERT_EQ(AppendKeyIdsOfAnswer(answer, keyIds) + 1, 200001u);
    ASSERT_EQ(keyIds.size(), 200000u);
    EXPECT_EQ(keyIds.front(), 1u);
    EXPECT_EQ(keyIds.back(), 1u);
}

TEST(EnumerateKeyIds, AppendsToWhatTheListAlreadyHolds)
{
    FakeKeyRuntime::Reset(Answer(Key("2")));
    const BoundKeyRuntime bound(FakeKeyRuntime::Api());
    KeyIdList keyIds = {1};
    EnumerateKeyIds(keyIds);
    EXPECT_EQ(keyIds, (KeyIdList{1, 2}));
    FakeKeyRuntime::Reset(std::nullopt);
}

TEST(EnumerateKeyIds, NeverCallsThroughMissingEntries)
{
    struct Binding {
        const char* name;
        bool withGetInfo;
        bool withFree;
    };
    for (const Binding& binding : {Binding{"no_query", false, true}, Binding{"no_free", true, false}, Binding{"neither", false, false}}) {
        FakeKeyRuntime::Reset(Answer(Key("1")));
        KeyRuntimeApi api = FakeKeyRuntime::Api();
        if (!binding.withGetInfo) {
            api.hasp_get_info = nullptr;
        }
        if (!binding.withFree) {
            api.hasp_free = nullptr;
        }
        const BoundKeyRuntime bound(api);
        KeyIdList keyIds;
        EnumerateKeyIds(keyIds);
        EXPECT_TRUE(keyIds.empty()) << binding.name;
        EXPECT_EQ(FakeKeyRuntime::queries, 0) << binding.name << ": an answer it could not release was asked for";
        EXPECT_EQ(FakeKeyRuntime::frees, 0) << binding.name;
    }

    const BoundKeyRuntime none;
    KeyIdList keyIds;
    EnumerateKeyIds(keyIds);
    EXPECT_TRUE(keyIds.empty());
    FakeKeyRuntime::Reset(std::nullopt);
}

TEST(EnumerateKeyIds, IgnoresTheStatusOfTheQuery)
{
    FakeKeyRuntime::Reset(Answer(Key("55")));
    FakeKeyRuntime::status = 7;
    const BoundKeyRuntime bound(FakeKeyRuntime::Api());
    KeyIdList keyIds;
    EnumerateKeyIds(keyIds);
    EXPECT_EQ(keyIds, KeyIdList{55});
    EXPECT_EQ(FakeKeyRuntime::frees, 1);
    FakeKeyRuntime::Reset(std::nullopt);
}

} // namespace
