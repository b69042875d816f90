#pragma once

// The memory-card save block: the 7,936 bytes that the console game writes after the 256 bytes of title
// and icon frames of a card save, so that a save made here can be moved to a real memory card and back.
//
//   0     4      the record's tick counter
//   4     32     the summary for the save lists: up to three members' words and bytes, their codes, and
//                at 35 the save's number within its card (0 to 14)
//   36    620    the 31 names as ten 16-bit glyph codes each (0 ends a name; 0x8000 a character the
//                glyph map lacks, which ends it too)
//   656   1,804  the 11 character records
//   2460  1,200  the 20 gears, 60 bytes each: seven rows of the 164-byte gear record; the loader rebuilds
//                the rest from the gear's parts
//   3660  120, 3780 352 (the party records), 4132 256, 4388 2,616: the rest of the state block
//   7004  the extension, which the console program leaves empty: "VRNH", the text mode (7008), the patch
//         count (7009) and records (7010, up to 7861), the expansion's name (7861, 64 bytes), the packed
//         party order (7925), the text-code options (7929), the extension kind (7930)
//   7935  the checksum: the 8-bit sum of bytes 0 to 7,934
//
// The patches let one block serve two readers: where the console program cannot hold the game as the
// system plays it (a clear save, an expansion's story), the block holds a form the console game reads,
// and the patch records turn it back into the system's own state. A patch is a 16-bit offset, a length
// byte and that many bytes, and touches only bytes 0 to 7,003.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/state/GameRecord.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Varnoth
{

class FMessageTableSet;
class IGearRefresher;

namespace SaveBlock
{
inline constexpr std::uint32_t Bytes = 7936;
inline constexpr std::uint32_t TickCounter = 0;
inline constexpr std::uint32_t Summary = 4;
inline constexpr std::uint32_t SlotByte = 35;
inline constexpr std::uint32_t Names = 36;
inline constexpr std::uint32_t Characters = 656;
inline constexpr std::uint32_t Gears = 2460;
inline constexpr std::uint32_t GearBytes = 60;
inline constexpr std::uint32_t PartyRecords = 3780;
inline constexpr std::uint32_t Extension = 7004; // also the end of what patches may touch
inline constexpr std::uint32_t TextMode = 7008;
inline constexpr std::uint32_t PatchCount = 7009;
inline constexpr std::uint32_t Patches = 7010;
inline constexpr std::uint32_t PatchesEnd = 7861;
inline constexpr std::uint32_t ExpansionName = 7861;
inline constexpr std::uint32_t ExpansionNameBytes = 64;
inline constexpr std::uint32_t PartyOrder = 7925;
inline constexpr std::uint32_t TextCodeOptions = 7929;
inline constexpr std::uint32_t ExtensionKind = 7930;
inline constexpr std::uint32_t Checksum = 7935;
// "VRNH" read as a little-endian word.
inline constexpr std::uint32_t Magic = 0x484E5256;
// The most patch records the count byte holds.
inline constexpr std::uint32_t MostPatches = 255;
} // namespace SaveBlock

// The name a save with text mode 2 and no expansion name of its own gives.
inline constexpr std::string_view DefaultExpansionName = "Disc 2 examples";

// One save block, always 7,936 bytes. A new one is all zero (whose checksum holds).
class FMemoryCardSave
{
  public:
    FMemoryCardSave() = default;
    FByteSpan Bytes() const noexcept { return Block; }
    FMutableByteSpan Bytes() noexcept { return Block; }

    friend bool operator==(const FMemoryCardSave&, const FMemoryCardSave&) = default;

  private:
    std::array<std::uint8_t, SaveBlock::Bytes> Block{};
};

// Where an expansion's story rejoins the unchanged Disc 2 story (SetStartPoint's three values): the
// console form of such a save starts there.
struct FSaveStartPoint
{
    std::uint16_t Map = 0;
    std::uint16_t Param = 0;
    std::uint16_t Progress = 0;
};

// A copy of the bytes when they are 7,936 long and their checksum holds; else "a save's data is 7936
// bytes, not N" or "its checksum does not hold". Nothing else is checked here.
TResult<FMemoryCardSave> CheckSaveBlock(FByteSpan bytes);
// Writes the checksum byte.
FMemoryCardSave SealSaveBlock(FMemoryCardSave block) noexcept;

// The save of the record for the save's number within its card (0 to 14). `word6617` goes to record
// offset 6617; the glyph map and lead threshold convert the names; a start point is given only for an
// expansion's game that has reached a place where it rejoins the unchanged story. The record changes:
// the sixteen script words and word6617 are written into its state, and each name becomes what the
// block can hold of it (its conversion to glyph codes and back).
FMemoryCardSave BuildMemoryCardSave(FGameRecord& record, std::uint8_t slotInCard, std::uint16_t word6617,
                                    const FMessageTableSet& glyphMap, std::uint8_t leadThreshold,
                                    const std::optional<FSaveStartPoint>& startPoint);

// The record a checked save gives, built over a copy of the current one. `penaltyFromSavedTolerance`
// (the setting "fix.load_penalty_from_saved_tolerance") lets the gear refresh see the saved gear byte 117;
// `deathblowsFromGearInUse` ("fix.load_deathblows_from_gear_in_use") recomputes once more each gear that
// a character sits in when the tables name that character its pilot. Fails with "the save's gear N is built
// of a part the game lacks" or "a name uses glyph N, which the glyph map lacks"; the current record is
// untouched.
TResult<FGameRecord> LoadMemoryCardSave(const FMemoryCardSave& block, const FGameRecord& current,
                                        const IGearRefresher& gears, const FMessageTableSet& glyphMap,
                                        bool penaltyFromSavedTolerance, bool deathblowsFromGearInUse,
                                        bool includeExpansion);

// The block's 7,936 bytes with its patches applied when they apply (the extension stands and either
// text mode 2 with the expansion included, or extension kind 1, 2 or 4), else a plain copy. A patch
// record that breaks the format (its head or bytes past 7,861, its target past 7,004) makes the whole
// answer the plain copy.
FBytes ResolveSaveBytes(const FMemoryCardSave& block, bool includeExpansion);

// The patch records that turn the console block into the real one, written into the console block's
// count and records; false (the console block unchanged) when they do not fit before byte 7,861. Runs
// end after three equal bytes in a row, at byte 7,004 or at 255 bytes. Both spans hold 7,936 bytes.
bool RecordSavePatches(FMutableByteSpan console, FByteSpan real) noexcept;

// The extension's readers; each gives the empty value for a block without the magic.
bool HasSaveExtension(const FMemoryCardSave& block) noexcept;
// The text mode byte when it is 1 or 2, else 0.
std::uint8_t GetSaveExpansionFlag(const FMemoryCardSave& block) noexcept;
// With text mode 2: the bytes at 7,861 up to the first zero (64 at most), or "Disc 2 examples" when
// there are none; empty otherwise.
std::string GetSaveExpansionName(const FMemoryCardSave& block);
FPartyOrder GetSavePartyOrder(const FMemoryCardSave& block) noexcept;
FTextCodeOptions GetSaveTextCodeOptions(const FMemoryCardSave& block) noexcept;
// 1 and 2 read as 1, 3 as 3, 4 as 4, anything else as 0.
std::uint8_t GetSaveExtensionKind(const FMemoryCardSave& block) noexcept;

// The summary's readers.
std::uint32_t GetSaveTickCount(const FMemoryCardSave& block) noexcept;
std::uint8_t GetSaveSlotByte(const FMemoryCardSave& block) noexcept;

} // namespace Varnoth
