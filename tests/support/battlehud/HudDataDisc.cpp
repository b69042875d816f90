/*
 * Puts together the bytes of a game disc for HUD tests, from single table words up to whole files.
 * The builders in HudFixture supply the sheets, pictures and message tables, which are padded
 * here, packed where the file calls for it and handed to a disc builder. An FHudDataDisc starts
 * with default pieces, a test changes or resets them, and Build turns those that still have a
 * value into disc contents. The free functions that take an image, a writer or a builder put the
 * same contents into one that the caller owns.
 */
#include "tests/support/battlehud/HudDataDisc.h"

#include "core/battle/BattleDataFile.h"
#include "core/text/MesFont.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/graphics/SpriteSheetWriter.h"
#include "tests/support/text/FontFixtures.h"

#include <span>
#include <string>
#include <utility>

namespace Varnoth::Test
{

namespace
{

// Also fixes the sheet's length: the three portrait frames come last, so there are 252 + 3 = 255
// frames.
constexpr std::int32_t ResultPortraitFrame = 252;

// Words past a short image are not written.
void WriteWord(FBytes& image, std::uint64_t at, std::uint16_t value)
{
    static_cast<void>(WriteU16Le(image, at, value));
}

} // namespace

std::vector<FHudRingRecord> HudFixtureRingList(std::size_t list)
{
    std::vector<FHudRingRecord> records;
    // Lists 0, 4, 8, 12 and 16 come out empty; list 7 gets three records that start with 0x700,
    // 0x701 and 0x702. The highest first word among the 19 lists is 0x1201 (list 18), so no record
    // can pass for the 0xFFFF that ends a list.
    for (std::size_t r = 0; r < list % 4; ++r)
        records.push_back({{static_cast<std::uint16_t>(0x100 * list + r), 1, 2, 3}});
    return records;
}

FBytes MakeHudProgramImage(std::uint64_t length)
{
    FBytes image = MakeBattleProgramImage({.Length = length});
    AddHudProgramTables(image);
    return image;
}

void AddHudProgramTables(FBytes& image)
{
    // Only the pointers are set for the word pairs, as for the records and values further down;
    // the places they name keep what the base image holds.
    for (std::size_t k = 0; k < 26; ++k)
        SetBattleProgramPointer(image, HudRingWordPointers, k, BattleProgramAddress(HudRingWordsAt + 4 * k));
    for (std::size_t k = 0; k < 19; ++k)
    {
        // The longest list takes 3 x 8 + 2 = 26 bytes and so fits its 0x40. The 19 lists end at
        // 0x44C0, before the records at 0x5000.
        const std::uint64_t at = HudRingListsAt + 0x40 * k;
        SetBattleProgramPointer(image, HudRingListPointers, k, BattleProgramAddress(at));
        const std::vector<FHudRingRecord> records = HudFixtureRingList(k);
        for (std::size_t r = 0; r < records.size(); ++r)
            for (std::size_t w = 0; w < 4; ++w)
                WriteWord(image, at + 8 * r + 2 * w, records[r].Words[w]);
        // The end word follows the last record: list 6 has two, so it lands at 0x4180 + 16 =
        // 0x4190. In an empty list it is the first word.
        WriteWord(image, at + 8 * records.size(), 0xFFFF);
    }
    for (std::size_t k = 0; k < 16; ++k)
        SetBattleProgramPointer(image, HudRingRecordPointers, k,
                                BattleProgramAddress(HudRingRecordsAt + 8 * k));
    for (std::size_t i = 0; i < 3; ++i)
        SetBattleProgramPointer(image, HudRingValuePointers, i,
                                BattleProgramAddress(HudRingValuesAt + 4 * i));
}

FBytes PadBytes(FBytes bytes, std::size_t unit)
{
    // Rounds the size up: 13 bytes with unit 8 become 20 / 8 * 8 = 16, while 16 bytes or none stay
    // as they are. The unit must not be 0.
    bytes.resize((bytes.size() + unit - 1) / unit * unit, 0);
    return bytes;
}

std::vector<std::vector<FSheetPart>> MakeHudResultFrames()
{
    std::vector<std::vector<FSheetPart>> frames(ResultPortraitFrame + 3);
    for (std::int32_t frame = 0; frame < ResultPortraitFrame + 3; ++frame)
    {
        const FSheetPart part = frame >= ResultPortraitFrame
                                    ? HudPortraitPart(frame - ResultPortraitFrame, 960, 16, 500)
                                    : HudGridPart(frame, 896, 496);
        frames[static_cast<std::size_t>(frame)].push_back(part);
    }
    return frames;
}

FBytes MakeHudResultPictureTim()
{
    FTimBlockSpec clut;
    clut.Y = 496;
    clut.Width = 16;
    clut.Height = 1;
    for (std::uint16_t i = 0; i < 16; ++i)
        clut.Units.push_back(static_cast<std::uint16_t>(0x0800 + i));
    FTimBlockSpec picture;
    picture.X = 896;
    picture.Y = 256;
    picture.Width = 4;
    picture.Height = 8;
    // A unit packs four 4-bit pixels, so 4 x 8 = 32 units give 16 x 8 pixels, all of palette index
    // 2.
    picture.Units.assign(32, 0x2222);
    return WriteTim(0x08, clut, picture);
}

FBytes MakeHudResultFile(std::int32_t portraitCount, std::size_t tail)
{
    FBytes portraits;
    for (std::int32_t c = 0; c < portraitCount; ++c)
    {
        const FBytes picture = MakeHudPortraitPicture(static_cast<std::uint8_t>(20 + c));
        portraits.insert(portraits.end(), picture.begin(), picture.end());
    }
    // The tail follows the last whole picture. PadBytes below then adds zeros to a multiple of 8:
    // a tail of 3 bytes gets 5, and a tail of 0 gets none because the pictures are 1,120 bytes
    // each.
    const FBytes rest = PatternBytes(tail, 99);
    portraits.insert(portraits.end(), rest.begin(), rest.end());
    const std::array<FBytes, 1> tims = {MakeHudResultPictureTim()};
    // The array's order is the order of the sections, with element 0 as section 1.
    const std::array<FBytes, 4> sections = {
        PackForDisc(PatternBytes(16, 98)), PackForDisc(PadBytes(BuildSpriteSheetFile(MakeHudResultFrames()))),
        PackForDisc(PadBytes(BuildTimArchive(tims))), PackForDisc(PadBytes(portraits))};
    return BuildSectionedFile(sections);
}

std::array<std::uint16_t, 32> HudFixtureTextCluts()
{
    std::array<std::uint16_t, 32> cluts{};
    for (std::size_t i = 0; i < cluts.size(); ++i)
        cluts[i] = static_cast<std::uint16_t>(0x1000 + i);
    return cluts;
}

FBytes MakeHudHelpFile(std::int32_t file)
{
    const std::string name = "Help " + std::to_string(file);
    return MakeHudMessageTable({name + " A", name + " B"});
}

FHudDataDisc::FHudDataDisc() : BattleData(std::in_place, 5)
{
    SetHudSections(*BattleData);
}

void SetHudSections(FBattleDataWriter& data)
{
    // Comes before the sections are filled, as 38 is the highest number addressed below.
    data.SetSectionCount(38);
    data.Section(1) = PadBytes(BuildSpriteSheetFile(MakeHudFixtureFrames()));
    std::array<FImageListBlock, 1> blocks{};
    // The same block, with the same units, as the one MakeHudData puts in its image list.
    blocks[0].BaseX = 640;
    blocks[0].BaseY = 256;
    blocks[0].Width = 4;
    blocks[0].Height = 2;
    blocks[0].Units = {1, 2, 3, 4, 5, 6, 7, 8};
    data.Section(2) = PadBytes(BuildImageList(blocks));
    data.Section(16) = PadBytes(MakeHudMessageTable({"Item help 0", "Item help 1"}));
    FBytes portraits;
    for (std::uint8_t c = 0; c < 3; ++c)
    {
        const FBytes picture = MakeHudPortraitPicture(c);
        portraits.insert(portraits.end(), picture.begin(), picture.end());
    }
    // Needs no PadBytes: a picture is 1,120 bytes, already a multiple of 8, and character c's
    // starts at 1,120 c.
    data.Section(36) = std::move(portraits);
    data.Section(38) = PadBytes(MakeHudMessageTable({"Attack", "Guard", "Flee"}));
}

void WriteHudTextCluts(FGameExecutableBuilder& executable, const std::array<std::uint16_t, 32>& colours)
{
    FBytes cluts;
    for (const std::uint16_t colour : colours)
        AppendU16Le(cluts, colour);
    // The 32 colours make 64 bytes, written in one piece from 0x80050190 to 0x800501CF.
    executable.Write(FMesFont::TextClutsAddress, std::move(cluts));
}

// For discs that are not made by FHudDataDisc::Build, which places these files from its own
// members.
void PlaceHudHelpAndResultFiles(FGameDiscBuilder& disc)
{
    for (std::int32_t k = 1; k <= 3; ++k)
        disc.AddIndexedFile(35, k, MakeHudHelpFile(k));
    disc.AddIndexedFile(18, 2, MakeHudResultFile());
}

// Works on a new disc builder and changes no member, so a test can build, change a piece and build
// again.
FGameDiscBuilder FHudDataDisc::Build() const
{
    FGameDiscBuilder disc;
    // This replaces the whole executable, so it has to come before the CLUTs are written into it.
    // The longer text is chosen only with CLUTs; the shorter one ends below their address.
    disc.Executable() = FGameExecutableBuilder(GameLoadAddress, TextCluts ? FontTextBytes : GameTextBytes);
    if (TextCluts)
        WriteHudTextCluts(disc.Executable(), *TextCluts);
    // From here on, a piece without a value leaves its file off the disc.
    if (BattleData)
        PlaceBattleDataFile(disc, BattleData->Build());
    if (Program)
        PlaceBattleProgram(disc, *Program);
    for (std::size_t k = 0; k < Helps.size(); ++k)
        if (Helps[k])
            disc.AddIndexedFile(35, static_cast<std::int32_t>(k + 1), *Helps[k]);
    if (ResultFile)
        disc.AddIndexedFile(18, 2, *ResultFile);
    if (ReleaseFile)
        disc.AddIndexedFile(16, 4, *ReleaseFile);
    if (PersonaFace)
        disc.AddIndexedFile(4, 99, *PersonaFace);
    return disc;
}

} // namespace Varnoth::Test
