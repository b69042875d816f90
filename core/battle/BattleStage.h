#pragma once

// A battle stage's layout: bytes 4-839 of stage file 2N + 7 of disc directory 15 (836 bytes). Offsets
// count from the layout's first byte; a point is two 16-bit words.
//   0 + 4K                  route points (K = 0-7)
//   4 + 4(8E + V)           party placement points, entry E, variant V
//   16 + 4(8E + V)          enemy placement points
//   256 + 8E                a party member's fixed placement point (in its gear)
//   260 + 8E                an enemy's fixed placement point
//   320 + 64A + 8B + C      the route table: byte C of the route from entry A to entry B (255 ends it;
//                           the low 3 bits a point number, bit 0x80 a flag)
//   832-835                 four adjustment bytes of the battle-start fix-ups
// Entries and variants come from formation bytes (up to 127), so an accessor can be asked for a place
// past the layout; it then answers none and its caller raises the rules' fault 8. No accessor reads
// outside the 836 bytes.
//
// The number of stages is not a file: the file index's record of directory 15 file 5 holds it as a
// negative size, -(size) / 2 rounded toward zero.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

struct FStagePoint
{
    std::int16_t X = 0;
    std::int16_t Z = 0;

    friend bool operator==(const FStagePoint&, const FStagePoint&) = default;
};

class FBattleStageLayout
{
  public:
    static constexpr std::size_t Bytes = 836;
    // Where the layout begins in its file, and the smallest file that holds it.
    static constexpr std::size_t FileOffset = 4;
    static constexpr std::size_t MinimumFileBytes = FileOffset + Bytes;
    static constexpr std::size_t AdjustmentCount = 4;

    // All zero.
    FBattleStageLayout() = default;

    FByteSpan Record() const noexcept { return Data; }
    FMutableByteSpan Record() noexcept { return Data; }

    std::optional<FStagePoint> GetPlacementPair(std::uint32_t k) const noexcept;
    std::optional<FStagePoint> GetPartyVariantPlacement(std::uint32_t entry,
                                                        std::uint32_t variant) const noexcept;
    std::optional<FStagePoint> GetEnemyVariantPlacement(std::uint32_t entry,
                                                        std::uint32_t variant) const noexcept;
    std::optional<FStagePoint> GetPartyPlacement(std::uint32_t entry) const noexcept;
    std::optional<FStagePoint> GetEnemyPlacement(std::uint32_t entry) const noexcept;
    std::optional<std::uint8_t> GetStageCell(std::uint32_t from, std::uint32_t to,
                                             std::uint32_t step) const noexcept;
    // Adjustment byte i (0-3); 0 past the fourth.
    std::uint8_t AdjustmentByte(std::size_t i) const noexcept
    {
        return i < AdjustmentCount ? Data[832 + i] : std::uint8_t{0};
    }

    friend bool operator==(const FBattleStageLayout&, const FBattleStageLayout&) = default;

  private:
    std::optional<FStagePoint> PointAt(std::uint64_t offset) const noexcept;

    std::array<std::uint8_t, Bytes> Data{};
};

inline constexpr std::int32_t BattleStageDirectory = 15;
inline constexpr std::int32_t BattleStageCountFile = 5;

// The stage count the file index holds; 0 without the record or with a size that is not negative.
// Taken in 64 bits: the most negative size has no 32-bit negation.
std::int64_t CountBattleStages(const FDiscFileIndex& index) noexcept;

TResult<FBattleStageLayout> ReadBattleStage(const FIso9660& disc, const FDiscFileIndex& index,
                                            std::int32_t stage);

} // namespace Varnoth
