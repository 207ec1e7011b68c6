// TIniIndex over a table of names: every entry is found by its own hash and name, also where many
// share one hash or one run of slots, and after the slots grow.

#include "settings/IniIndex.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using TableRows::PrintTo;

// Names and the hashes a test gives them, so it chooses where they collide.
class TTable
{
public:
    explicit TTable(std::function<std::size_t(const std::string &)> hash) : FHash(std::move(hash)) {}

    std::uint32_t Add(const std::string &name)
    {
        const auto entry = static_cast<std::uint32_t>(FNames.size());
        FNames.push_back(name);
        FIndex.Insert(FHash(name), entry, HashOf());
        return entry;
    }
    std::uint32_t Find(const std::string &name) const
    {
        return FIndex.Find(FHash(name), [&](std::uint32_t entry) { return FNames[entry] == name; });
    }
    std::function<std::size_t(std::uint32_t)> HashOf() const
    {
        return [this](std::uint32_t entry) { return FHash(FNames[entry]); };
    }

    TIniIndex FIndex;
    std::vector<std::string> FNames;

private:
    std::function<std::size_t(const std::string &)> FHash;
};

struct IndexCase
{
    const char *name;
    std::function<std::size_t(const std::string &)> hash;
    std::size_t reserved; // Reserve() before the first entry; 0 for none
    int entries;
};

class IndexFinds : public ::testing::TestWithParam<IndexCase>
{};

TEST_P(IndexFinds, EveryEntryAndNoOther)
{
    const IndexCase &c = GetParam();
    TTable table(c.hash);
    if (c.reserved > 0)
        table.FIndex.Reserve(c.reserved, table.HashOf());
    EXPECT_EQ(table.Find("absent"), TIniIndex::None) << "an empty index found something";
    for (int i = 0; i < c.entries; ++i) {
        const std::string name = "name" + std::to_string(i);
        ASSERT_EQ(table.Add(name), static_cast<std::uint32_t>(i));
        // Every entry so far, after each insert: a growth in between must keep them all.
        for (int j = 0; j <= i; j += 1 + i / 8)
            ASSERT_EQ(table.Find("name" + std::to_string(j)), static_cast<std::uint32_t>(j))
                << "entry " << j << " lost after " << i + 1 << " inserts";
    }
    for (int i = 0; i < c.entries; ++i)
        EXPECT_EQ(table.Find("name" + std::to_string(i)), static_cast<std::uint32_t>(i));
    EXPECT_EQ(table.Find("name" + std::to_string(c.entries)), TIniIndex::None);
    EXPECT_EQ(table.Find(""), TIniIndex::None);
    EXPECT_EQ(table.FIndex.Count(), static_cast<std::size_t>(c.entries));
    // At most half the slots taken, in a power of two.
    const std::size_t slots = table.FIndex.SlotCount();
    EXPECT_GE(slots, 2 * table.FIndex.Count());
    EXPECT_EQ(slots & (slots - 1), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IndexFinds,
    ::testing::Values(
        IndexCase{"distinct hashes", std::hash<std::string>(), 0, 300},
        // Every name in one run of slots, told apart by name alone, across growths.
        IndexCase{"one hash for all", [](const std::string &) { return std::size_t{7}; }, 0, 200},
        // Hashes that differ only above any mask the slots use.
        IndexCase{"hashes equal in their low bits",
                  [](const std::string &s) { return std::hash<std::string>()(s) << 40; }, 0, 200},
        // Runs that wrap from the last slot to the first.
        IndexCase{"hashes at the last slots", [](const std::string &s) { return SIZE_MAX - s.size() % 3; }, 0,
                  100},
        IndexCase{"reserved ahead", std::hash<std::string>(), 1000, 1000},
        IndexCase{"reserved too little", std::hash<std::string>(), 10, 500}),
    RowName());

TEST(IniIndex, ReserveKeepsEntriesAndNeverShrinks)
{
    TTable table{std::hash<std::string>()};
    for (int i = 0; i < 40; ++i)
        table.Add("k" + std::to_string(i));
    const std::size_t slots = table.FIndex.SlotCount();
    table.FIndex.Reserve(1, table.HashOf());
    EXPECT_EQ(table.FIndex.SlotCount(), slots);
    table.FIndex.Reserve(5000, table.HashOf());
    EXPECT_GE(table.FIndex.SlotCount(), 10000u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(table.Find("k" + std::to_string(i)), static_cast<std::uint32_t>(i));
}

} // namespace
