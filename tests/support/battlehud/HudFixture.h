#pragma once

// A battle HUD for tests: HUD data built in code (a HUD sprite sheet whose frames have known parts, the
// text palettes, portrait pictures, the tables at their defaults with recognisable panel words), a test
// font with a message table set whose table 18 holds the digits and the labels, a rules state with a
// party, a video memory image, and the HUD object begun over them. Everything is owned by the fixture and
// lives as long as it.

#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/battlehud/BattleHud.h"
#include "core/graphics/Vram.h"
#include "core/text/MesFont.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/graphics/SpriteSheetWriter.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

// The HUD sheet's frames: frame N (0 to HudFixtureFrameCount - 1) has one 8 x 8 part at texture u
// (N % 32) * 8, v (N / 32) * 8 of page (640, 256), 4-bit, CLUT (0, 480 + N % 16), offset (0, 0);
// except the frames that SetHudFrame replaces. Frames 97-99 (the portraits) are 24 x 24 at page
// (768, 256), u 0, 24 and 48, CLUT (0, 490).
inline constexpr std::int32_t HudFixtureFrameCount = 256;
// The result sheet (MakeHudData): frame N one 8 x 8 part at u (N % 32) * 8, v (N / 32) * 8 of page (576,
// 256), CLUT (0, 464 + N % 8); the faces 252-254 24 x 24 at page (512, 256), u 0, 24, 48, CLUT (0, 463).
inline constexpr std::int32_t HudFixtureFirstResultFace = 252;
std::vector<std::vector<FSheetPart>> MakeHudFixtureFrames();
FSheetPart HudFixturePart(std::int32_t frame);
// Frame N's 8 x 8 part of a grid: u (N % 32) * 8, v (N / 32) * 8 of page (pageX, 256), 4-bit, CLUT
// (0, clutY).
FSheetPart HudGridPart(std::int32_t frame, std::int16_t pageX, std::int16_t clutY);
// Portrait i's 24 x 24 part at u 24 i of page (pageX, 256), 4-bit, CLUT (clutX, clutY).
FSheetPart HudPortraitPart(std::int32_t index, std::int16_t pageX, std::int16_t clutX, std::int16_t clutY);

// A 1,120-byte portrait picture: a 4-bit TIM with a CLUT of 16 colours at (0, 0) and a 24 x 24 image
// (6 x 24 words) whose every pixel is `colourIndex`; its colours are 0x0400 * (character % 31 + 1).
FBytes MakeHudPortraitPicture(std::uint8_t character, std::uint8_t colourIndex = 1);

// Message table 18 of the fixture's set: messages 0-9 the digits "0" to "9", 10-20 "Label 0" to
// "Label 10", 21-31 "Other 0" to "Other 10"; tables 0-17 and 19-63 hold the test name tables' entries;
// the tables in `replaced` hold the texts given there instead.
FBytes MakeHudMessageTableSet(const std::map<std::int32_t, std::vector<std::string>>& replaced = {});
// A message table (the game's format) of the given texts.
FBytes MakeHudMessageTable(const std::vector<std::string>& texts);

struct FHudDataSpec
{
    // Characters 0 to PortraitCount - 1 get a portrait picture each.
    std::int32_t PortraitCount = 12;
    // Replacements of sheet frames (frame number, parts).
    std::vector<std::pair<std::int32_t, std::vector<FSheetPart>>> Frames;
    // Texts of the battle messages (section 38).
    std::vector<std::string> BattleMessages = {"Attack", "Guard", "Flee"};
};
FBattleHudData MakeHudData(const FHudDataSpec& spec = {});

// A party of nobody: a battle screen without party panels.
inline constexpr std::array<std::uint8_t, 3> NoParty{127, 127, 127};

class FHudFixture
{
  public:
    // The party's characters in slots 0-2 (127 none); the HUD is begun unless `begin` is false.
    explicit FHudFixture(std::array<std::uint8_t, 3> party = {0, 1, 2}, const FHudDataSpec& spec = {},
                         bool begin = true);
    FHudFixture(const FHudFixture&) = delete;
    FHudFixture& operator=(const FHudFixture&) = delete;

    FBattleHudState& State() { return *Hud->GetState(); }
    FBattleRulesState& RulesState() { return Rules.Rules(); }
    // Begin again (a new state over the same data).
    void Begin();
    // Battle message table `table` replaced by the texts (the font holds the set; the HUD reads it there).
    void SetMessageTable(std::int32_t table, const std::vector<std::string>& texts);
    // ToggleFlag, then BuildDrawList into List with the panels-off flag.
    const FBattleHudQuads& Frame(std::uint8_t panelsOff = 0);

    FBattleHudData Data;
    std::optional<FMesFont> Font;
    FRulesFixture Rules;
    FVram Vram;
    std::array<std::uint8_t, 6> Options{40, 60, 120, 1, 1, 1};
    FBytes SceneBytes; // the rules' scene file: a message table at byte 48's offset
    std::unique_ptr<FBattleHud> Hud;
    FBattleHudQuads List;
    std::map<std::int32_t, std::vector<std::string>> ReplacedTables;
};

} // namespace Varnoth::Test
