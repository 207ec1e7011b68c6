#pragma once

#include "core/Bytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// A record's MAC address: raw bytes of any length, as TBytes, but up to InlineCapacity of them
// (every address a list usually holds) kept in the record itself, so a row of a large list costs
// one heap block fewer. It reads as TBytes does (size, data, iteration, comparison) and converts to
// TBytes and to a span for the code that takes those.
class TMacBytes
{
public:
    using value_type = std::uint8_t;
    using size_type = std::size_t;
    using iterator = std::uint8_t *;
    using const_iterator = const std::uint8_t *;
    static constexpr std::size_t InlineCapacity = 16;

    TMacBytes() noexcept : FInline{} {}
    // size zero bytes.
    explicit TMacBytes(std::size_t size) : TMacBytes() { assign(size, 0); }
    TMacBytes(std::span<const std::uint8_t> bytes) : TMacBytes() { assign(bytes); }
    TMacBytes(const TBytes &bytes) : TMacBytes(std::span<const std::uint8_t>(bytes)) {}
    TMacBytes(const TMacBytes &other) : TMacBytes(std::span<const std::uint8_t>(other)) {}
    TMacBytes(TMacBytes &&other) noexcept : TMacBytes() { take(other); }
    ~TMacBytes() { release(); }

    TMacBytes &operator=(const TMacBytes &other)
    {
        if (this != &other)
            assign(other);
        return *this;
    }
    TMacBytes &operator=(TMacBytes &&other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    TMacBytes &operator=(const TBytes &bytes)
    {
        assign(bytes);
        return *this;
    }

    void assign(std::span<const std::uint8_t> bytes)
    {
        // bytes may be this one's own, so the new storage is filled before the old goes.
        if (bytes.size() <= InlineCapacity) {
            std::uint8_t copy[InlineCapacity];
            std::copy(bytes.begin(), bytes.end(), copy);
            release();
            std::memcpy(FInline, copy, bytes.size());
        } else {
            auto *heap = new std::uint8_t[bytes.size()];
            std::copy(bytes.begin(), bytes.end(), heap);
            release();
            FHeap = heap;
        }
        FSize = bytes.size();
    }
    void assign(std::size_t size, std::uint8_t value)
    {
        std::uint8_t *to = FInline;
        if (size > InlineCapacity)
            to = new std::uint8_t[size];
        release();
        if (size > InlineCapacity)
            FHeap = to;
        std::fill_n(to, size, value);
        FSize = size;
    }

    std::size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    std::uint8_t *data() { return FSize > InlineCapacity ? FHeap : FInline; }
    const std::uint8_t *data() const { return FSize > InlineCapacity ? FHeap : FInline; }
    iterator begin() { return data(); }
    iterator end() { return data() + FSize; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + FSize; }
    std::uint8_t &operator[](std::size_t i) { return data()[i]; }
    std::uint8_t operator[](std::size_t i) const { return data()[i]; }

    operator TBytes() const { return TBytes(begin(), end()); }

    friend bool operator==(const TMacBytes &a, const TMacBytes &b)
    {
        return a.FSize == b.FSize && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const TMacBytes &a, const TBytes &b)
    {
        return a.FSize == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    void release() noexcept
    {
        if (FSize > InlineCapacity)
            delete[] FHeap;
        FSize = 0;
    }
    // other's bytes moved here (this one holds none); other is left empty.
    void take(TMacBytes &other) noexcept
    {
        if (other.FSize > InlineCapacity)
            FHeap = other.FHeap;
        else
            std::memcpy(FInline, other.FInline, other.FSize);
        FSize = other.FSize;
        other.FSize = 0;
    }

    std::size_t FSize = 0;
    union {
        std::uint8_t FInline[InlineCapacity];
        std::uint8_t *FHeap;
    };
};
