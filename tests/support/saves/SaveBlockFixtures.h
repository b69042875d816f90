#pragma once

// Fixtures of card saves: a game record with a party, names and the system's own members that a save
// block is built from; blocks with an extension and patch records written byte by byte (so a test can
// make the malformed ones the builder never makes); the card entries that carry a block behind a title
// header; and a recording stand-in for the menus' gear tables.

#include "core/base/Bytes.h"
#include "core/state/GameRecord.h"
#include "core/saves/GearRefresher.h"
#include "core/saves/MemoryCardImage.h"
#include "core/saves/MemoryCardSave.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{

// A record with members 0, 2 and 4 in the party (0 and 2 with gears 0 and 3), the names "ELLIE",
// "BORIS 2" and "CORY" in fields 0 to 2 (text through the test glyph map of StateFixtures.h), a
// pattern in the rest of the block that differs at every offset, script words 0x1100 + i and the tick
// counter 123,456.
FGameRecord MakeSaveRecord();

struct FTestPatch
{
    std::uint16_t Offset = 0;
    FBytes Bytes{};
};

// An extension as the block holds it; the magic is written unless `Magic` is false.
struct FTestSaveExtension
{
    bool Magic = true;
    std::uint8_t TextMode = 0;
    std::uint8_t Kind = 0;
    std::string Name{}; // at most 64 bytes are written
    std::array<std::uint8_t, 4> PartyOrder{};
    std::uint8_t TextCodeOptions = 0;
    std::vector<FTestPatch> Patches{};
    // Written in place of the number of patches when set.
    std::optional<std::uint8_t> PatchCount{};
};

// A sealed block: bytes 0 to 7,003 a pattern (byte i is i x 13 + 7), the slot byte 35, the extension.
FMemoryCardSave MakeTestSaveBlock(const FTestSaveExtension& extension = {}, std::uint8_t slotByte = 0);
// The block with the extension written over bytes 7,004 to 7,934, sealed again.
FMemoryCardSave WithExtension(FMemoryCardSave block, const FTestSaveExtension& extension);

// A card save of this game: a 256-byte title header ("SC", then filler), the block, and `extraBlocks`
// further 8 KiB blocks of filler.
FMemoryCardEntry MakeGameCardEntry(std::string name, const FMemoryCardSave& block,
                                   std::size_t extraBlocks = 0);
// A save of some other program: `blocks` 8 KiB blocks beginning with "SC".
FMemoryCardEntry MakeOtherCardEntry(std::string name, std::size_t blocks);
// The 256-byte title and icon header the export puts in front of each block.
FBytes MakeTitleHeader();

// Writes directory frame n of a raw card (state, size, next, name) and its XOR byte.
void WriteDirectoryFrame(FBytes& card, std::uint32_t n, std::uint32_t state, std::uint32_t size,
                         std::uint16_t next, std::string_view name);

// The gear tables as the loader sees them: every call is recorded (the table's letter, the gear, and
// gear byte 117 as the call found it), each answers true unless its gear is in `Missing` (for that
// table letter), and the pilot list is the test's.
class FRecordingGearRefresher final : public IGearRefresher
{
  public:
    struct FCall
    {
        char Table = 'A';
        std::int32_t Gear = 0;
        std::uint8_t Byte117 = 0;
        friend bool operator==(const FCall&, const FCall&) = default;
    };

    std::array<std::uint8_t, 20> Pilots{};
    std::set<std::pair<char, std::int32_t>> Missing;
    mutable std::vector<FCall> Calls;

    bool RefreshGearFromTableA(FGameState& state, std::int32_t gear) const override;
    bool RefreshGearFromTableB(FGameState& state, std::int32_t gear) const override;
    bool RefreshGearFromTableC(FGameState& state, std::int32_t gear) const override;
    bool RefreshGearFromTableE(FGameState& state, std::int32_t gear) const override;
    std::optional<std::uint8_t> GetGearPilot(std::int32_t gear) const override;

  private:
    bool Answer(char table, FGameState& state, std::int32_t gear) const;
};

} // namespace Varnoth::Test
