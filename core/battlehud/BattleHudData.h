#pragma once

// What the battle HUD reads from the disc, loaded once for the game with the battle's other files: the HUD
// sprite sheet and its images from the battle data file (directory 12 file 3), the HUD's tables from the
// Battle program, the text palettes from the boot executable, the lists' help texts (directory 35), the
// result screen's file (directory 18 file 2), the persona's small face, and the player's text overrides.
// The HUD only reads it. The texture catalogue visits the same pictures without a battle running.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/formats/TimImage.h"
#include "core/graphics/SpriteSheet.h"
#include "core/graphics/TextureRegion.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
struct FBootExecutable;
class FVram;

// Console address of the Battle program image's first byte; a stored pointer names file offset
// pointer - HudProgramBase.
inline constexpr std::uint32_t HudProgramBase = 0x8006FAF0;
// The image must hold at least this many bytes for the HUD's first tables.
inline constexpr std::uint64_t HudTablesMinimum = 341878;
// Bytes of one portrait picture (a TIM).
inline constexpr std::size_t HudPortraitBytes = 1120;

struct FHudRingRecord // four 16-bit values of a pointed record list
{
    std::array<std::uint16_t, 4> Words{};
    friend bool operator==(const FHudRingRecord&, const FHudRingRecord&) = default;
};

// Six-byte record: a byte, a zero byte, two 16-bit values.
struct FHudPlacement6
{
    std::uint8_t Frame = 0;
    std::uint8_t Zero = 0;
    std::int16_t X = 0;
    std::int16_t Y = 0;
    friend bool operator==(const FHudPlacement6&, const FHudPlacement6&) = default;
};

// Eight-byte record of the growth page: frame, flag, kind, a zero byte, x, y.
struct FHudPlacement8
{
    std::uint8_t Frame = 255;
    std::uint8_t Flag = 0;
    std::uint8_t Kind = 0;
    std::uint8_t Zero = 0;
    std::int16_t X = 0;
    std::int16_t Y = 0;
    friend bool operator==(const FHudPlacement8&, const FHudPlacement8&) = default;
};

inline constexpr std::size_t HudLayoutWordCount = 47;
// Layout words: 0 the y of message window 4; 19-34 the four rectangles of window layout 1 and 35-46 the
// three of layout 2 (x, y, width, height each); 2, 6, 10 and 11 list cursor origins.
using FHudLayoutWords = std::array<std::int16_t, HudLayoutWordCount>;
extern const FHudLayoutWords DefaultHudLayoutWords;
extern const FHudLayoutWords AlternativeHudLayoutWords;

// The places in the layout words that the lists read, by their word number. The entry list's, the
// ability list's and the four-row list's stand in groups (the alternative set moves each group as one).
namespace HudLayoutWord
{
inline constexpr std::size_t MessageRowY = 0;
inline constexpr std::size_t MessageTextY = 1;
inline constexpr std::size_t EntryCursorY = 2;
inline constexpr std::size_t EntryListX = 3;
inline constexpr std::size_t EntryNumberX = 4;
inline constexpr std::size_t EntryIconX = 5;
inline constexpr std::size_t AbilityCursorY = 6;
inline constexpr std::size_t AbilityHighlightX = 7;
inline constexpr std::size_t AbilityIconX1 = 8;
inline constexpr std::size_t AbilityIconX2 = 9;
inline constexpr std::size_t FourRowCursorX = 10;
inline constexpr std::size_t FourRowCursorY = 11;
inline constexpr std::size_t FourRowNameX = 12;
inline constexpr std::size_t FourRowNumberX = 13;
inline constexpr std::size_t FourRowHighlightX = 14;
inline constexpr std::size_t FourRowIconX = 15;
inline constexpr std::size_t FourRowHelpX = 16;
inline constexpr std::size_t DetailTensY = 17;
inline constexpr std::size_t DetailUnitsY = 18;
} // namespace HudLayoutWord

// The result screen's x places (FHudResultPositions) by their index: the growth page's two old values,
// its sign frames, its change numbers, its bars (rising and falling), the stat rows' old values, and the
// name line's label.
namespace HudResultX
{
inline constexpr std::size_t GrowthOld0 = 0;
inline constexpr std::size_t GrowthOld1 = 1;
inline constexpr std::size_t Sign = 2;
inline constexpr std::size_t Change = 3;
inline constexpr std::size_t Bar = 4;
inline constexpr std::size_t FallingBar = 5;
inline constexpr std::size_t StatOld = 6;
inline constexpr std::size_t NameLabel = 7;
} // namespace HudResultX

