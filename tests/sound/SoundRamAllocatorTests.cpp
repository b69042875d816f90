/*
 * Checks which addresses the sound RAM allocator hands out and which requests it refuses. Allocate
 * chooses the first gap that fits, AllocateAt takes a given address, and Free gives a block back
 * by its start; 0 means refusal in all three. Small cases pin down exact addresses, limits and the
 * number of records. A long random run then compares every granted block with a map of the blocks
 * in use.
 */
#include "core/sound/SoundRam.h"
#include "core/sound/SoundRamAllocator.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace Varnoth
{
namespace
{

TEST(SoundRamAllocator, FirstFitAfterTheHeadBlock)
{
    FSoundRamAllocator allocator;
    // The first usable byte is 4112, right after the head. Sizes are not rounded up, so the next
    // blocks start at 4112 + 100 = 4212 and 4212 + 8 = 4220.
    EXPECT_EQ(allocator.Allocate(100), 4112u);
    EXPECT_EQ(allocator.Allocate(8), 4212u);
    EXPECT_EQ(allocator.AllocateAt(8192, 0x10000), 0x10000u);
    // A gap before the reserved range is taken when it is large enough, else the room after it.
    EXPECT_EQ(allocator.Allocate(0x10000 - 4220), 4220u);
    EXPECT_EQ(allocator.Allocate(1), 0x12000u);
    EXPECT_EQ(allocator.Free(4212), 4212u);
    EXPECT_EQ(allocator.Allocate(9), 0x12001u) << "8 bytes free at 4212 are too few";
    EXPECT_EQ(allocator.Allocate(8), 4212u);
    EXPECT_EQ(allocator.Allocate(SoundRamBytes - 0x1200A), 0x1200Au) << "the room up to the end of sound RAM";
    EXPECT_EQ(allocator.Allocate(1), 0u);
}

TEST(SoundRamAllocator, PlacedBlocks)
{
    struct FCase
    {
        const char* Name;
        // 64 bits wide so that the 4 GiB case reaches the allocator whole; cut to 32 bits it would
        // be 0.
        std::uint64_t Bytes;
        std::uint64_t Address;
        std::uint32_t Result;
    };
    // Around a block at 0x20000-0x20FFF and the reserved range 0x10000-0x11FFF.
    const FCase cases[] = {
        {"just after the head", 16, 4112, 4112},
        {"inside the head", 16, 4096, 0},
        {"address 0", 16, 0, 0},
        {"ending where a block starts", 0x1000, 0x1F000, 0x1F000},
        {"one byte into a block", 0x1001, 0x1F000, 0},
        {"starting where a block ends", 0x100, 0x21000, 0x21000},
        {"starting inside a block", 0x100, 0x20FFF, 0},
        {"over the reserved range", 0x3000, 0xF800, 0},
        {"up to the end of sound RAM", 0x800, 0x7F800, 0x7F800},
        {"past the end of sound RAM", 0x801, 0x7F800, 0},
        {"at the end of sound RAM, no bytes", 0, 0x80000, 0x80000},
        {"past sound RAM", 0, 0x80008, 0},
        {"a size of 4 GiB", 0x100000000, 0x30000, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // A new allocator for each case, so that an accepted block cannot get in the way of a
        // later one.
        FSoundRamAllocator allocator;
        ASSERT_EQ(allocator.AllocateAt(8192, 0x10000), 0x10000u);
        ASSERT_EQ(allocator.AllocateAt(0x1000, 0x20000), 0x20000u);
        EXPECT_EQ(allocator.AllocateAt(c.Bytes, c.Address), c.Result);
    }
}

TEST(SoundRamAllocator, TwelveRecords)
{
    FSoundRamAllocator allocator;
    // Eleven blocks fill the table although almost all of sound RAM is still free. Freeing one
    // makes its record usable for a block anywhere, here at 0x40000.
    for (std::uint32_t i = 0; i < 11; ++i)
        ASSERT_EQ(allocator.Allocate(16), 4112 + 16 * i) << "block " << i;
    EXPECT_EQ(allocator.Allocate(16), 0u) << "the head holds the twelfth record";
    EXPECT_EQ(allocator.AllocateAt(16, 0x40000), 0u);
    EXPECT_EQ(allocator.Free(4112 + 16 * 5), 4112u + 16 * 5);
    EXPECT_EQ(allocator.AllocateAt(16, 0x40000), 0x40000u);
}

TEST(SoundRamAllocator, FreeingWhatIsNotABlockStart)
{
    FSoundRamAllocator allocator;
    ASSERT_EQ(allocator.Allocate(64), 4112u);
    // 4120 lies inside the block at 4112, and only the exact start is accepted. The refused calls
    // must leave the block as it was.
    EXPECT_EQ(allocator.Free(4120), 0u);
    EXPECT_EQ(allocator.Free(0), 0u) << "the head stays";
    EXPECT_EQ(allocator.Free(4112), 4112u);
    EXPECT_EQ(allocator.Free(4112), 0u);
    EXPECT_EQ(allocator.Allocate(64), 4112u);
}

TEST(SoundRamAllocator, NeverHandsOutTheHeadOrTheReservedRangeOrOverlaps)
{
    std::mt19937 random(105);
    // Actions 0 and 1 allocate, 2 places and 3 frees. Places reach 0x100 bytes past the end of
    // sound RAM to provoke refusals.
    std::uniform_int_distribution<std::uint32_t> size(0, 0x30000);
    std::uniform_int_distribution<std::uint32_t> place(0, SoundRamBytes + 0x100);
    std::uniform_int_distribution<int> action(0, 3);
    FSoundRamAllocator allocator;
    ASSERT_EQ(allocator.AllocateAt(8192, 0x10000), 0x10000u);
    std::map<std::uint32_t, std::uint32_t> blocks{{0x10000, 8192}}; // address, size
    for (int step = 0; step < 4000; ++step)
    {
        const int what = action(random);
        // With just the reserved block left there is nothing to free, and the step allocates
        // instead.
        if (what == 3 && blocks.size() > 1)
        {
            auto it = std::next(blocks.begin(), static_cast<std::ptrdiff_t>(random() % blocks.size()));
            if (it->first == 0x10000)
                continue;
            ASSERT_EQ(allocator.Free(it->first), it->first);
            blocks.erase(it);
            continue;
        }
        const std::uint32_t bytes = size(random);
        const std::uint32_t at =
            what == 2 ? allocator.AllocateAt(bytes, place(random)) : allocator.Allocate(bytes);
        // Refusals are not compared with the map; what is proved is that every granted block is
        // valid.
        if (at == 0)
            continue;
        ASSERT_GE(at, 4112u);
        // Widened before adding, so the sum cannot wrap and hide a block past the end.
        ASSERT_LE(std::uint64_t{at} + bytes, SoundRamBytes);
        for (const auto& [address, length] : blocks)
            ASSERT_TRUE(at + bytes <= address || address + length <= at || bytes == 0 || length == 0)
                << "a block at " << at << " of " << bytes << " overlaps one at " << address << " of "
                << length;
        // An empty block is given back at once, since the map does not hold it and its record
        // would be lost to the rest of the run.
        if (bytes > 0)
            blocks[at] = bytes;
        else
            ASSERT_EQ(allocator.Free(at), at); // an empty block only takes a record
    }
}

} // namespace
} // namespace Varnoth
