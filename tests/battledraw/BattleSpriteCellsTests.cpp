/*
 * Checks which cells the battle sprite visitors hand to their callback, in what order, and what
 * VRAM image each cell is seen with. Sprite specs are turned into bytes by the support writers,
 * placed on a built disc or in a scene file, read back through the real readers, and then visited.
 * A recorder serves as the callback and samples a few chosen VRAM units of each image, so a test
 * can tell which palette, cell or base colour was there at that moment. The fault tests compare
 * the visitor's error text with the expected one and check how many cells were seen before it.
 */
#include "core/battledraw/BattleSpriteCells.h"

#include "core/graphics/TextureKey.h"
#include "core/graphics/VramStream.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battledraw/BattleSpriteFileWriter.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/graphics/SpriteFileWriter.h"
#include "tests/support/graphics/VramStreamWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A position in the VRAM image in 16-bit units, not in 4-bit texels: one unit holds four of those.
struct FPoint
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

// What the callback saw of one cell: its name, the page and palette its region names, and the image's
// texels at the recorder's points.
struct FSeenCell
{
    std::string Name;
    std::int32_t PageX = 0;
    std::int32_t PageY = 0;
    std::int32_t ClutX = 0;
    std::int32_t ClutY = 0;
    // One value for each recorder point, in the order the points were given; the expected lists
    // depend on that order.
    std::vector<std::uint16_t> Texels;
};

// Copies names, positions and texels out during the call, so a test can inspect them later without
// relying on the image or region still being there.
class FCellRecorder
{
  public:
    // Without points the recorder still keeps names and positions, and each cell's Texels stays
    // empty.
    explicit FCellRecorder(std::vector<FPoint> points = {}) : Points(std::move(points)) {}

    // The callback holds a pointer to this recorder, so the recorder must outlive it and must not
    // be moved meanwhile. Cells are appended to Seen, so a second visit with the same recorder
    // would add to the first; the tests make a new recorder for each visit.
    FCellVisit Visit()
    {
        return [this](const FVram& image, const FTextureRegion& region, std::string_view name)
        {
            const FTexturePage page = DecodeTextureKeyPage(region.Key);
            const FClutPosition clut = DecodeTextureKeyClut(region.Key);
            FSeenCell seen{std::string(name), page.X, page.Y, clut.X, clut.Y, {}};
            // The image is stored row by row: the point (32, 448) reads element 448 * VramWidth +
            // 32. Points are not checked here, so each has to lie inside the image.
            for (const FPoint& point : Points)
                seen.Texels.push_back(image.Texels[static_cast<std::size_t>(point.Y) * VramWidth +
                                                   static_cast<std::size_t>(point.X)]);
            Seen.push_back(std::move(seen));
        };
    }

    // Names come in visit order with repeats kept: two frames of the same palette set give the
    // same name twice.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const FSeenCell& seen : Seen)
            names.push_back(seen.Name);
        return names;
    }

    std::vector<FSeenCell> Seen;

  private:
    std::vector<FPoint> Points;
};

// A plain sprite file: one 4 x 1 cell of 4-bit texels (one unit) a frame, frame k's cell at x 8(k - 1) of
// the cell area; one palette of 16 equal colours a set.
Support::FSpriteFileSpec PlainSprite(std::vector<std::uint16_t> cellUnits,
                                     std::vector<std::uint16_t> setColours)
{
    Support::FSpriteFileSpec spec;
    spec.PartLimit = 4;
    for (std::size_t k = 0; k < cellUnits.size(); ++k)
    {
        // Four texels of 4 bits fill exactly one 16-bit unit, so the value given here, such as
        // 0x4321, can be read back from the image as a single number.
        spec.Cells.push_back(Support::FSpriteCellSpec{4, 1, false, {cellUnits[k]}});
        Support::FSpriteFrameSpec frame;
        frame.AreaWidth = 1;
        frame.AreaHeight = 1;
        // Part and position use k from 0 while frames are counted from 1. The second frame has k =
        // 1, draws cell 1 and sits at x 8, which is VRAM x 776 when the cell area starts at 768.
        frame.Parts = {static_cast<std::uint16_t>(k)};
        frame.Positions = {static_cast<std::uint16_t>(8 * k)};
        spec.Frames.push_back(frame);
    }
    spec.Animations[0].Lists = {{1}};
    // With no colours given the file has no palette sets at all, which is a case of its own below.
    // Equal colours within a set let one sampled unit tell which set is in place.
    for (const std::uint16_t colour : setColours)
        spec.PaletteSets.push_back(std::vector<std::uint16_t>(16, colour));
    return spec;
}

