#pragma once

// A fixture disc of everything the menu data loads (LoadMenuData): the Menu's files of directory 16 (1 the
// archive, 2 the game data file, 5 the menu program, 6, 8, 9 and 10 the modules), the chapter titles
// (directory 17 file 1), the persona's dialogue face (directory 4 file 99), and the boot executable's
// message-font colours and arctangent table; optionally the message font itself (directory 1 files 6 and
// 7) so that the options word can be drawn, text overrides and a mod's file map.
//
// The fixture holds every input unpacked; a test changes or takes away any of them before building. The
// sectioned files are built from their sections with BuildSectionedFile, each section packed so that the
// game's decoder reads it whole (PackForDisc: content of a multiple of 8 bytes always packs, and every
// default content is padded to one). A section taken away keeps its place in the offset table but
// points past the file's end, so that reading it fails.
//
// The default is small and quick to build; EMenuFixtureSize::Full gives the sizes of a real disc (a game
// data file of several hundred KiB, a few dozen pictures in the archive, a menu program of about 160 KiB)
// for the benchmark.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/disc/DiscAttachments.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/SpriteSheet.h"
#include "core/menu/MenuCatalogue.h"
#include "core/menu/MenuData.h"
#include "core/text/MessageOverrides.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Varnoth::Test
{

enum class EMenuFixtureSize
{
    Small, // a few pictures and short tables: quick to build and load
    Full,  // the sizes of a real disc, for the benchmark
};

// What the fixture's menu program holds where the sheet edits look (the main tables as signed words,
// T[k] at record byte 4k): the layout's positions T[0] to T[21], the command frames T[22] to T[27] and
// T[110], T[111].
inline constexpr std::int32_t MenuFixtureCommandFrame = 200; // T[22 + k] = 200 + k
inline constexpr std::int32_t MenuFixtureExtraFrame = 210;   // T[110] = 210, T[111] = 211
// T[k] for k = 0 to 21, 22 to 27, 110 and 111; 0 for the others.
std::int32_t MenuFixtureTableWord(std::size_t k) noexcept;

// The fixture sheet's frames: frame F one 8 x 8 4-bit part of page (640, 0) at u (F % 32) x 8, v (F / 32)
// x 8, CLUT (0, 480), placed at (F % 16, F / 16); frame 316 (the options word's art) three parts, frame
// 299 one 32 x 8 part. Frames 0 to 330.
inline constexpr std::int32_t MenuFixtureFrameCount = 331;
std::vector<std::vector<FSheetPart>> MakeMenuFixtureFrames();

// The archive's TIMs, in archive order: a 4-bit page at (640, 0) of 64 x 96 words that every frame's
// texels lie in, with 16 colours at (0, 480); a 16-bit picture at (768, 0); an 8-bit picture at (832, 0)
// with 256 colours at (0, 481); with Full, 33 more 4-bit pictures with CLUTs.
std::vector<FBytes> MakeMenuFixtureTims(EMenuFixtureSize size = EMenuFixtureSize::Small);

// The save icon: a 4-bit 16 x 16 TIM (4 x 16 words at (960, 0)) with 16 colours at (0, 500), colour i =
// 0x0421 x (2i + 1), pixel word w = 0x1111 x (w % 16) ^ w.
FBytes MakeMenuFixtureSaveIcon();

// Portrait k (0 to 10): an 8-bit 48 x 48 TIM with 256 colours, 2,848 bytes.
FBytes MakeMenuFixturePortrait(std::uint32_t k);

// A message table (the game's format) of the texts, padded to a multiple of 8 bytes.
FBytes MakeMenuFixtureMessageTable(const std::vector<std::string>& texts);

// The texts of the fixture's message tables: the menu's own ("Menu 0", "Menu 1", ...) and those of the
// screen text in section S of file 2 ("Help S 0", "Help S 1", ...).
std::vector<std::string> MenuFixtureMenuTexts(EMenuFixtureSize size = EMenuFixtureSize::Small);
std::vector<std::string> MenuFixtureScreenTexts(std::uint32_t section,
                                                EMenuFixtureSize size = EMenuFixtureSize::Small);

// Save place i (0 to 67) of the fixture's menu program: key 10 (i + 1), text "Spot i" and its 0 end.
std::uint16_t MenuFixtureSaveKey(std::size_t i) noexcept;
FBytes MenuFixtureSaveText(std::size_t i);

// The pilot of gear i: 2i.
std::array<std::uint8_t, 20> MenuFixturePilots() noexcept;

// The 32 colours of the message font: colour i = 0x1000 + 0x21 x i.
std::array<std::uint16_t, 32> MenuFixtureFontColours() noexcept;

// The menu program of the given length (at least the 154,680 bytes before the save places' texts):
// pattern bytes, with the main tables' words of MenuFixtureTableWord, the 20 pilots at 149,512 and the 68
// save places (MenuFixtureSaveKey, MenuFixtureSaveText) written over them; the bytes after the last text
// are the pattern.
FBytes MakeMenuFixtureProgram(std::size_t length);
// The default lengths: the save places' texts end the small program; the full one is about 160 KiB.
std::size_t MenuFixtureProgramLength(EMenuFixtureSize size) noexcept;

// The same texts written into a program (for tests that build one of their own).
void WriteMenuFixtureSavePlaces(FBytes& program);

// Every input of the menu data, unpacked and editable, and the disc built from them.
class FMenuDataFixture
{
  public:
    explicit FMenuDataFixture(EMenuFixtureSize size = EMenuFixtureSize::Small);

    static constexpr std::size_t ArchiveSections = 8;
    static constexpr std::size_t GameDataSections = 56;

    // Menu file 1, unpacked: 1 the save icon, 2 the TIM archive, 3 the sprite sheet, 4 the menu's message
    // table, 5 the 11 portraits, 6 the name entry table, 7 and 8 the shops' stocks. None: taken away.
    std::array<std::optional<FBytes>, ArchiveSections> Archive;
    // Menu file 2, unpacked: 1 and 43 pattern bytes, 2 the weapons, 3 the accessories, 4 to 14 the
    // characters' commands, 17 to 20 the gear part tables A to D, 23 to 42 the gears' commands, 44 the
    // growth table, and the 19 screen texts' message tables (sections 15, 16, 21, 22, 40 to 42 and 45 to
    // 56; 40 to 42 are read as commands too). None: taken away.
    std::array<std::optional<FBytes>, GameDataSections> GameData;

    // Section k (from 1) of file 1 or 2.
    std::optional<FBytes>& ArchiveSection(std::uint32_t k) { return Archive.at(k - 1); }
    const std::optional<FBytes>& ArchiveSection(std::uint32_t k) const { return Archive.at(k - 1); }
    std::optional<FBytes>& GameDataSection(std::uint32_t k) { return GameData.at(k - 1); }
    const std::optional<FBytes>& GameDataSection(std::uint32_t k) const { return GameData.at(k - 1); }

    // Files 5, 6, 8, 9 and 10 of directory 16 as they are put on the disc (the index records their
    // lengths; the loader reads them as whole sectors). None: not on the disc (its index record is kept,
    // holding no file, so that the number names no other directory's file).
    std::optional<FBytes> MenuProgram;
    std::optional<FBytes> MemberChange; // 13 sectors of pattern (the module needs 25,604 bytes)
    std::optional<FBytes> EnterName;    // 14 sectors (28,572)
    std::optional<FBytes> Shop;         // 27 sectors (53,856)
    std::optional<FBytes> GearShop;     // 37 sectors (73,992), with the gear shop's 17 gears
    // Files 1 and 2 go on the disc unless taken away here.
    bool WithArchive = true;
    bool WithGameData = true;

    // Directory 17 file 1: the chapter titles. None: not on the disc.
    std::optional<FBytes> ChapterTitles;
    // Directory 4 file 99: the persona's 64 x 64 8-bit dialogue face. None: not on the disc.
    std::optional<FBytes> PersonaFace;

    // The boot executable's 32 colours at 0x80050190. None: the executable's text ends before them.
    std::optional<std::array<std::uint16_t, 32>> FontColours = MenuFixtureFontColours();
    // The executable's arctangent table at 0x80057030. None: the text ends before it.
    std::optional<FArctangentTable> Arctangents;
    // The message font on the disc (directory 1 files 6 and 7, the font's tables in the executable), so
    // that the options word is drawn.
    bool WithFont = false;

    // Attached to the opened disc: the player's text overrides (see MakeTestOverrides) and a mod's files.
    std::shared_ptr<const FMessageOverrides> TextOverrides;
    std::shared_ptr<const IModFiles> ModFiles;

    // The packed sectioned files 1 and 2.
    FBytes BuildArchive() const;
    FBytes BuildGameData() const;
    // The whole disc with its executable and index.
    FGameDiscBuilder BuildDisc() const;
    // The disc built and opened, the overrides and mod files attached; the opening's fault as it is.
    TResult<FOpenedGameDisc> Open() const;
    // Open() and LoadMenuData.
    TResult<FMenuData> Load(const FMenuCatalogue& catalogue = BuiltInMenuCatalogue()) const;

    // A catalogue that knows the fixture's menu program (as the first or the second build).
    FMenuCatalogue CatalogueOfProgram(bool asFirst = true) const;
};

// The content packed so that the game's decoder reads it whole; throws std::invalid_argument for
// content that cannot be (see PackForDisc).
FBytes PackMenuSection(const FBytes& content);

// A sectioned file of the sections, each packed; a section that is none points past the file's end.
FBytes BuildMenuSectionedFile(std::span<const std::optional<FBytes>> sections);

} // namespace Varnoth::Test