using FHudResultPositions = std::array<std::int16_t, 8>;
extern const FHudResultPositions DefaultHudResultPositions;
extern const FHudResultPositions AlternativeHudResultPositions;

struct FBattleHudTables
{
    std::uint16_t WordA = 0;
    std::uint16_t WordB = 0;
    std::array<std::uint16_t, 7> SevenWords{};
    // Group g, half h, value k at [g][h][k].
    std::array<std::array<std::array<std::int16_t, 12>, 2>, 3> PositionGroups{};
    std::array<std::array<std::uint8_t, 6>, 8> SixByteRecords{};
    std::array<std::array<std::uint16_t, 2>, 26> RingWords{};
    std::array<std::vector<FHudRingRecord>, 19> RingLists{};
    std::array<std::array<std::uint8_t, 8>, 16> RingRecords{};
    std::array<std::uint32_t, 3> RingValues{}; // through the pointers at 337472, 337480, 337476
    std::array<std::uint8_t, 4> FrameBytes{};
    std::array<FHudPlacement6, 16> RingSlots{};
    std::array<FHudPlacement6, 18> ResultGroup1{};
    std::array<FHudPlacement8, 27> ResultGroup2{};
    std::array<FHudPlacement6, 7> ResultGroup3{};
    FHudLayoutWords LayoutWords = DefaultHudLayoutWords;

    // Word i of word A, word B and the seven words (i 0 to 8); 0 for any other i.
    std::uint16_t PanelWord(std::int32_t i) const noexcept;
};

// The release checks: the lower-case hex SHA-1 of the Battle program image that selects the alternative
// layout words, and of directory 16 file 4 that selects the alternative result positions. Empty strings
// match nothing (the default, like the project's other digests).
struct FBattleHudCatalogue
{
    std::string ProgramFingerprint;
    std::string ReleaseFileFingerprint;
};

// The catalogue the game uses: no release known by its fingerprints yet.
inline const FBattleHudCatalogue& BuiltInBattleHudCatalogue()
{
    static const FBattleHudCatalogue catalogue;
    return catalogue;
}

struct FBattleHudData
{
    FSpriteSheet HudSheet;
    std::vector<FTextureRegion> HudSheetRegions;
    std::vector<FTextureRegion> ResultSheetRegions;
    std::vector<FVramImage> ImageList;
    FBytes PortraitPictures;
    FBytes PersonaFace; // empty unless the small face could be made from it
    FBytes BattleMessages;
    FBytes ItemsHelp;
    FBytes EthersHelp;
    FBytes GearEthersHelp;
    FBytes SpecialsHelp;
    std::array<std::uint16_t, 32> TextCluts{};
    FBattleHudTables Tables;
    FSpriteSheet ResultSheet;
    std::vector<FVramImage> ResultPictures; // the TIM archive's CLUTs and pictures, as uploaded
    FBytes ResultPortraits;
    FHudResultPositions ResultPositions = DefaultHudResultPositions;
};

TResult<FBattleHudData> LoadBattleHud(const FIso9660& disc, const FDiscFileIndex& index,
                                      const FBootExecutable& executable,
                                      const FBattleHudCatalogue& catalogue = {});
TResult<FBattleHudData> BuildHudData(FByteSpan battleData, FByteSpan program,
                                     const std::array<std::uint16_t, 32>& textCluts,
                                     const FBattleHudCatalogue& catalogue = {});
TResult<FBattleHudTables> ReadHudProgramTables(FByteSpan program, const FBattleHudCatalogue& catalogue = {});
bool ReadCommandRingTables(FByteSpan program, FBattleHudTables& tables);
bool ReadResultScreenTables(FByteSpan program, FBattleHudTables& tables);
// The records of the list that the pointer at console address `pointerAddress` names.
std::optional<std::vector<FHudRingRecord>> ReadPointedRecordList(FByteSpan program,
                                                                 std::uint32_t pointerAddress);
FOptionalError ReadResultScreenFile(FBattleHudData& data, FByteSpan resultFile);
TResult<FBytes> ReadBattleHudFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory,
                                  std::int32_t file);

using FBattleHudCellVisitor = std::function<void(const FVram&, const FTextureRegion&)>;
FOptionalError ForEachBattleHudCell(const FIso9660& disc, const FDiscFileIndex& index, bool resultScreen,
                                    const FBattleHudCellVisitor& visitor);

} // namespace Varnoth
