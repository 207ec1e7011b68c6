#pragma once

// How a table row of a GoogleTest suite names itself: each row is a struct whose `name` describes
// it, and that description is both its test's name and what a failure report shows of it.
//
//   INSTANTIATE_TEST_SUITE_P(Table, Suite, ::testing::Values(...), RowName());
//   using TableRows::PrintTo; // in the namespace of the row structs, once per file

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>

// A table row's description as a GoogleTest name: letters and digits kept, every run of anything
// else one "_".
inline std::string TestName(std::string_view description)
{
    std::string name;
    for (const char c : description) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (keep)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? "_" : name;
}

template <typename T>
concept NamedRow = requires(const T &row)
{
    {
        row.name
        } -> std::convertible_to<std::string_view>;
};

// The name generator of INSTANTIATE_TEST_SUITE_P: each row's test is named by its description.
struct RowName
{
    template <NamedRow T> std::string operator()(const ::testing::TestParamInfo<T> &info) const
    {
        return TestName(info.param.name);
    }
};

namespace TableRows {

// A failure report shows the row by its description, not as a dump of its bytes. GoogleTest finds
// PrintTo in the row's own namespace, hence the using-declaration there.
template <NamedRow T> void PrintTo(const T &row, std::ostream *os)
{
    *os << std::string_view(row.name);
}

} // namespace TableRows
