// The one decision both programs make: a number only for exactly one identifier.
#include <gtest/gtest.h>

#include "RowNames.h"
#include "keyid/KeyIdVerdict.h"

namespace {

struct VerdictCase {
    const char* name;
    KeyIdList keyIds;
    KeyIdVerdict verdict;
};

KEYVANE_NAMED_ROW(VerdictCase)

const VerdictCase kVerdictCases[] = {
    {"no_identifier", {}, KeyIdVerdict::NoKey},
    {"one_identifier", {777}, KeyIdVerdict::OneKey},
    {"largest_identifier", {4294967295u}, KeyIdVerdict::OneKey},
    {"two_identifiers", {111, 222}, KeyIdVerdict::SeveralKeys},
    {"same_identifier_twice", {111, 111}, KeyIdVerdict::SeveralKeys},
    {"three_identifiers", {1, 2, 3}, KeyIdVerdict::SeveralKeys},
};

class DecideWhatToShowTable : public testing::TestWithParam<VerdictCase> {};

TEST_P(DecideWhatToShowTable, ShowsANumberForExactlyOneIdentifier)
{
    EXPECT_EQ(DecideWhatToShow(GetParam().keyIds), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(Lists, DecideWhatToShowTable, testing::ValuesIn(kVerdictCases), RowName());

} // namespace
