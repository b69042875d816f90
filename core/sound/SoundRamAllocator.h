#pragma once

// The sound driver's allocator of sound RAM: twelve block records chained in address order from a head
// block that covers the processor's capture areas and the silent block (addresses 0 to 4,111). Banks and
// the reverb work area take their room from it, first fit or at a chosen address.

#include <array>
#include <cstdint>

namespace Varnoth
{

inline constexpr std::uint32_t SoundRamHeadBlockBytes = 4112;
inline constexpr std::size_t SoundRamBlockRecords = 12;

struct FSoundRamBlock
{
    std::uint8_t InUse = 0;
    std::uint32_t Next = 0; // the record of the next block in address order; 0 ends the chain
    std::uint32_t Address = 0;
    std::uint32_t Size = 0;
};

class FSoundRamAllocator
{
  public:
    FSoundRamAllocator() { Reset(); }

    // Every record free but the head.
    void Reset();
    // First fit after the head block; 0 when nothing fits or every record is in use.
    std::uint32_t Allocate(std::uint64_t bytes);
    // Exactly [address, address + bytes); 0 when that overlaps a block or runs past sound RAM, when the
    // address is 0, or when every record is in use.
    std::uint32_t AllocateAt(std::uint64_t bytes, std::uint64_t address);
    // Frees the block that starts at the address and returns the address; 0 when no block starts there.
    std::uint32_t Free(std::uint32_t address);

    const std::array<FSoundRamBlock, SoundRamBlockRecords>& Blocks() const noexcept { return Records; }

  private:
    // The first free record, or 0 when none is free (record 0 is the head, always in use).
    std::uint32_t FreeRecord() const noexcept;
    std::uint32_t Link(std::uint32_t after, std::uint64_t address, std::uint64_t bytes);

    std::array<FSoundRamBlock, SoundRamBlockRecords> Records{};
};

} // namespace Varnoth
