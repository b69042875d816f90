#pragma once

// The menu data: the one record of game data every in-game menu reads, built once when the Menu program
// starts (and when the text export wants the menus' texts). It holds the Menu's pictures and sprite sheet,
// its message tables and screen texts, the portraits, the persona's face, the save icon, the shops'
// stocks, the tables copied out of the Menu modules, the equipment, command and growth tables, the gear
// part tables, the chapter titles and the places saves are made at. Everything comes from the disc
// (directory 16 files 1, 2, 5, 6, 8, 9 and 10, directory 17 file 1, the persona's face in directory 4)
// and from the boot executable; nothing is written back. Only the loader writes the record; the menus
// read it. A failure anywhere ends the load with one error text and nothing of the record.
//
// Files are read as the whole 2,048-byte sectors their index records cover, so sizes are checked against
// sector-rounded lengths; only the menu program's digest is taken over its recorded size.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/formats/TimImage.h"
#include "core/gear/GearShopTable.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/SpriteSheet.h"
#include "core/menu/GearPartTables.h"
#include "core/menu/MenuCatalogue.h"
#include "core/menu/MenuModuleTables.h"
#include "core/text/MessageTable.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
struct FBootExecutable;

namespace MenuFiles
{
inline constexpr std::int32_t Directory = 16;
inline constexpr std::int32_t Archive = 1;      // sectioned, LZSS-packed: sections 1 to 8
inline constexpr std::int32_t GameData = 2;     // sectioned, LZSS-packed: sections 1 to 56
inline constexpr std::int32_t Program = 5;      // the menu program
inline constexpr std::int32_t MemberChange = 6; // the modules whose tables are copied
inline constexpr std::int32_t EnterName = 8;
inline constexpr std::int32_t Shop = 9;
inline constexpr std::int32_t GearShop = 10;
inline constexpr std::int32_t ChapterDirectory = 17;
inline constexpr std::int32_t ChapterFile = 1;

inline constexpr std::uint32_t FontColoursAddress = 0x80050190;
inline constexpr std::size_t PortraitCount = 11;
inline constexpr std::size_t PortraitBytes = 2848;
inline constexpr std::size_t ScreenTextCount = 19;
inline constexpr std::size_t CharacterCommandTables = 11;
inline constexpr std::size_t GearCommandTables = 20;
inline constexpr std::size_t SaveLocationCount = 68;
// Where the menu program keeps the save-location names: the keys, the texts' offsets (from TextsAt)
// and the texts, each ended by a 0 byte.
inline constexpr std::size_t SaveLocationKeysAt = 154408;
inline constexpr std::size_t SaveLocationOffsetsAt = 154544;
inline constexpr std::size_t SaveLocationTextsAt = 154680;
} // namespace MenuFiles

inline constexpr std::string_view MenuFilesMissing = "the disc lacks the Menu's files";
inline constexpr std::string_view SaveSpotsMissing = "the disc lacks the places saves are made at";

// A place saves are made at: the rising bound of the keys it stands for, and its text with its 0 end.
struct FSaveLocationName
{
    std::uint16_t Key = 0;
    FBytes Text;

    friend bool operator==(const FSaveLocationName&, const FSaveLocationName&) = default;
};

// The record every menu reads. The message tables are views over the record's own byte tables, so the
// record moves but is never copied.
struct FMenuData
{
    FMenuData();
    FMenuData(FMenuData&&) noexcept = default;
    FMenuData& operator=(FMenuData&&) noexcept = default;
    FMenuData(const FMenuData&) = delete;
    FMenuData& operator=(const FMenuData&) = delete;