// A compact sprite file: one frame of one part cut from the page at the cell area (the cells' texels come
// from elsewhere); one palette set.
Support::FSpriteFileSpec CompactSprite(std::vector<std::uint16_t> setColours)
{
    // No cells are written for this form, so a test finds 0 at the cell area unless images or
    // textures have put something there.
    Support::FSpriteFileSpec spec;
    spec.Compact = true;
    spec.PartLimit = 4;
    spec.CompactParts = {Support::FSpriteCompactPartSpec{0, 0, 8, 4, 16, 8}};
    Support::FSpriteFrameSpec frame;
    frame.Parts = {0};
    spec.Frames = {frame};
    spec.Animations[0].Lists = {{1}};
    for (const std::uint16_t colour : setColours)
        spec.PaletteSets.push_back(std::vector<std::uint16_t>(16, colour));
    return spec;
}

// A failed parse is reported and an empty file returned, so the result is not dereferenced when it
// holds an error. The test then goes on with the empty file.
FSpriteFile Parsed(const Support::FSpriteFileSpec& spec)
{
    const TResult<FSpriteFile> file = Support::ParseWrittenSpriteFile(spec);
    EXPECT_TRUE(file) << file.ErrorText();
    return file ? *file : FSpriteFile{};
}

// The extra sections follow the sprite in the order given and are numbered from 0 in cell names:
// the second one gives names starting with section-1.
FBytes BattleSprite(const Support::FSpriteFileSpec& sprite, std::vector<FBytes> extra = {})
{
    return Support::WriteBattleSpriteFile({sprite, std::move(extra)}).Bytes;
}

// An effect file with this text counts as a placeholder: visiting it gives neither a fault nor a
// cell.
const FBytes DummySprite = {'I', 't', '\'', 's', ' ', 'C', 'D', 'M', 'A', 'K',
                            'E', ' ', 'D',  'u', 'm', 'm', 'y', ' ', '!'};
// Bytes that the effect visitor accepts as having no textures, so nothing is uploaded and no fault
// arises. The parentheses matter: they make 16 copies of 0x5A, where braces would make two bytes.
const FBytes NoTextures(16, 0x5A);

// A disc of the battle's sprite files and the set read from it; the set refers to the disc.
struct FSpriteDisc
{
    // Held by pointer so that the opened disc keeps its address when this struct is returned or
    // moved. Being declared before Files, it is also destroyed after it.
    std::unique_ptr<Support::FOpenedGameDisc> Opened;
    // Empty when the disc could not be opened or the set could not be loaded; tests assert on it
    // before use.
    std::optional<FBattleSpriteFiles> Files;
};

// Texture pages begin at multiples of 64 units, so cells at x 336 are seen in the page at 320, and
// that is the page x the character test expects.
constexpr std::uint16_t CharacterColumn = 80; // character cells at x 336

// The spec is taken by value because the setup program, and the effects if there are none, are
// filled in here without changing the caller's copy.
FSpriteDisc MakeSpriteDisc(Support::FBattleSpriteDisc disc)
{
    Support::FBattleSetupTables tables;
    // Character 0 takes its battle sprite from CharacterFiles[1] and its attacks from
    // CharacterFiles[2]; tests that fill those slots rely on this pair.
    tables.Characters[0] = {1, 2};
    tables.CharacterColumn = CharacterColumn;
    disc.SetupProgram = Support::WriteBattleSetupProgram(tables);
    // A disc without effects has no set: one dummy effect stands in.
    if (disc.Effects.empty())
        disc.Effects = {{DummySprite, NoTextures}};
    Support::FGameDiscBuilder builder;
    Support::PlaceBattleSpriteDisc(builder, disc);
    FSpriteDisc made;
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
    EXPECT_TRUE(opened) << opened.ErrorText();
    if (!opened)
        return made;
    // The disc has to reach its final place on the heap before the set is loaded, because the set
    // refers to it. Loading from the local result first would leave the set pointing at an object
    // that dies on return.
    made.Opened = std::make_unique<Support::FOpenedGameDisc>(std::move(*opened));
    TResult<FBattleSpriteFiles> files = LoadBattleEffects(made.Opened->Disc, made.Opened->Index);
    EXPECT_TRUE(files) << files.ErrorText();
    if (files)
        made.Files = *files;
    return made;
}

