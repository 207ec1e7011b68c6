#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

// A hash index over entries of a caller's table, found by number: open addressing with linear
// probing, at most half the slots taken, so a search ends soon at a free one. A slot holds only
// the entry's number, four bytes, since a hostile file may hold millions of names: telling an
// entry from another in the same run of slots, and its hash again when the slots grow, is asked
// of the caller.
class TIniIndex
{
public:
    static constexpr std::uint32_t None = UINT32_MAX;

    // Room for entries in all without growing; hashOf(entry) gives a held entry's hash.
    template <typename HashOf> void Reserve(std::size_t entries, HashOf hashOf)
    {
        std::size_t size = 16;
        while (size < 2 * entries)
            size *= 2;
        if (size <= FSlots.size())
            return;
        std::vector<std::uint32_t> old(size, 0);
        old.swap(FSlots);
        for (const std::uint32_t slot : old) {
            if (slot != 0)
                FSlots[freeSlot(hashOf(slot - 1))] = slot;
        }
    }

    // The entry of this hash that same(entry) accepts, or None.
    template <typename Same> std::uint32_t Find(std::size_t hash, Same same) const
    {
        if (FSlots.empty())
            return None;
        const std::size_t mask = FSlots.size() - 1;
        for (std::size_t at = hash & mask; FSlots[at] != 0; at = (at + 1) & mask) {
            if (same(FSlots[at] - 1))
                return FSlots[at] - 1;
        }
        return None;
    }

    // Takes in entry, which the index does not hold yet.
    template <typename HashOf> void Insert(std::size_t hash, std::uint32_t entry, HashOf hashOf)
    {
        if (entry == None)
            throw std::length_error("too many INI names");
        if (2 * (FCount + 1) > FSlots.size())
            Reserve(FCount + 1, hashOf);
        FSlots[freeSlot(hash)] = entry + 1;
        ++FCount;
    }

    std::size_t Count() const { return FCount; }
    std::size_t SlotCount() const { return FSlots.size(); }

private:
    std::size_t freeSlot(std::size_t hash) const
    {
        const std::size_t mask = FSlots.size() - 1;
        std::size_t at = hash & mask;
        while (FSlots[at] != 0)
            at = (at + 1) & mask;
        return at;
    }

    std::vector<std::uint32_t> FSlots; // entry + 1; 0 is free
    std::size_t FCount = 0;
};
