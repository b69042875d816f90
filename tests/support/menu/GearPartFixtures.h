#pragma once

// Fixtures of the gear part tables: records of each table with the fields the refreshers read named,
// Menu file 2 with the four tables in sections 17 to 20, and a menu program with the pilot list. The
// values are made up so that each case shows what it tests.

#include "core/base/Bytes.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth::Test
{

// An A record (24 bytes): the 32-bit value at 4, the word at 8, bytes 20 to 23.
struct FTestARecord
{
    std::uint32_t Value = 0;
    std::uint16_t Word8 = 0;
    std::array<std::uint8_t, 4> Tail{};
};
// A B record (20 bytes): bytes 8 to 11.
struct FTestBRecord
{
    std::array<std::uint8_t, 4> Bytes8{};
};
// A C record (16 bytes): the fuel word at 6, bytes 12 to 14.
struct FTestCRecord
{
    std::uint16_t Fuel = 0;
    std::array<std::uint8_t, 3> Bytes12{};
};
// A D record (28 bytes): the words at 6, 12 and 14, bytes 16 to 20, 24 and 27, and the effect (kind at
// 21, lo 22, hi 23, v 26).
struct FTestDRecord
{
    std::uint16_t Word6 = 0;
    std::uint16_t Word12 = 0;
    std::uint16_t Word14 = 0;
    std::array<std::uint8_t, 4> Bytes16{};
    std::uint8_t Byte20 = 0;
    std::uint8_t Byte24 = 0;
    std::uint8_t Byte27 = 0;
    std::uint8_t Kind = 0;
    std::uint8_t Lo = 0;
    std::uint8_t Hi = 0;
    std::uint8_t V = 0;
};

FBytes BuildARecords(std::span<const FTestARecord> records);
FBytes BuildBRecords(std::span<const FTestBRecord> records);
FBytes BuildCRecords(std::span<const FTestCRecord> records);
FBytes BuildDRecords(std::span<const FTestDRecord> records);

// Menu file 2: sections 1 to 16 of filler, then the four tables, each packed.
FBytes BuildGearPartFile(const FBytes& a, const FBytes& b, const FBytes& c, const FBytes& d);
// A menu program of `size` bytes (at least enough for the list) with the 20 pilots at 149,512.
FBytes BuildMenuProgram(const std::array<std::uint8_t, 20>& pilots, std::size_t size = 149532);

} // namespace Varnoth::Test