TEST(BattleSpriteCellsTest, TheNamers)
{
    struct FCase
    {
        std::string Name;
        std::string Expected;
    };
    // Numbers start at 0 and are not padded. The section namer is made in two steps: the section
    // number gives a function, and that function takes the palette set.
    const FCase cases[] = {
        {CellsName(0), "cells-0"},
        {CellsName(12), "cells-12"},
        {AttacksCellsName(3), "attacks-cells-3"},
        {SectionCellsName(0)(1), "section-0-cells-1"},
        {SectionCellsName(2)(15), "section-2-cells-15"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(c.Name, c.Expected);
}

TEST(BattleSpriteCellsTest, EachPaletteSetIsLaidOutAtThePlace)
{
    // Two sets: the palette of the set being visited lies at the palette place when palettes go up,
    // otherwise the base's colour stays there.
    const FSpriteFile file = Parsed(PlainSprite({0x4321}, {0x0011, 0x0022}));
    FVram base;
    // Only the first unit of the palette row is coloured, since that is the one unit of the
    // palette the recorder samples.
    base.Texels[448 * VramWidth + 32] = 0x0ABC;
    struct FCase
    {
        const char* Name;
        // The four numbers are palette x, palette y, cell area x and cell area y.
        FSpriteFilePlace Place;
        // Null means the visit starts from a blank image, which is why the last case expects 0 at
        // the palette place.
        const FVram* Base;
        bool Palettes;
        std::vector<std::uint16_t> PaletteTexels; // per set
    };
    const FCase cases[] = {
        {"palettes up, no base", {32, 448, 768, 256}, nullptr, true, {0x0011, 0x0022}},
        {"palettes up over a base", {32, 448, 768, 256}, &base, true, {0x0011, 0x0022}},
        {"the base's palettes", {32, 448, 768, 256}, &base, false, {0x0ABC, 0x0ABC}},
        {"no palettes, no base", {32, 448, 896, 0}, nullptr, false, {0, 0}},
    };
    for (const FCase& c : cases)
    {
        // Palette point first, cell point second: the expected texels below are listed in the same
        // order.
        FCellRecorder recorder(
            {{c.Place.PaletteX, c.Place.PaletteY}, {c.Place.CellAreaX, c.Place.CellAreaY}});
        VisitCells(file, c.Place, AttacksCellsName, recorder.Visit(), c.Base, c.Palettes);
        // The names must match before the loop below indexes Seen, or it could read past the end.
        ASSERT_EQ(recorder.Names(), (std::vector<std::string>{"attacks-cells-0", "attacks-cells-1"}))
            << c.Name;
        for (std::size_t set = 0; set < 2; ++set)
        {
            const FSeenCell& seen = recorder.Seen[set];
            EXPECT_EQ(seen.ClutX, c.Place.PaletteX) << c.Name;
            EXPECT_EQ(seen.ClutY, c.Place.PaletteY) << c.Name;
            EXPECT_EQ(seen.PageX, c.Place.CellAreaX) << c.Name;
            // A page's y is either 0 or 256, so only that bit of the cell area's y survives: 256
            // gives 256 and 0 gives 0. The x values used, 768 and 896, are multiples of 64 and so
            // are page starts already.
            EXPECT_EQ(seen.PageY, c.Place.CellAreaY & 256) << c.Name;
            EXPECT_EQ(seen.Texels, (std::vector<std::uint16_t>{c.PaletteTexels[set], 0x4321})) << c.Name;
        }
    }
}

// The loop over palette sets must still run once, as set 0, when the file has none; otherwise its
// cells would be skipped. Palettes are asked for here to show that this does no harm.
TEST(BattleSpriteCellsTest, AFileWithoutPaletteSetsIsVisitedOnce)
{
    const FSpriteFile file = Parsed(PlainSprite({0x4321}, {}));
    FCellRecorder recorder;
    VisitCells(file, {0, 448, 768, 256}, CellsName, recorder.Visit(), nullptr, true);
    EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"cells-0"}));
}

TEST(BattleSpriteCellsTest, EverySetStartsFromTheBase)
{
    // Frame 2 writes its cell 8 units right of frame 1's. When set 1's frame 1 is visited, set 0's frame 2
    // cell is not in the image: it holds the base's texel there.
    const FSpriteFile file = Parsed(PlainSprite({0x1111, 0x2222}, {0x0011, 0x0022}));
    for (const bool withBase : {false, true})
    {
        FVram base;
        // This is where the second frame's cell goes, 768 + 8, so a leftover 0x2222 from set 0
        // would show up in place of the base's texel.
        base.Texels[256 * VramWidth + 776] = 0x0F0F;
        const std::uint16_t baseTexel = withBase ? 0x0F0F : 0;
        FCellRecorder recorder({{768, 256}, {776, 256}});
        VisitCells(file, {0, 448, 768, 256}, SectionCellsName(4), recorder.Visit(),
                   withBase ? &base : nullptr, true);
        // Sets form the outer loop and frames the inner one: both frames of set 0 come before the
        // first frame of set 1.
        ASSERT_EQ(recorder.Names(), (std::vector<std::string>{"section-4-cells-0", "section-4-cells-0",
                                                              "section-4-cells-1", "section-4-cells-1"}));
        EXPECT_EQ(recorder.Seen[0].Texels, (std::vector<std::uint16_t>{0x1111, baseTexel}));
        // Only the frame's own cell is checked, which leaves open whether the first frame's cell
        // is still in the image.
        EXPECT_EQ(recorder.Seen[1].Texels[1], 0x2222);
        EXPECT_EQ(recorder.Seen[2].Texels, (std::vector<std::uint16_t>{0x1111, baseTexel}));
        EXPECT_EQ(recorder.Seen[3].Texels[1], 0x2222);
    }
}

