#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <variant>

#include "FakeKeyRuntime.h"
#include "RowNames.h"
#include "keyid/KeyIdRefresh.h"
#ifdef _WIN32
#include "app/KeyIdDigits.h"
#endif
#include "text/GbkText.h"

namespace {

struct FieldText {
    std::wstring text;
    int queriesBefore;
};
struct Message {
    std::string text;
    std::string caption;
    unsigned type;
};

// Records, in order, what an identification did to the dialog.
class RecordingView : public KeyIdView {
public:
    std::vector<std::variant<FieldText, Message>> events;

    void SetKeyIdText(const std::wstring& text) override { events.push_back(FieldText{text, FakeKeyRuntime::queries}); }
    void ShowOwnedMessage(const char* text, const char* caption, unsigned type) override
    {
        events.push_back(Message{text, caption, type});
    }
};

#ifdef _WIN32
// Under Windows, the digits are widened as the dialog widens them.
const DigitsWidener kWiden = &WidenKeyIdDigits;
#else
// ASCII digits to UTF-16 byte by byte: what any code page's conversion gives for digits.
std::wstring WidenDigits(const std::string& digits)
{
    return std::wstring(digits.begin(), digits.end());
}
const DigitsWidener kWiden = &WidenDigits;
#endif

// One refresh with the fake's entry points bound, as the dialog's are.
void RefreshThroughFake(KeyIdView& view)
{
    const BoundKeyRuntime bound(FakeKeyRuntime::Api());
    RefreshKeyInfoOn(view, kWiden);
}

std::string Keys(std::initializer_list<const char*> ids)
{
    std::string answer = "<hasp_info>";
    for (const char* id : ids) {
        answer += std::string("<hasp><id>") + id + "</id></hasp>";
    }
    return answer + "</hasp_info>";
}

struct RefreshCase {
    const char* name;
    std::optional<std::string> answer;
    const wchar_t* shown; // nullptr: the information message instead
};

KEYVANE_NAMED_ROW(RefreshCase)

const RefreshCase kRefreshCases[] = {
    {"one_key", Keys({"777"}), L"777"},
    {"identifier_one", Keys({"1"}), L"1"},
    {"largest_identifier", Keys({"4294967295"}), L"4294967295"},
    {"hex_identifier_in_decimal", Keys({"0x1F"}), L"31"},
    {"no_key", Keys({}), nullptr},
    {"no_answer", std::nullopt, nullptr},
    {"two_keys", Keys({"111", "222"}), nullptr},
    {"same_key_twice", Keys({"111", "111"}), nullptr},
    {"only_a_zero_key", Keys({"0"}), nullptr},
};

class RefreshKeyInfoTable : public testing::TestWithParam<RefreshCase> {
protected:
    void TearDown() override { FakeKeyRuntime::Reset(std::nullopt); }
};

TEST_P(RefreshKeyInfoTable, EmptiesTheFieldThenShowsOneKeyOrTheMessage)
{
    const RefreshCase& c = GetParam();
    FakeKeyRuntime::Reset(c.answer);
    RecordingView view;

    RefreshThroughFake(view);

    ASSERT_EQ(view.events.size(), 2u);
    const auto* emptied = std::get_if<FieldText>(&view.events[0]);
    ASSERT_NE(emptied, nullptr);
    EXPECT_EQ(emptied->text, L"");
    EXPECT_EQ(emptied->queriesBefore, 0) << "the field is emptied before the runtime is asked";
    EXPECT_EQ(FakeKeyRuntime::queries, 1);

    if (c.shown != nullptr) {
        const auto* written = std::get_if<FieldText>(&view.events[1]);
        ASSERT_NE(written, nullptr) << "a message was shown for a single key";
        EXPECT_EQ(written->text, c.shown);
    } else {
        const auto* message = std::get_if<Message>(&view.events[1]);
        ASSERT_NE(message, nullptr) << "the field was written without a single key";
        EXPECT_EQ(message->text, std::string(kInsertOneKeyMessage, kInsertOneKeyMessageSize));
        EXPECT_EQ(message->caption, "");
        EXPECT_EQ(message->type, 0x40u);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, RefreshKeyInfoTable, testing::ValuesIn(kRefreshCases), RowName());

TEST(RefreshKeyInfo, WithoutARuntimeShowsTheMessage)
{
    RecordingView view;
    const BoundKeyRuntime none;
    RefreshKeyInfoOn(view, kWiden);
    ASSERT_EQ(view.events.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Message>(view.events[1]));
}

TEST(RefreshKeyInfo, EachRefreshStartsAfresh)
{
    RecordingView view;
    for (const auto& answer : {Keys({"5"}), Keys({}), Keys({"5"})}) {
        FakeKeyRuntime::Reset(answer);
        RefreshThroughFake(view);
    }
    ASSERT_EQ(view.events.size(), 6u);
    EXPECT_EQ(std::get<FieldText>(view.events[1]).text, L"5");
    EXPECT_EQ(std::get<FieldText>(view.events[2]).text, L"");
    EXPECT_TRUE(std::holds_alternative<Message>(view.events[3]));
    EXPECT_EQ(std::get<FieldText>(view.events[4]).text, L"");
    EXPECT_EQ(std::get<FieldText>(view.events[5]).text, L"5");
    FakeKeyRuntime::Reset(std::nullopt);
}

TEST(InsertOneKeyMessage, DecodesFromGbkToItsTwoLinesOfChinese)
{
    // The bytes as the message box is given them, read as every GBK reader reads them.
    EXPECT_EQ(Utf8FromGbk(std::string_view(kInsertOneKeyMessage, kInsertOneKeyMessageSize)),
              "请插入（仅插入一只）岚拓加密锁\n\n注意：此工具不适用于加密狗壳上已经有编号的狗");
    EXPECT_EQ(kInsertOneKeyMessageSize, std::strlen(kInsertOneKeyMessage)) << "a NUL inside would cut what the box shows";
}

} // namespace
