#pragma once

// A fixture disc of every file the battle HUD loads: the battle data file with the HUD's sections (1 the
// HUD sheet, 2 its image list, 16 the items' help, 36 the portraits, 38 the battle messages), a Battle
// program image whose HUD tables and pointer tables name records of its own, the text CLUTs in the boot
// executable, the lists' help (directory 35 files 1-3) and the result screen's file (directory 18 file 2);
// the release file (directory 16 file 4) and the persona's face (directory 4 file 99) when given. Each
// piece can be changed or taken away before the disc is built.

#include "core/base/Bytes.h"
#include "core/battle/BattleProgram.h"
#include "core/battlehud/BattleHudData.h"
#include "core/graphics/SpriteSheet.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth::Test
{

// Where the fixture's program image keeps what its HUD pointer tables name (image offsets).
inline constexpr std::uint64_t HudRingWordsAt = 0x3000;   // pair k at + 4k
inline constexpr std::uint64_t HudRingListsAt = 0x4000;   // list k at + 0x40 k
inline constexpr std::uint64_t HudRingRecordsAt = 0x5000; // record k at + 8k
inline constexpr std::uint64_t HudRingValuesAt = 0x5100;  // the value of pointer i (at 337472 + 4i) at + 4i
inline constexpr std::uint64_t HudRingListPointers = 341084;
inline constexpr std::uint64_t HudRingWordPointers = 341264;
inline constexpr std::uint64_t HudRingRecordPointers = 337408;
inline constexpr std::uint64_t HudRingValuePointers = 337472;

// Ring list k holds k % 4 records, then the end record (first word 0xFFFF); record r's words are
// 0x100 k + r, 1, 2 and 3.
std::vector<FHudRingRecord> HudFixtureRingList(std::size_t list);

// A Battle program image (MakeBattleProgramImage) of `length` bytes whose HUD pointer tables name the
// places above, the ring lists written there (as far as the image reaches).
FBytes MakeHudProgramImage(std::uint64_t length = BattleProgramImage::MinimumBytes);

// The HUD's pointer tables and what they name written into an image (as far as it reaches).
void AddHudProgramTables(FBytes& image);
// The HUD's sections 1, 2, 16, 36 and 38 of the fixture (see FHudDataDisc) set in a battle data writer,
// which gets 38 sections when it has fewer.
void SetHudSections(FBattleDataWriter& data);
// The text CLUTs written at their address (the executable's text must reach 0x800501CF).
void WriteHudTextCluts(FGameExecutableBuilder& executable, const std::array<std::uint16_t, 32>& colours);
// The lists' help (directory 35 files 1-3) and the result screen's file (directory 18 file 2).
void PlaceHudHelpAndResultFiles(FGameDiscBuilder& disc);

// The bytes padded with zeros to a multiple of `unit` bytes.
FBytes PadBytes(FBytes bytes, std::size_t unit = 8);

// The result sheet's frames: frame N (0 to 254) one 8 x 8 part at u (N % 32) * 8, v (N / 32) * 8 of page
// (896, 256), 4-bit, CLUT (0, 496); frames 252-254 (the portraits) 24 x 24 at page (960, 256), u 0, 24,
// 48, CLUT (16, 500).
std::vector<std::vector<FSheetPart>> MakeHudResultFrames();

// One result picture's TIM: a 4-bit 16 x 8 picture (4 x 8 units) at (896, 256), every unit 0x2222, with a
// CLUT of 16 colours at (0, 496), colour i 0x0800 + i.
FBytes MakeHudResultPictureTim();

// The result screen's file: section 1 pattern bytes, 2 the result sheet, 3 a TIM archive of the result
// picture, 4 the portraits (MakeHudPortraitPicture of characters 20 to 20 + count - 1, then `tail` bytes).
FBytes MakeHudResultFile(std::int32_t portraitCount = 2, std::size_t tail = 0);

// Colour i is 0x1000 + i.
std::array<std::uint16_t, 32> HudFixtureTextCluts();

// Help file k (1-3) of directory 35: a message table of "Help <k> A" and "Help <k> B".
FBytes MakeHudHelpFile(std::int32_t file);

class FHudDataDisc
{
  public:
    // Sections 1, 2, 16, 36 (MakeHudPortraitPicture of characters 0 to 2) and 38 ("Attack", "Guard",
    // "Flee") set; every other piece present but the release file and the persona's face.
    FHudDataDisc();

    std::optional<FBattleDataWriter> BattleData;
    std::optional<FBytes> Program = MakeHudProgramImage();
    // Written at 0x80050190 (the executable's text reaches 0x800503FF); none: the text ends at
    // 0x8004FFFF.
    std::optional<std::array<std::uint16_t, 32>> TextCluts = HudFixtureTextCluts();
    std::array<std::optional<FBytes>, 3> Helps = {MakeHudHelpFile(1), MakeHudHelpFile(2), MakeHudHelpFile(3)};
    std::optional<FBytes> ResultFile = MakeHudResultFile();
    std::optional<FBytes> ReleaseFile;
    std::optional<FBytes> PersonaFace;

    FGameDiscBuilder Build() const;
};

} // namespace Varnoth::Test