TEST(BattleSpriteCellsTest, ACharactersSpriteAndAttacks)
{
    // Attacks of compact frames lie at the battle sprite's own place, plain ones at (0, 448, 768, 256).
    // Both go up with their palettes, each set in an image of its own.
    struct FCase
    {
        const char* Name;
        bool CompactAttacks;
        std::int32_t AttacksPageX;
        std::int32_t AttacksPageY;
    };
    const FCase cases[] = {{"compact attacks", true, 320, 256}, {"plain attacks", false, 768, 256}};
    for (const FCase& c : cases)
    {
        Support::FBattleSpriteDisc disc;
        disc.CharacterFiles[1] = BattleSprite(PlainSprite({0x4321}, {0x0011}));
        disc.CharacterFiles[2] = BattleSprite(c.CompactAttacks ? CompactSprite({0x0033})
                                                               : PlainSprite({0x5555}, {0x0033, 0x0044}));
        const FSpriteDisc made = MakeSpriteDisc(disc);
        ASSERT_TRUE(made.Files) << c.Name;
        // The points are the shared palette place, the battle sprite's cell and the plain attacks'
        // cell, in that order.
        FCellRecorder recorder({{0, 448}, {336, 448}, {768, 256}});
        const FOptionalError fault = ForEachBattleCharacterCell(*made.Files, 0, recorder.Visit());
        ASSERT_FALSE(fault) << c.Name << ": " << fault.ErrorText();

        const std::vector<std::string> names =
            c.CompactAttacks ? std::vector<std::string>{"cells-0", "attacks-cells-0"}
                             : std::vector<std::string>{"cells-0", "attacks-cells-0", "attacks-cells-1"};
        ASSERT_EQ(recorder.Names(), names) << c.Name;
        const FSeenCell& sprite = recorder.Seen[0];
        EXPECT_EQ((std::vector<std::int32_t>{sprite.ClutX, sprite.ClutY, sprite.PageX, sprite.PageY}),
                  (std::vector<std::int32_t>{0, 448, 320, 256}))
            << c.Name;
        // The last 0 shows that the attacks are not yet in the image when the battle sprite is
        // visited.
        EXPECT_EQ(sprite.Texels, (std::vector<std::uint16_t>{0x0011, 0x4321, 0})) << c.Name;
        for (std::size_t i = 1; i < recorder.Seen.size(); ++i)
        {
            const FSeenCell& attacks = recorder.Seen[i];
            EXPECT_EQ((std::vector<std::int32_t>{attacks.ClutX, attacks.ClutY, attacks.PageX, attacks.PageY}),
                      (std::vector<std::int32_t>{0, 448, c.AttacksPageX, c.AttacksPageY}))
                << c.Name;
            // Nothing of the battle sprite's lay-out reaches the attacks' images.
            const std::uint16_t palette = i == 1 ? 0x0033 : 0x0044;
            // The middle 0 is where the battle sprite had 0x4321. Compact attacks bring no cells
            // of their own, so their last unit stays 0 as well, while plain ones show 0x5555.
            const std::vector<std::uint16_t> texels = c.CompactAttacks
                                                          ? std::vector<std::uint16_t>{palette, 0, 0}
                                                          : std::vector<std::uint16_t>{palette, 0, 0x5555};
            EXPECT_EQ(attacks.Texels, texels) << c.Name;
        }
    }
}

// In the second case the battle sprite is readable, yet no cell may be seen. Both files therefore
// have to be read before the first callback.
TEST(BattleSpriteCellsTest, ACharacterFaultComesBeforeAnyCell)
{
    struct FCase
    {
        const char* Name;
        bool Sprite;
        bool Attacks;
    };
    const FCase cases[] = {{"no battle sprite", false, true}, {"no attacks", true, false}};
    for (const FCase& c : cases)
    {
        Support::FBattleSpriteDisc disc;
        if (c.Sprite)
            disc.CharacterFiles[1] = BattleSprite(PlainSprite({0x4321}, {0x0011}));
        if (c.Attacks)
            disc.CharacterFiles[2] = BattleSprite(PlainSprite({0x5555}, {0x0033}));
        const FSpriteDisc made = MakeSpriteDisc(disc);
        ASSERT_TRUE(made.Files) << c.Name;
        // The expected text comes from the reader of the absent file, so the visitor must pass
        // that message on unchanged. It is copied into a string while the temporary result still
        // exists.
        const std::string expected = std::string((c.Sprite ? made.Files->ReadCharacterAttacksFile(0)
                                                           : made.Files->ReadCharacterBattleSpriteFile(0))
                                                     .ErrorText());
        // An empty text would mean the reader found no fault, and the comparison below would then
        // prove nothing.
        ASSERT_FALSE(expected.empty()) << c.Name;
        FCellRecorder recorder;
        EXPECT_EQ(ForEachBattleCharacterCell(*made.Files, 0, recorder.Visit()).ErrorText(), expected)
            << c.Name;
        EXPECT_TRUE(recorder.Seen.empty()) << c.Name;
    }
}

