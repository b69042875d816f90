/*
 * Builds the menu loader's inputs from indices and seeds and turns them into a disc. The
 * FMenuDataFixture constructor fills the sections, modules and executable tables through the
 * MakeMenuFixture functions, and a test may then edit or reset them. BuildDisc packs the sections
 * and lays out the files and the executable, Open opens that disc and attaches overrides and mod
 * files, and Load hands it to LoadMenuData. No built disc is kept, so each call works from the
 * members as they stand and edits must come before it.
 */
#include "tests/support/menu/MenuDataFixture.h"

#include "core/base/Checksums.h"
#include "core/gear/GearShopTable.h"
#include "core/menu/GearPartTables.h"
#include "core/text/MessageCodec.h"
#include "core/text/MessageTable.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/gear/GearRecordFixtures.h"
#include "tests/support/graphics/ArctangentFixture.h"
#include "tests/support/graphics/SpriteSheetWriter.h"
#include "tests/support/kernel/ConsoleFixtures.h"
#include "tests/support/menu/GearPartFixtures.h"
#include "tests/support/state/PersonaFaceFixtures.h"
#include "tests/support/state/StateFixtures.h"
#include "tests/support/text/FontFixtures.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Varnoth::Test
{

namespace
{

constexpr std::size_t SectorBytes = 2048;
// The offset given to a section that is taken away; it is far larger than the length of a file
// built here.
constexpr std::uint32_t PastTheEnd = 0xFFFFFFF0;

// The executable's text: through the arctangent table, through the font colours only, or ending before
// them.
constexpr std::uint32_t TextThroughColours = 0x47000;
constexpr std::uint32_t TextBeforeColours = 0x40000;

// The 4-bit page shared by the frames: 64 words hold 256 texels a row, or 32 cells of 8, and 96
// rows make 12 bands of 8. The 331 frames fill bands 0 to 10, which leaves band 11, at v 88, for
// the special parts.
constexpr std::uint16_t PageX = 640;
constexpr std::uint16_t PageY = 0;
constexpr std::int16_t PageWords = 64;
constexpr std::int16_t PageRows = 96;
constexpr std::uint16_t PageClutY = 480;

// The module offset of main-table word k, for the words the fixture writes (see MenuFixtureTableWord).
std::size_t TableWordOffset(std::size_t k) noexcept
{
    // Words 28 to 41 belong to none of the ranges below, so k must not be one of them. Word 27
    // lies at 152,040; word 110 is record byte 440 and lies at 152,044 + 440 - 168 = 152,316.
    if (k < 22)
        return 150016 + 4 * k; // record bytes 0 to 87
    if (k < 28)
        return 152020 + 4 * (k - 22); // record bytes 88 to 111
    return 152044 + 4 * k - 168;      // record bytes 168 to 519
}

FBytes PadTo8(FBytes bytes)
{
    // Rounds the length up with zero bytes: 13 becomes 16, while 16 and 0 stay as they are.
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    return bytes;
}

bool Full(EMenuFixtureSize size) noexcept
{
    return size == EMenuFixtureSize::Full;
}

// The small fixture's filler shows a misplaced read; the full one compresses as the game's files do.
FBytes FillerSection(EMenuFixtureSize size, std::size_t small, std::size_t full, std::uint32_t seed)
{
    return PadTo8(Full(size) ? MakeGameLikeContent(full, seed) : PatternBytes(small, seed));
}

bool IsScreenTextSection(std::uint32_t section) noexcept
{
    // Asks GetMenuTextId for each screen text's section, so the fixture follows the loader's own
    // table and keeps no second list of sections.
    for (std::uint32_t text = 0; text < MenuFiles::ScreenTextCount; ++text)
        if (GetMenuTextId(text) == section)
            return true;
    return false;
}

constexpr std::int32_t PersonaFaceDirectory = 4;
constexpr std::int32_t PersonaFaceFile = 99;

// A file of the disc, or a record that holds none: the index of the console names a directory's files by
// their place after its first, so a missing last file must still have its record, or its number would
// name the next directory's first file.
void Place(FGameDiscBuilder& disc, std::int32_t directory, std::int32_t file,
           const std::optional<FBytes>& content)
{
    if (content)
        disc.AddIndexedFile(directory, file, *content);
    else
        disc.SetIndexRecord(directory, file, FDiscFileRecord{});
}

FBytes FixtureExecutableColours(const std::array<std::uint16_t, 32>& colours)
{
    // Two bytes a colour, low byte first, so the 32 colours take 64 bytes.
    FBytes bytes;
    for (const std::uint16_t colour : colours)
        AppendU16Le(bytes, colour);
    return bytes;
}

} // namespace

std::int32_t MenuFixtureTableWord(std::size_t k) noexcept
{
    // The ranges follow different formulas, so a word read from the wrong place is likely to show.
    // Words 0 to 10 are squares up to 100; words 11 to 21 fall from 100 to 100 - 7 x 100 = -600,
    // which also shows a reader that forgets the sign.
    const auto j = static_cast<std::int32_t>(k);
    if (k <= 10)
        return j * j;
    if (k <= 21)
        return 100 - 7 * (j - 11) * (j - 11);
    if (k <= 27)
        return MenuFixtureCommandFrame + (j - 22);
    if (k == 110 || k == 111)
        return MenuFixtureExtraFrame + (j - 110);
    return 0;
}

std::vector<std::vector<FSheetPart>> MakeMenuFixtureFrames()
{
    std::vector<std::vector<FSheetPart>> frames(MenuFixtureFrameCount);
    const auto part = [](std::int16_t u, std::int16_t v, std::int16_t width, std::int16_t x, std::int16_t y)
    {
        FSheetPart p;
        p.U = u;
        p.V = v;
        p.Width = width;
        p.Height = 8;
        p.X = x;
        p.Y = y;
        p.ClutY = static_cast<std::int16_t>(PageClutY);
        p.PageX = static_cast<std::int16_t>(PageX);
        p.PageY = static_cast<std::int16_t>(PageY);
        p.Picture = -1;
        return p;
    };
    // Texture place and screen place both follow from the frame number. Frame 100 takes u 4 x 8 =
    // 32 and v 3 x 8 = 24, and is placed at (4, 6).
    for (std::int32_t f = 0; f < MenuFixtureFrameCount; ++f)
        frames[static_cast<std::size_t>(f)].push_back(
            part(static_cast<std::int16_t>(f % 32 * 8), static_cast<std::int16_t>(f / 32 * 8), 8,
                 static_cast<std::int16_t>(f % 16), static_cast<std::int16_t>(f / 16)));
    // The options word's art: three strips of the page's last band, and the strip that ends it.
    frames[316] = {part(0, 88, 6, 4, 2), part(8, 88, 19, 10, 0), part(32, 88, 6, 0, 0)};
    // Like frame 316, this replaces the part the loop gave the frame, so it has to come after the
    // loop; set earlier, the frame would get the loop's part as an extra one.
    frames[299] = {part(64, 88, 32, 0, 0)};
    return frames;
}

std::vector<FBytes> MakeMenuFixtureTims(EMenuFixtureSize size)
{
    std::vector<FBytes> tims;

    FTimBlockSpec pageClut{0, PageClutY, 16, 1, {}, std::nullopt, 0};
    // 0x0421 is one step in each of the three 5-bit channels, so these are greys of level 1, 3, 5
    // and so on to 31 (0x7FFF). None is 0, which the console draws as transparent.
    for (std::uint16_t i = 0; i < 16; ++i)
        pageClut.Units.push_back(static_cast<std::uint16_t>(0x0421 * (i * 2 + 1)));
    FTimBlockSpec page{PageX, PageY, PageWords, PageRows, {}, std::nullopt, 0};
    const FBytes pageBytes = PatternBytes(2 * static_cast<std::size_t>(PageWords * PageRows), 316);
    // The block is given in 16-bit words, so each pair of pattern bytes becomes one word, low byte
    // first: 12,288 bytes make the 6,144 words of 64 x 96.
    for (std::size_t w = 0; w < pageBytes.size() / 2; ++w)
        page.Units.push_back(LoadU16Le(pageBytes.data() + 2 * w));
    // In a TIM's flags, 8 says that a CLUT block is present, and the low bits at 0 say that the
    // pixels are 4-bit.
    tims.push_back(WriteTim(0x08, pageClut, page));

    FTimPicture direct;
    direct.BitsPerPixel = 16;
    direct.Width = 16;
    direct.Height = 16;
    direct.X = 768;
    // The largest product, 255 x 37 = 9,435, stays below 0x8000, so the top bit is set in each
    // colour and the 256 colours all differ.
    for (std::uint16_t i = 0; i < 256; ++i)
        direct.Colours.push_back(static_cast<std::uint16_t>(0x8000 | (i * 37)));
    tims.push_back(WriteTimPicture(direct));

    FTimPicture indexed;
    indexed.BitsPerPixel = 8;
    indexed.Width = 16;
    indexed.Height = 8;
    indexed.X = 832;
    indexed.ClutY = 481;
    // The product wraps at 256 (pixel 127 is 381 - 256 = 125), yet the 128 indices stay distinct
    // because 3 and 256 have no common factor.
    for (std::size_t i = 0; i < 16 * 8; ++i)
        indexed.Pixels.push_back(static_cast<std::uint8_t>(i * 3));
    for (std::uint32_t i = 0; i < 256; ++i)
        indexed.Palette.push_back(static_cast<std::uint16_t>(i * 0x81));
    tims.push_back(WriteTimPicture(indexed));

    // Each picture is 64 texels, or 16 words, wide, so 24 of them span x 640 to 1,023 and the rest
    // start a second row: picture 24 is at (640, 288). The CLUTs go 16 to a line, so picture 32
    // has its colours at (0, 492).
    if (Full(size))
        for (std::uint16_t k = 0; k < 33; ++k)
        {
            FTimPicture picture;
            picture.BitsPerPixel = 4;
            picture.Width = 64;
            picture.Height = 32;
            picture.X = static_cast<std::uint16_t>(640 + 16 * (k % 24));
            picture.Y = static_cast<std::uint16_t>(256 + 32 * (k / 24));
            picture.ClutX = static_cast<std::uint16_t>(16 * (k % 16));
            picture.ClutY = static_cast<std::uint16_t>(490 + k / 16);
            for (std::size_t i = 0; i < 64 * 32; ++i)
                picture.Pixels.push_back(static_cast<std::uint8_t>((i + k) % 16));
            for (std::uint16_t i = 0; i < 16; ++i)
                picture.Palette.push_back(static_cast<std::uint16_t>(k * 16 + i));
            tims.push_back(WriteTimPicture(picture));
        }
    return tims;
}

FBytes MakeMenuFixtureSaveIcon()
{
    FTimBlockSpec clut{0, 500, 16, 1, {}, std::nullopt, 0};
    for (std::uint16_t i = 0; i < 16; ++i)
        clut.Units.push_back(static_cast<std::uint16_t>(0x0421 * (2 * i + 1)));
    FTimBlockSpec pixels{960, 0, 4, 16, {}, std::nullopt, 0};
    // Without the exclusive or, the words would repeat after 16, which is four rows of the icon.
    // With it, word 1 is 0x1110 and word 17 is 0x1100, so a read four rows off shows.
    for (std::uint16_t w = 0; w < 64; ++w)
        pixels.Units.push_back(static_cast<std::uint16_t>((0x1111 * (w % 16)) ^ w));
    return WriteTim(0x08, clut, pixels);
}

FBytes MakeMenuFixturePortrait(std::uint32_t k)
{
    FTimPicture picture;
    picture.BitsPerPixel = 8;
    picture.Width = 48;
    picture.Height = 48;
    // An 8-bit picture of 48 texels is 24 words wide, so eight portraits stand side by side, each
    // with its own CLUT line. Portraits 8 to 10 take the places of 0 to 2 again; their pixels and
    // palettes still depend on k itself.
    picture.X = static_cast<std::uint16_t>(768 + 24 * (k % 8));
    picture.Y = 256;
    picture.ClutY = static_cast<std::uint16_t>(496 + k % 8);
    for (std::size_t i = 0; i < 48 * 48; ++i)
        picture.Pixels.push_back(static_cast<std::uint8_t>(i + 7 * k));
    for (std::uint32_t i = 0; i < 256; ++i)
        picture.Palette.push_back(static_cast<std::uint16_t>(i * 0x41 + k));
    FBytes tim = WriteTimPicture(picture);
    // The portraits are joined into one section with no offsets between them, so each must have
    // exactly this length. It is made of 8 header bytes, 12 + 512 for the CLUT block and 12 +
    // 2,304 for the pixel block.
    if (tim.size() != MenuFiles::PortraitBytes)
        throw std::logic_error("the fixture's portrait is not 2,848 bytes long");
    return tim;
}

FBytes MakeMenuFixtureMessageTable(const std::vector<std::string>& texts)
{
    std::vector<FEncodedMessage> messages;
    for (const std::string& text : texts)
    {
        // A text that cannot be encoded throws here, naming the text, and so fails the test at its
        // setup instead of leaving a table with a message short.
        std::optional<FBytes> encoded = EncodeMessageText(text);
        if (!encoded)
            throw std::invalid_argument("the fixture cannot encode the text " + text);
        messages.push_back({std::move(*encoded), 20, 1});
    }
    std::optional<FBytes> table = MakeMessageTable(messages);
    if (!table)
        throw std::invalid_argument("the fixture's messages make no message table");
    return PadTo8(std::move(*table));
}

std::vector<std::string> MenuFixtureMenuTexts(EMenuFixtureSize size)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < (Full(size) ? 200u : 4u); ++i)
        texts.push_back("Menu " + std::to_string(i));
    return texts;
}

