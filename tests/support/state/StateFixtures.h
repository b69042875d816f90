#pragma once

// Fixtures of the game state: a name-character table of our own with the text and glyph forms of names
// through it, new-game files and the discs that hold them, equipment tables and the sectioned file that
// carries them, and learning tables. Nothing of the real game is used: the tables are made up so that
// each case shows what it tests.

#include "core/base/Bytes.h"
#include "core/state/GameState.h"
#include "core/text/GlyphCharacterMap.h"
#include "core/text/MessageTable.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{

// The test table of name characters, one entry per glyph code:
//   0-25   full-width A-Z (82 60 to 82 79)
//   26-51  full-width a-z (82 81 to 82 9A)
//   52-61  the digits as one-byte characters
//   62     the blank as a one-byte character
//   63     full-width A again: a later glyph of a character that glyph 0 already has
// and no entry from 64 on.
inline constexpr std::uint8_t TestLeadThreshold = 0x80;
inline constexpr std::int32_t TestGlyphCount = 64;
std::vector<FShiftJisPair> TestNameCharacters();
// The kernel's name tables with that table (message tables 0 to 26 beside it).
FBytes MakeTestNameTableSet(std::span<const FShiftJisPair> characters);
FMessageTableSet MakeTestGlyphMap();

// The glyph codes of an ASCII text through the test table (letters full-width, digits and blanks
// one-byte), and the text bytes the running game holds for it.
std::vector<std::uint16_t> TestGlyphsOf(std::string_view text);
FBytes TestNameTextOf(std::string_view text);
// Up to ten codes as a 20-byte name field, followed by `end` when there is room, zero after that.
FBytes GlyphNameField(std::span<const std::uint16_t> codes, std::optional<std::uint16_t> end);

// A new-game file: `size` bytes of a pattern that differs at every offset (byte i is i x 7 + 3), with the
// 31 name fields replaced by the given ones (20 bytes each; fields not given hold just the end code 15).
FBytes BuildNewGameFile(std::span<const FBytes> nameFields, std::size_t size = 9048);
// The pattern byte of the new-game file at block offset i.
constexpr std::uint8_t NewGamePatternByte(std::size_t i)
{
    return static_cast<std::uint8_t>(i * 7 + 3);
}
// A game disc whose file 3 of directory 16 holds the file.
FGameDiscBuilder MakeNewGameDisc(FBytes file, FIndexedFileOptions options = {});

// One weapon record: bytes 8-9 a word, 10, 11 and 12; the other bytes are filler that nothing reads.
struct FTestWeapon
{
    std::uint16_t Word = 0;
    std::uint8_t Byte10 = 0;
    std::uint8_t Byte11 = 0;
    std::uint8_t Byte12 = 0;
};
// One accessory record: byte 8 added to byte 45, the kind and its value, the bonus and its bits.
struct FTestAccessory
{
    std::uint8_t Adds45 = 0;
    std::uint8_t Kind = 0;
    std::uint16_t Value = 0;
    std::uint8_t Bonus = 0;
    std::uint8_t BonusBits = 0;
};
FBytes BuildWeaponTable(std::span<const FTestWeapon> weapons);
FBytes BuildAccessoryTable(std::span<const FTestAccessory> accessories);
// A sectioned file of the menu data: a section 1 of filler, the weapons, the accessories, each packed.
FBytes BuildEquipmentFile(const FBytes& weapons, const FBytes& accessories);

// Character k's 164-byte record inside a state.
FMutableByteSpan CharacterRecordOf(FGameState& state, std::int32_t k);

// One member's record of the learning table: entry e's seven requirements, and the learnable entries
// (written as they stand, then 0xFF bytes to 13).
struct FTestLearningRecord
{
    std::array<std::array<std::uint16_t, 7>, 13> Requirements{};
    std::vector<std::uint8_t> Learnable;
};
FBytes BuildLearningTable(std::span<const FTestLearningRecord> records);

} // namespace Varnoth::Test