// An image set of the common effects' form: a count, offsets, then blocks of a 16-byte header and texels.
FBytes CommonImageSet(std::int16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t colour,
                      std::size_t texelsWritten)
{
    FBytes bytes;
    AppendU32Le(bytes, 1);
    // The block starts right after the count and the single offset, 4 + 4 = 8 bytes in.
    AppendU32Le(bytes, 8);
    AppendU32Le(bytes, 0x1100);
    // The cast keeps the bit pattern, so a negative x is written as its two's complement.
    AppendU16Le(bytes, static_cast<std::uint16_t>(x));
    AppendU16Le(bytes, y);
    AppendU16Le(bytes, 0);
    AppendU16Le(bytes, 0);
    AppendU16Le(bytes, width);
    AppendU16Le(bytes, 1);
    // The number of texels written is separate from the width in the header, so a test can cut the
    // data short. Width 16 with 15 texels makes a file of 54 bytes where 56 are needed.
    for (std::size_t i = 0; i < texelsWritten; ++i)
        AppendU16Le(bytes, colour);
    return bytes;
}

TEST(BattleSpriteCellsTest, TheCommonEffectsTakeTheirImagesPalettes)
{
    // The images put a palette at (0, 465); the file's own palette never goes up.
    Support::FBattleSpriteDisc disc;
    disc.CommonFiles[1] = CommonImageSet(0, 465, 16, 0x0ABC, 16);
    disc.CommonFiles[2] = BattleSprite(PlainSprite({0x4321, 0x1234}, {0x0011}));
    const FSpriteDisc made = MakeSpriteDisc(disc);
    ASSERT_TRUE(made.Files);
    // The points are the images' palette and the cells of frame 1 and frame 2, the latter 8 units
    // to the right of 896.
    FCellRecorder recorder({{0, 465}, {896, 0}, {904, 0}});
    const FOptionalError fault = ForEachBattleCommonEffectCell(*made.Files, recorder.Visit());
    ASSERT_FALSE(fault) << fault.ErrorText();
    // The file has one palette set, so both frames carry the same name and only their order tells
    // them apart.
    ASSERT_EQ(recorder.Names(), (std::vector<std::string>{"cells-0", "cells-0"}));
    for (const FSeenCell& seen : recorder.Seen)
    {
        EXPECT_EQ((std::vector<std::int32_t>{seen.ClutX, seen.ClutY, seen.PageX, seen.PageY}),
                  (std::vector<std::int32_t>{0, 465, 896, 0}));
        // The file's own colour is 0x0011, so finding 0x0ABC shows that the palette came from the
        // images.
        EXPECT_EQ(seen.Texels[0], 0x0ABC);
    }
    EXPECT_EQ(recorder.Seen[0].Texels[1], 0x4321);
    EXPECT_EQ(recorder.Seen[1].Texels[2], 0x1234);
}

TEST(BattleSpriteCellsTest, CommonEffectFaults)
{
    const FBytes sprite = BattleSprite(PlainSprite({0x4321}, {0x0011}));
    struct FCase
    {
        const char* Name;
        // No value leaves the file off the disc, which differs from a file that is there but
        // malformed.
        std::optional<FBytes> Images;
        std::optional<FBytes> Sprite;
        std::string Expected; // empty: the reader's own fault
    };
    // The first set lacks one texel of sixteen, and the second has two bytes where its count alone
    // takes four. Both must end in the same message.
    const FCase cases[] = {
        {"images cut short", CommonImageSet(0, 465, 16, 0x0ABC, 15), sprite,
         "the common effects' images run past their file"},
        {"images shorter than a count", FBytes{1, 0}, sprite,
         "the common effects' images run past their file"},
        {"no images", std::nullopt, sprite, ""},
        {"no sprite file", CommonImageSet(0, 465, 16, 0x0ABC, 16), std::nullopt, ""},
        {"a broken sprite file", CommonImageSet(0, 465, 16, 0x0ABC, 16), FBytes(8, 0), ""},
    };
    for (const FCase& c : cases)
    {
        Support::FBattleSpriteDisc disc;
        if (c.Images)
            disc.CommonFiles[1] = *c.Images;
        if (c.Sprite)
            disc.CommonFiles[2] = *c.Sprite;
        const FSpriteDisc made = MakeSpriteDisc(disc);
        ASSERT_TRUE(made.Files) << c.Name;
        std::string expected = c.Expected;
        // The fault expected is that of the file which is absent or broken: the sprite file when
        // images are given, otherwise the images file.
        if (expected.empty())
            expected = c.Images ? made.Files->ReadCommonEffectsSpriteFile().ErrorText()
                                : made.Files->ReadCommonEffectImagesFile().ErrorText();
        ASSERT_FALSE(expected.empty()) << c.Name;
        FCellRecorder recorder;
        EXPECT_EQ(ForEachBattleCommonEffectCell(*made.Files, recorder.Visit()).ErrorText(), expected)
            << c.Name;
        EXPECT_TRUE(recorder.Seen.empty()) << c.Name;
    }
}

