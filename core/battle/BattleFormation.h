#pragma once

// A battle's formation as the rules keep it: the kernel's 32-byte formation record without its byte 7
// (bytes 0-6 as they are, bytes 8-31 moved to 7-30), 31 bytes:
//   0      scene number N (scene file 2N + 2 of directory 13)
//   1      flags: 0x10 fixed companions, 0x20 the battle has an event script, 0x40 and 0x80 used by the
//          party's set-up
//   2      stage number (stage layout file 2N + 7 of directory 15)
//   3      event script number in the battle events' archive
//   4-6    the party slots' formation entries (low 7 bits)
//   7-14   the eight enemy slots' types (low 7 bits, 0x7F none; bit 0x80 a flag)
//   15-22  the eight enemy slots' flag bytes (bits 0x80 and 0x01 used)
//   23-30  the eight enemy slots' formation entries (low 7 bits)
// The accessors give the bytes as stored; the rules take the low 7 bits where they need them.

#include "core/base/Bytes.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

class FBattleFormation
{
  public:
    static constexpr std::size_t Bytes = 31;
    static constexpr std::size_t KernelRecordBytes = 32;
    static constexpr std::uint8_t FixedCompanionsFlag = 0x10;
    static constexpr std::uint8_t EventScriptFlag = 0x20;

    // All zero.
    FBattleFormation() = default;

    FByteSpan Record() const noexcept { return Data; }
    FMutableByteSpan Record() noexcept { return Data; }

    std::uint8_t SceneNumber() const noexcept { return Data[0]; }
    std::uint8_t Flags() const noexcept { return Data[1]; }
    std::uint8_t StageNumber() const noexcept { return Data[2]; }
    std::uint8_t EventScript() const noexcept { return Data[3]; }
    // Slot k of its group; 0 for k past the group.
    std::uint8_t PartyEntry(std::size_t k) const noexcept { return k < 3 ? Data[4 + k] : std::uint8_t{0}; }
    std::uint8_t EnemyType(std::size_t k) const noexcept { return k < 8 ? Data[7 + k] : std::uint8_t{0}; }
    std::uint8_t EnemyFlags(std::size_t k) const noexcept { return k < 8 ? Data[15 + k] : std::uint8_t{0}; }
    std::uint8_t EnemyEntry(std::size_t k) const noexcept { return k < 8 ? Data[23 + k] : std::uint8_t{0}; }

    friend bool operator==(const FBattleFormation&, const FBattleFormation&) = default;

  private:
    std::array<std::uint8_t, Bytes> Data{};
};

// The packed form of a kernel record; a record shorter than 32 bytes reads 0 for its missing bytes.
FBattleFormation CopyFormationRecord(FByteSpan kernelRecord) noexcept;

} // namespace Varnoth
