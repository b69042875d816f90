#pragma once

// The constant tables of the console's geometry arithmetic, never changed once built. The square-root,
// inverse-square-root and reciprocal tables follow integer rules and are built at compile time; the sine
// table is built once on first use. They are exposed so that their contents can be checked against their
// rules.

#include <array>
#include <cstdint>
#include <span>

namespace Varnoth
{

// 4,096 entries: entry i = lround(sin(i . 2pi / 4096) . 4096).
std::span<const std::int16_t, 4096> SineTable() noexcept;

inline constexpr int SquareRootTableFirstIndex = 64;

namespace Detail
{

// The largest k with k . k <= v.
constexpr std::uint64_t IntegerSquareRoot(std::uint64_t v) noexcept
{
    std::uint64_t k = 0;
    for (std::uint64_t bit = std::uint64_t{1} << 31; bit != 0; bit >>= 1)
    {
        const std::uint64_t trial = k | bit;
        if (trial * trial <= v)
            k = trial;
    }
    return k;
}

// floor(sqrt(i) . 512) = floor(sqrt(i . 2^18)) for i = 64..255, exactly.
constexpr std::array<std::int16_t, 192> BuildSquareRootTable() noexcept
{
    std::array<std::int16_t, 192> table{};
    for (std::size_t n = 0; n < table.size(); ++n)
        table[n] = static_cast<std::int16_t>(IntegerSquareRoot((n + SquareRootTableFirstIndex) << 18));
    return table;
}

// floor(32768 / sqrt(i)) = the largest k with k . k . i <= 2^30, for i = 64..255, exactly.
constexpr std::array<std::int16_t, 192> BuildInverseSquareRootTable() noexcept
{
    std::array<std::int16_t, 192> table{};
    for (std::size_t n = 0; n < table.size(); ++n)
        table[n] = static_cast<std::int16_t>(
            IntegerSquareRoot((std::uint64_t{1} << 30) / (n + SquareRootTableFirstIndex)));
    return table;
}

// max(0, (0x40000 / (i + 0x100) + 1) / 2 - 0x101) for i = 0..256.
constexpr std::array<std::uint16_t, 257> BuildReciprocalTable() noexcept
{
    std::array<std::uint16_t, 257> table{};
    for (int i = 0; i < 257; ++i)
    {
        const int entry = (0x40000 / (i + 0x100) + 1) / 2 - 0x101;
        table[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(entry < 0 ? 0 : entry);
    }
    return table;
}

inline constexpr std::array<std::int16_t, 192> SquareRoots = BuildSquareRootTable();
inline constexpr std::array<std::int16_t, 192> InverseSquareRoots = BuildInverseSquareRootTable();
inline constexpr std::array<std::uint16_t, 257> Reciprocals = BuildReciprocalTable();

static_assert(SquareRoots.front() == 4096 && SquareRoots.back() == 8175);
static_assert(InverseSquareRoots.front() == 4096 && InverseSquareRoots.back() == 2052);
static_assert(Reciprocals.front() == 255 && Reciprocals[1] == 253 && Reciprocals.back() == 0);

} // namespace Detail

// 192 entries each, for the indices 64..255 (element 0 is index 64): floor(sqrt(i) . 512) and
// floor(32768 / sqrt(i)).
constexpr std::span<const std::int16_t, 192> SquareRootTable() noexcept
{
    return Detail::SquareRoots;
}
constexpr std::span<const std::int16_t, 192> InverseSquareRootTable() noexcept
{
    return Detail::InverseSquareRoots;
}

// The perspective division's 257 reciprocal entries.
constexpr std::span<const std::uint16_t, 257> ReciprocalTable() noexcept
{
    return Detail::Reciprocals;
}

} // namespace Varnoth