// A stream of one block: a 16 x 1 picture at (0, 500).
FBytes PaletteRowStream()
{
    // The row lies at y 500, where compact effects and nested sprites look for their palette, so a
    // sample at (0, 500) shows whether the textures were uploaded.
    Support::FVramStreamBlock block;
    block.YBase = 500;
    block.Rows = {1};
    return Support::WriteVramStream({block});
}

TEST(BattleSpriteCellsTest, AnEffectsCellsAndItsNestedSprites)
{
    // Plain effects go up with their palettes at (0, 448, 768, 256); compact ones and nested sprites lie at
    // (0, 500, 896, 256) on the colours that the textures brought. Sound sections count among the
    // sections but are not visited.
    const FBytes stream = PaletteRowStream();
    // Asking the writer for its first texel keeps the expected value in step with what the stream
    // really contains.
    const std::uint16_t streamTexel = Support::VramStreamTexel(0, 0);
    // The sound bank is section 0 and the nested sprite section 1, so the name section-1-cells-0
    // proves that the sound section was counted though not visited.
    const std::vector<FBytes> extra = {Support::SoundBankSection(),
                                       Support::NestedSpriteSection(PlainSprite({0x7777}, {0x0066}))};
    struct FExpected
    {
        std::string Name;
        std::vector<std::int32_t> Place; // clut x, clut y, page x, page y
        std::vector<std::uint16_t> Texels;
    };
    struct FCase
    {
        const char* Name;
        FBytes Sprite;
        FBytes Textures;
        std::vector<FExpected> Cells;
    };
    // Texels are listed for the points (0, 448), (0, 500), (768, 256) and (896, 256). The compact
    // sprite's 0x0011 and the nested sprite's 0x0066 appear nowhere, because their palettes are
    // not uploaded. The nested cell 0x7777 is seen only in the nested visit, not in the main
    // sprite's.
    const FCase cases[] = {
        {"a plain effect without textures",
         BattleSprite(PlainSprite({0x4321}, {0x0011})),
         NoTextures,
         {{"cells-0", {0, 448, 768, 256}, {0x0011, 0, 0x4321, 0}}}},
        {"a compact effect without textures",
         BattleSprite(CompactSprite({0x0011})),
         NoTextures,
         {{"cells-0", {0, 500, 896, 256}, {0, 0, 0, 0}}}},
        {"a compact effect with textures and a nested sprite",
         BattleSprite(CompactSprite({0x0011}), extra),
         stream,
         {{"cells-0", {0, 500, 896, 256}, {0, streamTexel, 0, 0}},
          {"section-1-cells-0", {0, 500, 896, 256}, {0, streamTexel, 0, 0x7777}}}},
        {"a plain effect with textures",
         BattleSprite(PlainSprite({0x4321}, {0x0011})),
         stream,
         {{"cells-0", {0, 448, 768, 256}, {0x0011, streamTexel, 0x4321, 0}}}},
    };
    for (const FCase& c : cases)
    {
        Support::FBattleSpriteDisc disc;
        disc.Effects = {{DummySprite, NoTextures}, {c.Sprite, c.Textures}};
        const FSpriteDisc made = MakeSpriteDisc(disc);
        ASSERT_TRUE(made.Files) << c.Name;
        FCellRecorder recorder({{0, 448}, {0, 500}, {768, 256}, {896, 256}});
        const FOptionalError fault = ForEachBattleEffectCell(*made.Files, 1, recorder.Visit());
        ASSERT_FALSE(fault) << c.Name << ": " << fault.ErrorText();
        // The counts must agree before the loop pairs seen cells with expected ones by index.
        ASSERT_EQ(recorder.Seen.size(), c.Cells.size()) << c.Name;
        for (std::size_t i = 0; i < c.Cells.size(); ++i)
        {
            const FSeenCell& seen = recorder.Seen[i];
            EXPECT_EQ(seen.Name, c.Cells[i].Name) << c.Name;
            EXPECT_EQ((std::vector<std::int32_t>{seen.ClutX, seen.ClutY, seen.PageX, seen.PageY}),
                      c.Cells[i].Place)
                << c.Name << " " << i;
            EXPECT_EQ(seen.Texels, c.Cells[i].Texels) << c.Name << " " << i;
        }

        // Effect 0 is a dummy: no fault and no cell.
        FCellRecorder dummy;
        EXPECT_FALSE(ForEachBattleEffectCell(*made.Files, 0, dummy.Visit())) << c.Name;
        EXPECT_TRUE(dummy.Seen.empty()) << c.Name;
    }
}