std::vector<std::string> MenuFixtureScreenTexts(std::uint32_t section, EMenuFixtureSize size)
{
    std::vector<std::string> texts;
    // The section number is part of the text, so a string read from another screen's table shows
    // where it came from. The full size adds a tail to each text as well as more texts.
    for (std::size_t i = 0; i < (Full(size) ? 150u : 3u); ++i)
        texts.push_back("Help " + std::to_string(section) + " " + std::to_string(i) +
                        (Full(size) ? " a line of help as long as the games own" : ""));
    return texts;
}

std::uint16_t MenuFixtureSaveKey(std::size_t i) noexcept
{
    // Runs from 10 to 680 in steps of ten. A key never equals its index, so code that mixes the
    // two up finds the wrong place or none.
    return static_cast<std::uint16_t>(10 * (i + 1));
}

FBytes MenuFixtureSaveText(std::size_t i)
{
    // Places 0 to 9 take 7 bytes with the end byte and the later ones 8, so the texts have no
    // fixed stride and must be found through their offsets.
    const std::string text = "Spot " + std::to_string(i);
    FBytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

std::array<std::uint8_t, 20> MenuFixturePilots() noexcept
{
    std::array<std::uint8_t, 20> pilots{};
    for (std::size_t i = 0; i < pilots.size(); ++i)
        pilots[i] = static_cast<std::uint8_t>(2 * i);
    return pilots;
}

std::array<std::uint16_t, 32> MenuFixtureFontColours() noexcept
{
    std::array<std::uint16_t, 32> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<std::uint16_t>(0x1000 + 0x21 * i);
    return colours;
}

void WriteMenuFixtureSavePlaces(FBytes& program)
{
    // Counted from the start of the texts, not of the program: place 1 is at 7, place 10 at 70 and
    // place 11 at 78.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < MenuFiles::SaveLocationCount; ++i)
    {
        const FBytes text = MenuFixtureSaveText(i);
        const std::size_t at = MenuFiles::SaveLocationTextsAt + offset;
        // Grows the program but never shortens it. It comes before the stores because resizing may
        // move the bytes, which is also why data() is asked for again at each store.
        if (program.size() < at + text.size())
            program.resize(at + text.size());
        StoreU16Le(program.data() + MenuFiles::SaveLocationKeysAt + 2 * i, MenuFixtureSaveKey(i));
        StoreU16Le(program.data() + MenuFiles::SaveLocationOffsetsAt + 2 * i,
                   static_cast<std::uint16_t>(offset));
        std::copy(text.begin(), text.end(), program.begin() + static_cast<std::ptrdiff_t>(at));
        offset += text.size();
    }
}

FBytes MakeMenuFixtureProgram(std::size_t length)
{
    // A smaller length is raised to where the texts begin, which leaves room for the fixed tables
    // written below. The texts may then lengthen the program further, so the result can be longer
    // than asked.
    FBytes program = PatternBytes(std::max(length, MenuFiles::SaveLocationTextsAt), 5);
    for (std::size_t k = 0; k < 112; ++k)
        if (k < 28 || k >= 110)
            StoreU32Le(program.data() + TableWordOffset(k),
                       static_cast<std::uint32_t>(MenuFixtureTableWord(k)));
    const std::array<std::uint8_t, 20> pilots = MenuFixturePilots();
    std::copy(pilots.begin(), pilots.end(), program.begin() + GearParts::PilotsOffset);
    WriteMenuFixtureSavePlaces(program);
    return program;
}

std::size_t MenuFixtureProgramLength(EMenuFixtureSize size) noexcept
{
    std::size_t texts = 0;
    // The sum is 10 x 7 + 58 x 8 = 534 bytes, so the small program ends with the last text's 0
    // byte, at 154,680 + 534 = 155,214. The full length leaves 8,586 pattern bytes after it.
    for (std::size_t i = 0; i < MenuFiles::SaveLocationCount; ++i)
        texts += MenuFixtureSaveText(i).size();
    return Full(size) ? 163800 : MenuFiles::SaveLocationTextsAt + texts;
}

FBytes PackMenuSection(const FBytes& content)
{
    return PackForDisc(content);
}

FBytes BuildMenuSectionedFile(std::span<const std::optional<FBytes>> sections)
{
    // Packing comes first because the offset table stands before the contents and needs their
    // packed lengths.
    std::vector<FBytes> packed;
    for (const std::optional<FBytes>& section : sections)
        packed.push_back(section ? PackMenuSection(*section) : FBytes{});
    FBytes out;
    AppendU32Le(out, static_cast<std::uint32_t>(sections.size()));
    // The first section follows the count and one 4-byte offset for each section: 4 + 32 = 36 for
    // eight sections, 4 + 224 = 228 for 56.
    std::uint64_t offset = 4 + 4 * std::uint64_t{sections.size()};
    for (std::size_t k = 0; k < sections.size(); ++k)
    {
        AppendU32Le(out, sections[k] ? static_cast<std::uint32_t>(offset) : PastTheEnd);
        // A section taken away adds no bytes, so the sections after it close up while their
        // numbers stay the same.
        offset += packed[k].size();
    }
    for (const FBytes& section : packed)
        out.insert(out.end(), section.begin(), section.end());
    return out;
}

FMenuDataFixture::FMenuDataFixture(EMenuFixtureSize size)
{
    const bool full = Full(size);

    ArchiveSection(1) = PadTo8(MakeMenuFixtureSaveIcon());
    const std::vector<FBytes> tims = MakeMenuFixtureTims(size);
    ArchiveSection(2) = PadTo8(BuildTimArchive(tims));
    ArchiveSection(3) = PadTo8(BuildSpriteSheetFile(MakeMenuFixtureFrames()));
    ArchiveSection(4) = MakeMenuFixtureMessageTable(MenuFixtureMenuTexts(size));
    FBytes portraits;
    for (std::uint32_t k = 0; k < MenuFiles::PortraitCount; ++k)
    {
        const FBytes portrait = MakeMenuFixturePortrait(k);
        portraits.insert(portraits.end(), portrait.begin(), portrait.end());
    }
    // Needs no padding, as 2,848 is itself a multiple of 8.
    ArchiveSection(5) = std::move(portraits);
    ArchiveSection(6) = FillerSection(size, 224, 512, 6);
    ArchiveSection(7) = FillerSection(size, 64, 1024, 7);
    ArchiveSection(8) = FillerSection(size, 48, 1024, 8);

    const std::size_t records = full ? 128 : 4;
    std::vector<FTestWeapon> weapons;
    std::vector<FTestAccessory> accessories;
    std::vector<FTestARecord> a;
    std::vector<FTestBRecord> b;
    std::vector<FTestCRecord> c;
    std::vector<FTestDRecord> d;
    for (std::size_t n = 0; n < records; ++n)
    {
        // Counts from 1, so the values taken from it are not 0. With 128 records it reaches 128,
        // and v + 3 still fits a byte.
        const auto v = static_cast<std::uint8_t>(n + 1);
        weapons.push_back({static_cast<std::uint16_t>(0x100 + n), v, static_cast<std::uint8_t>(v + 1),
                           static_cast<std::uint8_t>(v + 2)});
        accessories.push_back({v, static_cast<std::uint8_t>(1 + n % 10), static_cast<std::uint16_t>(50 + n),
                               v, static_cast<std::uint8_t>(1u << (n % 8))});
        a.push_back(
            {static_cast<std::uint32_t>(1000 + n), static_cast<std::uint16_t>(500 + n), {v, v, v, v}});
        b.push_back({{v, static_cast<std::uint8_t>(v + 1), static_cast<std::uint8_t>(v + 2),
                      static_cast<std::uint8_t>(v + 3)}});
        c.push_back({static_cast<std::uint16_t>(300 + n), {v, v, v}});
        FTestDRecord part;
        part.Word6 = static_cast<std::uint16_t>(10 + n);
        part.Byte20 = v;
        d.push_back(part);
    }

    // Gives each of the 56 sections a content first; the weapon, accessory and gear part tables
    // below then replace the filler in theirs. Moved above the loop, those tables would be
    // overwritten.
    for (std::uint32_t s = 1; s <= GameDataSections; ++s)
    {
        std::optional<FBytes>& section = GameDataSection(s);
        // Tested before the numbered cases, so sections 40 to 42, which are also read as commands,
        // hold message tables and not filler.
        if (IsScreenTextSection(s))
            section = MakeMenuFixtureMessageTable(MenuFixtureScreenTexts(s, size));
        else if (s == 1)
            section = FillerSection(size, 64, 65536, 1);
        else if (s == 43)
            section = FillerSection(size, 56, 32768, 43);
        else if (s == 44)
            section = FillerSection(size, 80, 8192, 44);
        else
            section = FillerSection(size, 48, 4096, s);
    }
    GameDataSection(2) = BuildWeaponTable(weapons);
    GameDataSection(3) = BuildAccessoryTable(accessories);
    GameDataSection(GearParts::ASection) = PadTo8(BuildARecords(a));
    GameDataSection(GearParts::BSection) = PadTo8(BuildBRecords(b));
    GameDataSection(GearParts::CSection) = PadTo8(BuildCRecords(c));
    GameDataSection(GearParts::DSection) = PadTo8(BuildDRecords(d));

    MenuProgram = MakeMenuFixtureProgram(MenuFixtureProgramLength(size));
    // The modules are whole sectors long, unlike the small menu program, and each pattern has a
    // seed of its own, so bytes taken from the wrong module differ.
    MemberChange = PatternBytes(13 * SectorBytes, 6);
    EnterName = PatternBytes(14 * SectorBytes, 8);
    Shop = PatternBytes(27 * SectorBytes, 9);
    std::vector<FGearShopGearSpec> gears;
    for (std::uint16_t i = 0; i < GearShopEntryCount; ++i)
        gears.push_back({static_cast<std::uint16_t>(i % 4 == 0 ? 0 : 1722 + 2 * i),
                         static_cast<std::uint8_t>(i), static_cast<std::uint16_t>(10 * i), 4096});
    GearShop = WriteGearShopCode(gears, 37 * SectorBytes);

    // The list has a repeated title and an empty one, so a title alone does not identify its
    // chapter.
    ChapterTitles = ChapterFile({"Prologue", "Prologue", "The Road", "", "The Sea"});
    PersonaFace = MakePersonaFaceFile();
    Arctangents = MakeTestArctangentTable();
}

FBytes FMenuDataFixture::BuildArchive() const
{
    return BuildMenuSectionedFile(Archive);
}

FBytes FMenuDataFixture::BuildGameData() const
{
    return BuildMenuSectionedFile(GameData);
}

FGameDiscBuilder FMenuDataFixture::BuildDisc() const
{
    FGameDiscBuilder disc;
    // The colours decide first: without them the text ends before both tables, even when
    // Arctangents is set.
    const std::uint32_t textBytes =
        !FontColours ? TextBeforeColours : (Arctangents ? ConsoleTextBytes : TextThroughColours);
    // Replaces the whole executable, so it must come before the writes below, which would
    // otherwise be lost.
    disc.Executable() = FGameExecutableBuilder(GameLoadAddress, textBytes);
    if (FontColours)
    {
        // The font's tables include the colours, so they are written through the tables here and
        // on their own in the other branch. A test's changed colours reach the disc either way.
        if (WithFont)
        {
            FFontExecutableTables tables;
            tables.Cluts = *FontColours;
            WriteFontTables(disc.Executable(), tables);
        }
        else
            disc.Executable().Write(MenuFiles::FontColoursAddress, FixtureExecutableColours(*FontColours));
        if (Arctangents)
        {
            FBytes table;
            for (const std::int16_t entry : *Arctangents)
                AppendU16Le(table, static_cast<std::uint16_t>(entry));
            disc.Executable().Write(ArctangentTableAddress, std::move(table));
        }
    }
    // Depends on WithFont alone: with FontColours taken away the two font files are still on the
    // disc, but the executable has no font tables.
    if (WithFont)
    {
        disc.AddIndexedFile(1, 6, PackForDisc(BuildMesFontFile()));
        disc.AddIndexedFile(1, 7, PackForDisc(MakeTestNameTables()));
    }

    // The file is built only when it is wanted, so a section that cannot be packed does not throw
    // while its file is taken away.
    Place(disc, MenuFiles::Directory, MenuFiles::Archive,
          WithArchive ? std::optional<FBytes>(BuildArchive()) : std::nullopt);
    Place(disc, MenuFiles::Directory, MenuFiles::GameData,
          WithGameData ? std::optional<FBytes>(BuildGameData()) : std::nullopt);
    const std::array<std::pair<std::int32_t, const std::optional<FBytes>*>, 5> modules = {{
        {MenuFiles::Program, &MenuProgram},
        {MenuFiles::MemberChange, &MemberChange},
        {MenuFiles::EnterName, &EnterName},
        {MenuFiles::Shop, &Shop},
        {MenuFiles::GearShop, &GearShop},
    }};
    // Place is called for an empty module too, since its index record has to be kept.
    for (const auto& [file, content] : modules)
        Place(disc, MenuFiles::Directory, file, *content);
    Place(disc, MenuFiles::ChapterDirectory, MenuFiles::ChapterFile, ChapterTitles);
    Place(disc, PersonaFaceDirectory, PersonaFaceFile, PersonaFace);
    return disc;
}

TResult<FOpenedGameDisc> FMenuDataFixture::Open() const
{
    // The overrides and mod files are attached after this, so opening the disc itself does not go
    // through them. A failed opening is returned before anything is attached.
    TResult<FOpenedGameDisc> opened = OpenGameDisc(BuildDisc());
    if (!opened)
        return opened;
    if (TextOverrides)
    {
        auto assets = std::make_shared<FFakeExternalAssets>();
        assets->SetMessageOverrides(TextOverrides);
        opened->Disc.SetExternalAssets(std::move(assets));
    }
    if (ModFiles)
        opened->Disc.SetModFiles(ModFiles);
    return opened;
}

TResult<FMenuData> FMenuDataFixture::Load(const FMenuCatalogue& catalogue) const
{
    // The opened disc is local and goes away on return. Each call builds and opens a new one, so
    // loading twice with an edit between gives the edited data.
    TResult<FOpenedGameDisc> opened = Open();
    if (!opened)
        return std::move(opened).Error();
    return LoadMenuData(opened->Disc, opened->Index, opened->Executable, catalogue);
}

FMenuCatalogue FMenuDataFixture::CatalogueOfProgram(bool asFirst) const
{
    FMenuCatalogue catalogue;
    // With no program there is nothing to digest, and the catalogue comes back with neither digest
    // filled in.
    if (!MenuProgram)
        return catalogue;
    // Taken from the program's bytes as they are now. A test that edits MenuProgram afterwards has
    // to ask for the catalogue again, or the loader meets a program the catalogue does not know.
    const std::string digest = Sha1ToHex(ComputeSha1(*MenuProgram));
    (asFirst ? catalogue.MenuProgramDigestA : catalogue.MenuProgramDigestB) = digest;
    return catalogue;
}

} // namespace Varnoth::Test
