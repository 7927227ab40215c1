#pragma once
// How the table tests name their rows: by the row's name member, both where googletest prints a
// failing row and in the names of the tests it instantiates.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

// The PrintTo of a row type. googletest finds it beside the type, in the type's own namespace,
// hence a macro written there: a failure names the row instead of dumping its bytes.
#define KEYVANE_NAMED_ROW(Row)                                  \
    inline void PrintTo(const Row& row, std::ostream* output)   \
    {                                                           \
        *output << row.name;                                    \
    }

// The name generator of INSTANTIATE_TEST_SUITE_P: each test is named by its row's name.
struct RowName {
    template <typename Row> std::string operator()(const testing::TestParamInfo<Row>& info) const
    {
        return std::string(info.param.name);
    }
};