TEST(BattleSpriteCellsTest, EffectFaultsComeBeforeAnyCell)
{
    Support::FVramStreamBlock narrow;
    narrow.Width = 0;
    narrow.Rows = {1};
    const FBytes badStream = Support::WriteVramStream({narrow});
    // Pins the loader's own message first, so that effect 0 below is known to fail for this reason
    // and no other.
    ASSERT_EQ(LoadVramStream(badStream).ErrorText(), "VRAM stream block is 0 units wide");

    Support::FBattleSpriteDisc disc;
    // Effect 0 has a good sprite with a bad stream, effect 1 a broken sprite, and effect 2 no
    // textures file. The first shows that textures are checked before any cell is handed out.
    disc.Effects = {{BattleSprite(PlainSprite({0x4321}, {0x0011})), badStream},
                    {FBytes(24, 0), NoTextures},
                    {BattleSprite(PlainSprite({0x4321}, {0x0011})), std::nullopt}};
    const FSpriteDisc made = MakeSpriteDisc(disc);
    ASSERT_TRUE(made.Files);
    struct FCase
    {
        std::int32_t Effect;
        std::string Expected;
    };
    // With three effects on the disc the valid numbers are 0 to 2, so 3 and -1 are the nearest
    // ones outside on either side.
    const FCase cases[] = {
        {0, "VRAM stream block is 0 units wide"},
        {1, std::string(made.Files->ReadBattleEffectFile(1).ErrorText())},
        {2, std::string(made.Files->ReadBattleEffectFileBytes(2).ErrorText())},
        {3, "the disc has no battle effect 3"},
        {-1, "the disc has no battle effect -1"},
    };
    for (const FCase& c : cases)
    {
        ASSERT_FALSE(c.Expected.empty()) << c.Effect;
        FCellRecorder recorder;
        EXPECT_EQ(ForEachBattleEffectCell(*made.Files, c.Effect, recorder.Visit()).ErrorText(), c.Expected)
            << c.Effect;
        EXPECT_TRUE(recorder.Seen.empty()) << c.Effect;
    }
}

// A scene's image set of one image of width x 1 texels of one colour.
FBytes SceneImageSet(std::uint16_t width, std::uint16_t colour)
{
    // The block after the 8 bytes of count and offset holds just width, height and texels. Unlike
    // the common effects' form it carries no position, so where the image lands depends on the
    // scene entry.
    FBytes bytes;
    AppendU32Le(bytes, 1);
    AppendU32Le(bytes, 8);
    AppendU16Le(bytes, width);
    AppendU16Le(bytes, 1);
    for (std::uint16_t i = 0; i < width; ++i)
        AppendU16Le(bytes, colour);
    return bytes;
}

FBattleSceneGraphics ParsedScene(const Support::FSceneGraphicsSpec& spec)
{
    TResult<FBattleSceneGraphics> graphics = ParseBattleSceneGraphics(Support::BuildSceneGraphics(spec));
    EXPECT_TRUE(graphics) << graphics.ErrorText();
    return graphics ? *graphics : FBattleSceneGraphics{};
}

// The palette byte picks the one palette set that is visited: with 2, a file of three sets yields
// only cells-2. The image is four units wide and of one colour, so its first unit is enough to
// recognise it.
Support::FSceneGraphicsEntrySpec SpriteEntry(FBytes sprite, std::uint16_t colour, std::uint8_t palette)
{
    Support::FSceneGraphicsEntrySpec entry;
    entry.Data = std::move(sprite);
    entry.Images = SceneImageSet(4, colour);
    entry.PaletteByte = palette;
    return entry;
}

Support::FSceneGraphicsEntrySpec ModelEntry()
{
    Support::FSceneGraphicsEntrySpec entry;
    entry.ModelFlag = 1;
    return entry;
}

