/*
 * Checks that a TMacBytes keeps exactly the bytes of the TBytes it is made from. It runs at
 * lengths on both sides of TMacBytes::InlineCapacity, through copy and move construction, copy,
 * move and self assignment between each pair of lengths, byte comparison, sizing construction and
 * assign.
 */
#include "core/MacBytes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace {

// Lengths on both sides of the bytes a record keeps in itself.
TBytes Bytes(std::size_t size, std::uint8_t first)
{
    // Each byte is first plus its index, wrapping past 0xFF: Bytes(3, 0xA0) is A0 A1 A2, so a lost
    // or shifted byte changes the content.
    TBytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

class MacBytesTest : public testing::TestWithParam<std::size_t>
{};

TEST_P(MacBytesTest, KeepsItsBytesThroughCopiesMovesAndAssignments)
{
    const TBytes bytes = Bytes(GetParam(), 0xA0);
    const TMacBytes mac = bytes;
    EXPECT_EQ(mac.size(), bytes.size());
    EXPECT_EQ(mac.empty(), bytes.empty());
    EXPECT_EQ(TBytes(mac), bytes);
    EXPECT_TRUE(mac == bytes);

    TMacBytes copy = mac;
    EXPECT_EQ(copy, mac);
    TMacBytes moved = std::move(copy);
    EXPECT_EQ(moved, mac);
    // A moved-from value must be left empty, not merely valid.
    EXPECT_TRUE(copy.empty());

    // Each length assigned over each other one, and over itself.
    for (const std::size_t other : {std::size_t{0}, std::size_t{6}, TMacBytes::InlineCapacity,
                                    TMacBytes::InlineCapacity + 1, std::size_t{100}}) {
        // The target starts at another length, so a short value is assigned over a long one and a
        // long one over a short one.
        TMacBytes target = Bytes(other, 0x10);
        target = mac;
        EXPECT_EQ(TBytes(target), bytes) << other;
        TMacBytes source = Bytes(other, 0x10);
        target = std::move(source);
        EXPECT_EQ(TBytes(target), Bytes(other, 0x10)) << other;
        target = bytes;
        // Assigning through a const reference to itself makes source and target one object.
        const TMacBytes &self = target;
        target = self;
        EXPECT_EQ(TBytes(target), bytes) << other;
    }
}

TEST_P(MacBytesTest, ComparesByItsBytes)
{
    const TMacBytes mac = Bytes(GetParam(), 1);
    EXPECT_FALSE(mac == Bytes(GetParam() + 1, 1));
    if (GetParam() > 0) {
        TMacBytes changed = mac;
        // Only the last byte differs, so the lengths are equal and only the byte comparison can
        // tell the two apart.
        changed[GetParam() - 1] ^= 0xFF;
        EXPECT_NE(changed, mac);
        EXPECT_FALSE(changed == TBytes(mac));
    }
}

TEST_P(MacBytesTest, MadeAtASizeHoldsZeros)
{
    TMacBytes mac(GetParam());
    EXPECT_EQ(TBytes(mac), TBytes(GetParam()));
    mac.assign(GetParam() + 20, 7);
    EXPECT_EQ(TBytes(mac), TBytes(GetParam() + 20, 7));
}

INSTANTIATE_TEST_SUITE_P(Lengths, MacBytesTest,
                         testing::Values(std::size_t{0}, std::size_t{1}, std::size_t{6},
                                         TMacBytes::InlineCapacity, TMacBytes::InlineCapacity + 1,
                                         std::size_t{1023}));

} // namespace