    // The TIM archive's pictures, last TIM first, each CLUT before its pixels.
    std::vector<FVramImage> Images;
    FSpriteSheet Sheet; // with frames 512 to 535 added
    FBytes MenuTextBytes;
    std::optional<FMessageTable> MenuTexts; // over MenuTextBytes
    FBytes Portraits;                       // 11 TIMs of 2,848 bytes, back to back
    FBytes PersonaFace;                     // empty when it could not be loaded or is unfit
    std::array<std::uint16_t, 16> SaveIconClut{};
    std::array<std::uint8_t, 128> SaveIconPixels{}; // 16 rows of 8 bytes, two 4-bit pixels a byte
    FBytes ChapterTitles;
    FMenuModuleTables MainTables;
    FMemberChangeTables MemberChangeTables;
    FBytes EnterNameTable;
    std::uint32_t EnterNameWord = 0;
    FShopTables ShopTables;
    FGearShopTables GearShopTables;
    FGearShopTable GearShopGears{}; // every gear -1 until loaded
    FArctangentTable ArctangentTable{};
    FBytes ShopStock;
    FBytes GearShopStock;
    FBytes NameEntryTable;
    std::array<std::uint16_t, 32> FontColours{};
    bool IsMenuProgramA = false;
    bool IsKnownMenuProgram = false;
    std::vector<FSaveLocationName> SaveLocationNames; // only for the first known menu program
    FBytes Weapons;
    FBytes Accessories;
    std::array<FBytes, MenuFiles::CharacterCommandTables> CharacterCommands;
    FBytes GrowthTable;
    FGearPartTables GearParts;
    FBytes GameDataFile43;
    FBytes GameDataFile1;
    std::array<FBytes, MenuFiles::GearCommandTables> GearCommands;
    std::array<FBytes, MenuFiles::ScreenTextCount> ScreenTextBytes;
    std::array<std::optional<FMessageTable>, MenuFiles::ScreenTextCount> ScreenTexts; // over ScreenTextBytes

    // The text (with its 0 end) of the first place whose key is greater than the key, else of place 0;
    // empty without places.
    FByteSpan FindSaveLocationName(std::uint16_t key) const noexcept;
    // GearCommands[N] for N up to 19, else empty.
    FByteSpan GetRecordTableA(std::uint32_t n) const noexcept;
    // CharacterCommands[N] for N up to 10, else empty.
    FByteSpan GetRecordTableB(std::uint32_t n) const noexcept;
    // Portrait N's 2,848 bytes for N up to 10, else empty.
    FByteSpan GetPortrait(std::uint32_t n) const noexcept;
};

// The section of Menu file 2 that screen text i (its low byte, kept below 19 by the callers) comes from;
// a low byte of 19 to 255 names no text and gives the section of text 0 (15).
std::uint32_t GetMenuTextId(std::uint32_t i) noexcept;

// File N of directory 16 as whole sectors; "the disc lacks the Menu's files" without its record.
TResult<FBytes> ReadMenuFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t file);

// The part of the load that works on the archive, the menu program and the game data file: the pictures,
// the sheet (first pass), the texts, portraits, save icon, stocks, main tables, equipment, command,
// growth and gear part tables and the screen texts.
TResult<FMenuData> ReadMenuArchive(FByteSpan archive, FByteSpan menuProgram,
                                   const std::array<std::uint16_t, 32>& fontColours, FByteSpan gameData);

// The pictures of the Menu's TIM archive (file 1's section 2): "the Menu's TIM archive is too short" for
// fewer than 4 bytes or 4 x (count + 1), "a TIM of the Menu's archive starts past its end" for an offset
// (its two low bits cleared) at or past the section's end, both checked before any picture is read; then
// the TIMs from the last to the first, each CLUT before its pixels, by the archive reader (a TIM that does
// not parse gives its text behind the TIM's number, and the units all the TIMs hand out are bounded).
TResult<std::vector<FVramImage>> ReadMenuArchivePictures(FByteSpan section);

// True when file 5's record has a size S no larger than the bytes held and the SHA-1 of the first S
// bytes, in lower-case hexadecimal, is the digest.
bool MatchesMenuProgramDigest(const FDiscFileIndex& index, FByteSpan menuProgram, std::string_view digest);

// The 68 places saves are made at, or none when the program is too short or a text has no 0 end.
std::vector<FSaveLocationName> ReadSaveLocationNames(FByteSpan menuProgram);

// The disc's text overrides of "menu" and of "menu-help/" + each screen text's section number. An
// override that makes no message table keeps the disc's table and is reported as a warning.
void ApplyMenuTextOverrides(FMenuData& data, const FIso9660& disc);

// The whole load, the first failure's text ending it.
TResult<FMenuData> LoadMenuData(const FIso9660& disc, const FDiscFileIndex& index,
                                const FBootExecutable& executable,
                                const FMenuCatalogue& catalogue = BuiltInMenuCatalogue());

} // namespace Varnoth