TEST(BattleSpriteCellsTest, TheScenesSpritesShareOneImage)
{
    // Entry 0 at column 320, entries 1 and 2 models (not visited), entry 3 at column 384 with palette set 2.
    const FBytes compact = BattleSprite(CompactSprite({0x0011}));
    const FBytes threeSets = BattleSprite(CompactSprite({0x0021, 0x0022, 0x0023}));
    Support::FSceneGraphicsSpec spec;
    spec.Entries = {SpriteEntry(compact, 0x0E00, 0), ModelEntry(), ModelEntry(),
                    SpriteEntry(threeSets, 0x0D00, 2)};
    const FBattleSceneGraphics graphics = ParsedScene(spec);
    // Palette and image points of entry 0 come first, then those of entry 3.
    FCellRecorder recorder({{0, 451}, {320, 256}, {0, 454}, {384, 256}});
    const FOptionalError fault = ForEachBattleSceneSpriteCell(graphics, recorder.Visit());
    ASSERT_FALSE(fault) << fault.ErrorText();
    // The name carries the entry's index in two digits, with models counted, so the second sprite
    // is 03 and not 01.
    ASSERT_EQ(recorder.Names(), (std::vector<std::string>{"sprite-00-cells-0", "sprite-03-cells-2"}));
    const FSeenCell& first = recorder.Seen[0];
    EXPECT_EQ((std::vector<std::int32_t>{first.ClutX, first.ClutY, first.PageX, first.PageY}),
              (std::vector<std::int32_t>{0, 451, 320, 256}));
    // The two zeros show that entry 3's palette and image are not yet up during the first visit.
    EXPECT_EQ(first.Texels, (std::vector<std::uint16_t>{0x0011, 0x0E00, 0, 0}));
    // Entry 0's palette and images are still there when entry 3 is visited.
    const FSeenCell& last = recorder.Seen[1];
    // The palette row moves with the entry index, 451 + 3 = 454, while the image column moves on
    // by a single step, 320 + 64 = 384, although two models lie between.
    EXPECT_EQ((std::vector<std::int32_t>{last.ClutX, last.ClutY, last.PageX, last.PageY}),
              (std::vector<std::int32_t>{0, 454, 384, 256}));
    EXPECT_EQ(last.Texels, (std::vector<std::uint16_t>{0x0011, 0x0E00, 0x0023, 0x0D00}));
}

// Unlike the character and effect visits, a scene can hand out cells before it fails, so each case
// states how many are expected.
TEST(BattleSpriteCellsTest, SceneFaults)
{
    const FBytes compact = BattleSprite(CompactSprite({0x0011}));
    const FBytes broken(24, 0);
    Support::FSceneGraphicsEntrySpec lowOffset = SpriteEntry(compact, 0x0D00, 0);
    lowOffset.DataOffset = 5;
    Support::FSceneGraphicsEntrySpec noSetYet = SpriteEntry(compact, 0x0D00, 0);
    // The entry has neither image data nor an image set offset, and as the first entry it has no
    // earlier set to fall back on.
    noSetYet.Images.clear();
    noSetYet.ImageSetOffset = 0;
    Support::FSceneGraphicsEntrySpec shortSet = SpriteEntry(compact, 0x0D00, 0);
    // Overwrites the count in the first four bytes. The set is 20 bytes long, while 200 offsets
    // alone would take 800.
    StoreU32Le(shortSet.Images.data(), 200); // 200 images, one offset
    struct FCase
    {
        const char* Name;
        std::vector<Support::FSceneGraphicsEntrySpec> Entries;
        std::string Expected;
        std::size_t CellsBefore;
    };
    // A set past the file's end stops the visit before any cell, even though entry 0 is sound. A
    // broken sprite or a low offset is met only on reaching that entry, after entry 0's cell has
    // been seen.
    const FCase cases[] = {
        {"a sprite offset below 8",
         {SpriteEntry(compact, 0x0E00, 0), ModelEntry(), lowOffset},
         "sprite entry 2 cannot be placed as the setup places it",
         1},
        {"no image set uploaded before",
         {noSetYet},
         "sprite entry 0 cannot be placed as the setup places it",
         0},
        {"an image set past the file",
         {SpriteEntry(compact, 0x0E00, 0), shortSet},
         "the scene's image sets run past its file",
         0},
        {"a broken sprite",
         {SpriteEntry(compact, 0x0E00, 0), SpriteEntry(broken, 0x0D00, 0)},
         std::string(ReadBattleSpriteFile(broken).ErrorText()),
         1},
    };
    for (const FCase& c : cases)
    {
        ASSERT_FALSE(c.Expected.empty()) << c.Name;
        Support::FSceneGraphicsSpec spec;
        spec.Entries = c.Entries;
        const FBattleSceneGraphics graphics = ParsedScene(spec);
        FCellRecorder recorder;
        EXPECT_EQ(ForEachBattleSceneSpriteCell(graphics, recorder.Visit()).ErrorText(), c.Expected) << c.Name;
        EXPECT_EQ(recorder.Seen.size(), c.CellsBefore) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
