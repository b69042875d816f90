// Frame building: plain frames into parts and cell uploads (texel positions, texpage and CLUT words,
// semi-transparency, mirrored-cell trimming, the running placement of kind-14 sprites), compact frames
// and their pages, the upload order into video memory, image tables, and the services over every frame
// of a file.

#include "core/graphics/SpriteEngine.h"
#include "core/graphics/SpriteQuads.h"
#include "core/graphics/TextureWindow.h"
#include "tests/graphics/SpriteTestSupport.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

#include <memory>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using SpriteTest::FourFrames;
using SpriteTest::FSpriteWorld;

// The uploads a sink receives, as rectangles with their first unit and edge switch.
struct FSeenUpload
{
    FVramRect Rect;
    std::uint16_t FirstUnit = 0;
    bool Edges = false;
    std::size_t Units = 0;
};

// Empties the engine's queue and returns the uploads in the order they would reach video memory.
// Some tests call it only to throw away what is queued, so that later counts start from nothing.
std::vector<FSeenUpload> Drain(FSpriteEngine& engine)
{
    std::vector<FSeenUpload> seen;
    engine.DrainCellQueue(
        [&](const FVramImage& image)
        {
            // Copies what the tests compare, so nothing refers to the image after the callback. An
            // empty image has no first unit to read and gives 0.
            seen.push_back({ImageRect(image), image.Units.empty() ? std::uint16_t{0} : image.Units[0],
                            image.MarkEdges, image.Units.size()});
        });
    return seen;
}

// One frame of one 8-bit cell, 24 texels wide and 2 rows high, at x 3 of the cell area.
Support::FSpriteFileSpec EightBitCellFrame()
{
    Support::FSpriteFileSpec spec;
    spec.PartLimit = 4;
    // An 8-bit texel is half a unit, so a row of 24 takes 12 units and two rows take 24. Each unit
    // 0x0202 holds two texels of index 2.
    spec.Cells = {Support::FSpriteCellSpec{24, 2, true, std::vector<std::uint16_t>(24, 0x0202)}};
    Support::FSpriteFrameSpec frame;
    frame.TopHeight = 40;
    frame.MiddleHeight = 20;
    // The area is measured in 16-bit units, not texels: 16 units and 4 rows, larger than the cell,
    // so that the clear and the cell differ as rectangles.
    frame.AreaWidth = 16;
    frame.AreaHeight = 4;
    frame.Parts = {0};
    // A position packs x into the low five bits and y above them: 3 | (1 << 5) is x 3, y 1.
    frame.Positions = {3 | (1 << 5)};
    frame.Placements = {Support::FSpritePlacementSpec{{}, 0x25, -4, 7}};
    spec.Frames = {frame};
    spec.PaletteSets = {std::vector<std::uint16_t>(16, 0x001F)};
    return spec;
}

TEST(SpriteFrameBuildTest, APlainFramesPartAndUploads)
{
    FSpriteWorld world(EightBitCellFrame());
    FSprite& s = world.Owner;
    // Half size, as 4096 stands for 1: the frame's heights 40 and 20 come out as 20 and 10.
    s.Scale = 2048;
    // SetFrame only queues the sprite; its parts appear with BuildPendingFrames, which in turn
    // queues the uploads that Drain collects.
    world.Engine.SetFrame(s, 1);
    world.Engine.BuildPendingFrames();
    ASSERT_EQ(s.BuiltParts(), 1);
    EXPECT_EQ(world.Engine.FaultCode, 0);
    const FSpritePart& part = s.Parts[0];
    // Cell area (640, 256): U = 2 x ((640 & 63) + 3), V = (256 + 1) & 255.
    EXPECT_EQ(part.U, 6);
    EXPECT_EQ(part.V, 1);
    EXPECT_EQ(part.Width, 24);
    EXPECT_EQ(part.Height, 2);
    EXPECT_EQ(part.X, -4);
    EXPECT_EQ(part.Y, 7);
    EXPECT_EQ(part.PartFlags, 4u | 8u); // group 4, 8-bit
    // Placement 0x25: palette 5, semi-transparency mode 2 - 1.
    EXPECT_EQ(part.Texpage, 10 | 0x10 | (1 << 5) | (1 << 7));
    // The CLUT word counts x in steps of 16 units, the width of one palette, and holds the row
    // from bit 6 up. The set lies at x 0 of row 480, so palette 5 adds just 5.
    EXPECT_EQ(part.Clut, 5 | (480 << 6));
    // Bit 25 is the semi-transparency switch of a drawing command; it is added to the sprite's own
    // colour.
    EXPECT_EQ(part.Colour, s.Colour() | (1u << 25));
    EXPECT_EQ(s.HeightTop, 20);
    EXPECT_EQ(s.HeightMid, 10);
    EXPECT_FALSE(s.BuildFlags & SpriteBuildFlags::Queued);

    // Clear first, then the cell, then the palette set (queued first).
    const std::vector<FSeenUpload> seen = Drain(world.Engine);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Rect, (FVramRect{640, 256, 16, 4}));
    EXPECT_EQ(seen[0].FirstUnit, 0);
    EXPECT_FALSE(seen[0].Edges);
    // The cell's place inside the area, 3 and 1, is added to the area's corner, and its 24 texels
    // become 12 units.
    EXPECT_EQ(seen[1].Rect, (FVramRect{643, 257, 12, 2}));
    EXPECT_EQ(seen[1].FirstUnit, 0x0202);
    EXPECT_TRUE(seen[1].Edges);
    EXPECT_EQ(seen[2].Rect, (FVramRect{0, 480, 16, 1}));
    EXPECT_EQ(seen[2].FirstUnit, 0x001F);
    EXPECT_TRUE(world.Engine.CellQueue.empty());
}

TEST(SpriteFrameBuildTest, TwoFrameChangesInATickBuildTheSecond)
{
    Support::FSpriteFileSpec spec = FourFrames();
    // Frame numbers start at 1, so Frames[2] is frame 3. Its x of 33 tells which of the two frames
    // was built.
    spec.Frames[2].Placements = {Support::FSpritePlacementSpec{{}, 0, 33, 0}};
    FSpriteWorld world(spec);
    // Leaves the queue empty, so that the count at the end covers this tick alone.
    Drain(world.Engine);
    world.Engine.SetFrame(world.Owner, 2);
    world.Engine.SetFrame(world.Owner, 3);
    world.Engine.BuildPendingFrames();
    EXPECT_EQ(world.Owner.Parts[0].X, 33);
    EXPECT_EQ(world.Owner.HeightTop, 90);
    // One frame's cell and clear, and the palette set of the first build.
    EXPECT_EQ(Drain(world.Engine).size(), 3u);
}

TEST(SpriteFrameBuildTest, ClearsLandBeforeCellsAndPalettesAfterThem)
{
    // The palette row lies across the cell: what stays there is the palette.
    Support::FSpriteFileSpec spec = EightBitCellFrame();
    FSpriteWorld world(spec);
    // Placed anew with the palette at (645, 257) and the cell area at (640, 256). The cell covers
    // x 643 to 654 of rows 257 and 258, so the palette's 16 units cross its first row and run past
    // its right end.
    world.Engine.InitSprite(world.Owner, world.File.get(), 645, 257, 640, 256, 0);
    FVram vram;
    // Marks the area's first row and four units beyond it, so that a clear that is too wide or is
    // left out can be seen.
    for (std::int32_t x = 640; x < 660; ++x)
        vram.Texels[256 * 1024 + static_cast<std::size_t>(x)] = 0x7777;
    world.Engine.SetFrame(world.Owner, 1);
    world.Engine.BuildPendingFrames();
    world.Engine.UploadPendingCells(vram);
    const auto at = [&](std::int32_t x, std::int32_t y)
    { return vram.Texels[static_cast<std::size_t>(y) * 1024 + static_cast<std::size_t>(x)]; };
    EXPECT_EQ(at(640, 256), 0);      // cleared
    EXPECT_EQ(at(655, 256), 0);      // cleared, right edge of the 16-unit area
    EXPECT_EQ(at(656, 256), 0x7777); // outside the area
    EXPECT_EQ(at(643, 257), 0x0202); // cell, not cleared after it
    EXPECT_EQ(at(645, 257), 0x001F); // palette over the cell
    EXPECT_EQ(at(660, 257), 0x001F);
    // The palette is one row high, so the cell's second row stays whole.
    EXPECT_EQ(at(644, 258), 0x0202);
    // The cell's first unit carries its left and top edge. The index is the row x 1024 plus x, as
    // for the texels.
    EXPECT_EQ(vram.EdgeFlags[257 * 1024 + 643], VramEdgeLeft | VramEdgeTop);
}

TEST(SpriteFrameBuildTest, UploadsBelowRow512GoToThePortsOwnRows)
{
    FSpriteWorld world(EightBitCellFrame());
    // Both places lie below the 512 rows that texture pages reach: the palette in row 600, the
    // cell area from row 700. With its position added, the cell starts at (67, 701).
    world.Engine.InitSprite(world.Owner, world.File.get(), 0, 600, 64, 700, 0);
    FVram vram;
    world.Engine.SetFrame(world.Owner, 1);
    world.Engine.BuildPendingFrames();
    // Read just before the upload, so the three writes counted below are the clear, the cell and
    // the palette.
    const std::uint32_t writes = vram.WriteCount;
    world.Engine.UploadPendingCells(vram);
    EXPECT_EQ(vram.Texels[701 * 1024 + 67], 0x0202);
    EXPECT_EQ(vram.Texels[600 * 1024 + 0], 0x001F);
    EXPECT_TRUE(vram.SourceMap.Pieces.empty()); // the port's rows keep no sources
    EXPECT_EQ(vram.WriteCount, writes + 3);
}

TEST(SpriteFrameBuildTest, KindFourteenSpritesPlaceTheirCellAreasInBands)
{
    Support::FSpriteFileSpec spec = FourFrames();
    // Two areas of 40 units do not fit side by side in a band, which makes every build move on to
    // the next one.
    for (Support::FSpriteFrameSpec& frame : spec.Frames)
        frame.AreaWidth = 40;
    FSpriteWorld world(spec);
    world.Owner.SetKind(14);
    // The bands are 64 rows apart, and after the third the placement returns to the first. The
    // engine picks these places itself; the sprite's own cell area plays no part.
    const FVramRect expected[] = {{768, 320, 40, 1}, {768, 384, 40, 1}, {768, 448, 40, 1}, {768, 320, 40, 1}};
    for (std::uint32_t k = 0; k < 4; ++k)
    {
        Drain(world.Engine);
        // A different frame each time, so that every round really builds.
        world.Engine.SetFrame(world.Owner, 1 + k % 4);
        world.Engine.BuildPendingFrames();
        const std::vector<FSeenUpload> seen = Drain(world.Engine);
        // At least two: the clear and the cell. The sprite's first build also queues its palette
        // set.
        ASSERT_GE(seen.size(), 2u) << k;
        EXPECT_EQ(seen[0].Rect, expected[k]) << k;
        // V is the row within a texture page: 320, 384 and 448 give 64, 128 and 192. The page is
        // 768 / 64 = 12, in the lower half.
        EXPECT_EQ(world.Owner.Parts[0].V, expected[k].Y & 255) << k;
        EXPECT_EQ(world.Owner.Parts[0].Texpage & 0x1F, 12 | 0x10) << k;
    }
    // After the fourth build the column stands behind the 40 units just placed, and the row is
    // back at the first band.
    EXPECT_EQ(world.Engine.PlacementColumn, 40);
    EXPECT_EQ(world.Engine.PlacementRow, 0);
}

TEST(SpriteFrameBuildTest, FaultsOfTheBuilders)
{
    // Too many parts: fault 5 with the frame number, the part count kept.
    FSpriteWorld world(FourFrames());
    // A mark, not a real count: a build that went ahead would replace the 7 with 1.
    world.Owner.SetBuiltParts(7);
    // Frame 3 has one part, so a capacity of 0 is enough to refuse it.
    world.Engine.SetPartCapacity(world.Owner, 0);
    world.Engine.SetFrame(world.Owner, 3);
    world.Engine.BuildPendingFrames();
    EXPECT_EQ(world.Engine.FaultCode, SpriteFault::TooManyParts);
    EXPECT_EQ(world.Engine.FaultValue, 3u);
    EXPECT_EQ(world.Owner.BuiltParts(), 7);

    // A frame number past the count builds nothing.
    FSpriteWorld past(FourFrames());
    Drain(past.Engine);
    past.Owner.SetBuiltParts(5);
    // Called directly, without the queue. Frame 9 of four must be turned away before anything is
    // queued, the clear of its area included.
    past.Engine.BuildFrame(past.Owner, 9);
    EXPECT_EQ(past.Owner.BuiltParts(), 5);
    EXPECT_TRUE(past.Engine.CellQueue.empty());
}

TEST(SpriteFrameBuildTest, QueuedSpritesThatWereDestroyedAreSkipped)
{
    FSpriteWorld world(FourFrames());
    // On the heap so that it can be destroyed while the engine still has it queued.
    auto other = std::make_unique<FSprite>();
    world.Engine.InitSprite(*other, world.File.get(), 0, 0, 0, 0, 0);
    // Queued ahead of the surviving sprite. The build therefore meets the destroyed one first and
    // has to go on past it without reading its memory.
    world.Engine.SetFrame(*other, 2);
    world.Engine.SetFrame(world.Owner, 2);
    other.reset();
    world.Engine.BuildPendingFrames();
    EXPECT_EQ(world.Owner.BuiltParts(), 1);
    EXPECT_TRUE(world.Engine.RebuildQueue().empty());
}

// The move equals the number of empty texels at the right end of the cell's row. It applies only
// if the row's first texel is filled and its last unit is not wholly empty.
TEST(SpriteFrameBuildTest, MirroredCellsAreMovedByTheirEmptyRightColumns)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::uint16_t> Units; // one row of a 4-bit cell 8 texels wide, 2 units
        std::int16_t Moved;
    };
    // The lowest four bits are the leftmost texel. 0x0011 reads 1, 1, 0, 0, which leaves two empty
    // columns; 0x0001 reads 1, 0, 0, 0, which leaves three.
    const FCase cases[] = {
        {"two empty columns", {0x0001, 0x0011}, 2},
        {"none empty", {0x0001, 0x1111}, 0},
        {"a whole empty unit counts as none", {0x0001, 0x0000}, 0},
        {"no first texel", {0x0010, 0x0011}, 0},
        {"three empty", {0x0001, 0x0001}, 3},
    };
    for (const FCase& c : cases)
    {
        Support::FSpriteFileSpec spec = FourFrames();
        spec.Cells = {Support::FSpriteCellSpec{8, 1, false, c.Units}};
        // Flag 0x40 mirrors the part, and x is 10, so two empty columns should move it to 8.
        spec.Frames[0].Placements = {Support::FSpritePlacementSpec{{}, 0x40, 10, 0}};
        for (const bool trim : {false, true})
        {
            // A new world for each setting, so the switch is in place before the sprite's first
            // build.
            FSpriteWorld world(spec);
            world.Engine.TrimMirroredCells = trim;
            world.Engine.SetFrame(world.Owner, 1);
            world.Engine.BuildPendingFrames();
            EXPECT_EQ(world.Owner.Parts[0].X, trim ? 10 - c.Moved : 10) << c.Name;
            // The mirror flag is set with and without trimming; the trim changes x and nothing
            // else about the mirroring.
            EXPECT_TRUE(world.Owner.Parts[0].PartFlags & (1u << 4)) << c.Name;
        }
    }
}

// A compact file: part records naming a page of their own, a texture slot, or a step from the cell x.
Support::FSpriteFileSpec CompactFrames()
{
    Support::FSpriteFileSpec spec;
    spec.Compact = true;
    spec.PartLimit = 4;
    // Bits 1 and 2 of a part's first byte hold a number: 0x04 gives 2. With bit 4 set it counts
    // pages from 12 and the second byte belongs to the palette's place; without it the number is a
    // selector. Bit 0 means 8-bit texels and bit 3 the lower half.
    spec.CompactParts = {
        Support::FSpriteCompactPartSpec{0x10 | 0x04 | 0x08 | 1, 0x0B, 5, 6, 7, 8}, // own page 14, lower half
        Support::FSpriteCompactPartSpec{0x04, 0, 1, 2, 3, 4},                      // selector 2
    };
    Support::FSpriteFrameSpec own;
    // In a compact file Parts are indices into CompactParts; the cells of a plain file are not
    // used.
    own.Parts = {0};
    own.Placements = {Support::FSpritePlacementSpec{{}, 0x10, 1, 2}};
    Support::FSpriteFrameSpec selected;
    selected.Parts = {1};
    selected.Placements = {Support::FSpritePlacementSpec{{}, 0x03, 0, 0}};
    spec.Frames = {own, selected};
    spec.PaletteSets = {std::vector<std::uint16_t>(16, 1)};
    return spec;
}

TEST(SpriteFrameBuildTest, CompactFramesTakeTheirPages)
{
    FSpriteWorld world(CompactFrames());
    FSprite& s = world.Owner;
    // 8 units and 3 rows off a page's corner, so that the remainders must show up in U and V.
    s.OwnBinding.CellAreaX = 640 + 8;
    s.OwnBinding.CellAreaY = 256 + 3;
    world.Engine.SetFrame(s, 1);
    world.Engine.BuildPendingFrames();
    ASSERT_EQ(s.BuiltParts(), 1);
    const FSpritePart& own = s.Parts[0];
    // Page 12 + 2, row half from bit 3, mode 0 from the placement (1 - 1), 8-bit.
    EXPECT_EQ(own.Texpage, 14 | 0x10 | (1 << 7));
    // CLUT row 460 + 5, x from bits 5-8 of 0x0B1D: 8.
    EXPECT_EQ(own.Clut, (460 + 5) * 64 + 8);
    // 648 >> 1 is 324, whose low five bits are 4; with the part's own 5, U is 9.
    EXPECT_EQ(own.U, ((648 >> 1) & 31) + 5);
    EXPECT_EQ(own.V, 3 + 6);
    EXPECT_EQ(own.Width, 7);
    EXPECT_EQ(own.Height, 8);
    EXPECT_EQ(own.Colour, s.Colour() | (1u << 25));
    // Only the palette: compact cells are in video memory already.
    EXPECT_EQ(Drain(world.Engine).size(), 1u);

    // Builds into the same Parts[0] that `own` refers to, so the checks on the first frame have to
    // stand before this.
    world.Engine.SetFrame(s, 2);
    world.Engine.BuildPendingFrames();
    const FSpritePart& selected = s.Parts[0];
    // With no texture slots, the selector steps 64 units at a time from the cell area's x: (128 +
    // 648) >> 6 is page 12.
    EXPECT_EQ(selected.Texpage, ((64 * 2 + 648) >> 6) | 0x10);
    EXPECT_EQ(selected.Clut, 3 | (480 << 6));
    // 648 >> 2 is 162, whose low four bits are 2; with the part's own 1, U is 3.
    EXPECT_EQ(selected.U, ((648 >> 2) & 15) + 1);
    EXPECT_EQ(selected.V, 3 + 2);
}

// Once a sprite has texture slots, a part's selector picks one of them instead of stepping from
// the cell area.
TEST(SpriteFrameBuildTest, CompactFramesThroughTextureSlots)
{
    FSpriteWorld world(CompactFrames());
    FSprite& s = world.Owner;
    s.TextureSlots[1] = {832, 256 + 16};
    // Selector 2 needs a third slot. A count of 3 just holds it; a count of 2 must fault.
    for (const std::int32_t slots : {3, 2})
    {
        s.TextureSlotCount = slots;
        // Wipes the code of the round before, so each round reports only its own builds.
        world.Engine.ClearFault();
        world.Engine.SetFrame(s, 1);
        world.Engine.BuildPendingFrames();
        world.Engine.SetFrame(s, 2);
        world.Engine.BuildPendingFrames();
        if (slots == 2)
        {
            EXPECT_EQ(world.Engine.FaultCode, SpriteFault::TextureSlot);
            EXPECT_EQ(world.Engine.FaultValue, 2u);
            continue;
        }
        EXPECT_EQ(world.Engine.FaultCode, 0);
    }
    // The loop ended with two slots, so the count goes back to 3. The slot alone now gives the
    // place: 896 / 64 is page 14, with no remainder in x or y, so U and V are the part's own 1 and
    // 2.
    s.TextureSlots[2] = {896, 256};
    s.TextureSlotCount = 3;
    world.Engine.SetFrame(s, 2);
    world.Engine.BuildPendingFrames();
    EXPECT_EQ(s.Parts[0].Texpage, (896 >> 6) | 0x10);
    EXPECT_EQ(s.Parts[0].U, ((896 >> 2) & 15) + 1);
    EXPECT_EQ(s.Parts[0].V, 0 + 2);
}

// A program file whose bytes from `at` are an image table.
struct FImageTable
{
    // The sprite points at File, so File is declared first: members are destroyed in reverse order
    // and the sprite goes before the file. A copied FImageTable would still point into the
    // original, so the tests construct it in place.
    FSpriteFile File;
    FSpriteEngine Engine;
    FSprite Sprite;

    explicit FImageTable(const FBytes& table)
    {
        File.Bytes = table;
        Sprite.ProgramFile = &File;
        // Makes the sprite take its places from OwnBinding, which the next two lines fill.
        Sprite.UseOwnBinding();
        // Round numbers that show in a rectangle whenever an image is placed relative to the cell
        // area.
        Sprite.OwnBinding.CellAreaX = 100;
        Sprite.OwnBinding.CellAreaY = 200;
    }
};

// Writes one image: a 16-byte head of tag, four place words, width and height, then the units. The
// width thus stands at +12 and the height at +14. A width or height of 0 writes the head alone.
FBytes ImageBlock(std::uint32_t tag, std::array<std::uint16_t, 4> place, std::int16_t width,
                  std::int16_t height, std::uint16_t unit)
{
    FBytes out;
    AppendU32Le(out, tag);
    for (std::uint16_t word : place)
        AppendU16Le(out, word);
    AppendU16Le(out, static_cast<std::uint16_t>(width));
    AppendU16Le(out, static_cast<std::uint16_t>(height));
    for (std::int32_t k = 0; k < width * height; ++k)
        AppendU16Le(out, unit);
    return out;
}

FBytes Concat(std::initializer_list<FBytes> pieces)
{
    FBytes out;
    for (const FBytes& piece : pieces)
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

TEST(SpriteFrameBuildTest, ImageTablesQueueOrderedUploads)
{
    FBytes head;
    // A table starts with a count and one 32-bit word for each entry; the images follow directly.
    // These entry words are arbitrary and leave no trace in the uploads.
    AppendU32Le(head, 2);
    AppendU32Le(head, 0xAAAA);
    AppendU32Le(head, 0xBBBB);
    FImageTable t(
        Concat({head, ImageBlock(0x1100, {0, 0, 4, 5}, 2, 1, 0x1111),
                ImageBlock(0x1101, {300, 400, 1, 2}, 1, 2, 0x2222), ImageBlock(0x1102, {}, 1, 1, 9)}));
    // Tag 0x1100 adds its last two place words to the sprite's cell area: (100 + 4, 200 + 5). Tag
    // 0x1101 carries a base of its own: (300 + 1, 400 + 2).
    t.Engine.LoadImageTable(t.Sprite, 0);
    EXPECT_EQ(t.Engine.FaultCode, 0); // the third tag ends the table
    // A cell queued after them still comes later: ordered uploads go first.
    FCellUpload later;
    later.Width = 1;
    later.Height = 1;
    // Pushed by hand after the table's uploads; its default place (0, 0) tells it apart from them
    // in the result.
    t.Engine.CellQueue.push_back(later);
    const std::vector<FSeenUpload> seen = Drain(t.Engine);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Rect, (FVramRect{104, 205, 2, 1}));
    EXPECT_EQ(seen[0].FirstUnit, 0x1111);
    EXPECT_FALSE(seen[0].Edges);
    EXPECT_EQ(seen[1].Rect, (FVramRect{301, 402, 1, 2}));
    EXPECT_EQ(seen[1].FirstUnit, 0x2222);
    EXPECT_EQ(seen[2].Rect, (FVramRect{0, 0, 1, 1}));
}

TEST(SpriteFrameBuildTest, CommandFCLoadsTheTableItPointsAt)
{
    FBytes head;
    AppendU32Le(head, 1);
    AppendU32Le(head, 0);
    FImageTable t(Concat({FBytes(8, 0), head, ImageBlock(0x1101, {7, 8, 0, 0}, 1, 1, 0x4444)}));
    // The table lies 6 bytes after the operands, which stand at 2.
    t.Engine.RunCommandOn(t.Sprite, 0xFC, FSpriteOperands{6, 0, 0, 1, 2});
    EXPECT_EQ(t.Engine.FaultCode, 0);
    const std::vector<FSeenUpload> seen = Drain(t.Engine);
    ASSERT_EQ(seen.size(), 1u);
    // Tag 0x1101 again, so the place is (7 + 0, 8 + 0) and the sprite's cell area at (100, 200) is
    // left out.
    EXPECT_EQ(seen[0].Rect, (FVramRect{7, 8, 1, 1}));
    EXPECT_EQ(seen[0].FirstUnit, 0x4444);
}

TEST(SpriteFrameBuildTest, ImageTablesThatLeaveTheFileFault)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Count;
        std::int16_t Width, Height;
        std::uint8_t Fault;
        std::size_t Queued;
    };
    // An image may end exactly with the file, but one whose units reach further, or whose size is
    // negative, faults and queues nothing. A count of zero or less is no fault: it queues nothing,
    // even though an image follows.
    const FCase cases[] = {
        {"a negative width", 1, -1, 1, SpriteFault::ReadOutside, 0},
        {"a negative height", 1, 1, -2, SpriteFault::ReadOutside, 0},
        {"an image larger than the file", 1, 0x7FFF, 0x7FFF, SpriteFault::ReadOutside, 0},
        // 4 + 4 x 2^30 wraps to 4 in 32 bits, which would read the first image; in 64 bits it lies far past.
        {"a count whose table wraps", 0x40000000, 1, 1, 0, 0},
        {"no count", 0, 1, 1, 0, 0},
        {"a negative count", -1, 1, 1, 0, 0},
        {"an image that ends with the file", 1, 3, 1, 0, 1},
    };
    for (const FCase& c : cases)
    {
        FBytes head;
        AppendU32Le(head, static_cast<std::uint32_t>(c.Count));
        // Only a count of 1 gets its entry word; writing 2^30 of them for the wrapping case would
        // take 4 GiB.
        if (c.Count == 1)
            AppendU32Le(head, 0);
        // Units are written only for the sizes that really fit. 0x7FFF x 0x7FFF would otherwise
        // append more than a thousand million units, and a negative size has none to write.
        const FBytes block =
            ImageBlock(0x1100, {}, c.Width > 0 && c.Width < 100 ? c.Width : 0, c.Height > 0 ? 1 : 0, 5);
        FBytes bytes = Concat({head, block});
        // Puts the size under test into the finished head, over the smaller one the block was
        // built with.
        StoreU16Le(&bytes[head.size() + 12], static_cast<std::uint16_t>(c.Width));
        StoreU16Le(&bytes[head.size() + 14], static_cast<std::uint16_t>(c.Height));
        FImageTable t(bytes);
        t.Engine.LoadImageTable(t.Sprite, 0);
        EXPECT_EQ(t.Engine.FaultCode, c.Fault) << c.Name;
        if (c.Fault != 0)
        {
            // The fault names the byte where the image's head starts, 8 in these cases: the count
            // and one entry word.
            EXPECT_EQ(t.Engine.FaultValue, head.size()) << c.Name;
        }
        EXPECT_EQ(t.Engine.CellQueue.size(), c.Queued) << c.Name;
    }
}

TEST(SpriteFrameBuildTest, EveryFrameOfAFile)
{
    Support::FSpriteFileSpec spec = FourFrames();
    const TResult<FSpriteFile> file = Support::ParseWrittenSpriteFile(spec);
    ASSERT_TRUE(file.HasValue());
    std::vector<std::uint32_t> frames;
    std::vector<FVramRect> uploads;
    // Run with and without the palette, to show that the switch changes nothing about the frames
    // or their order.
    for (const bool palette : {true, false})
    {
        frames.clear();
        uploads.clear();
        ForEachSpriteFileFrame(
            *file, FSpriteFilePlace{16, 500, 128, 64}, 0,
            [&](const FVramImage& image) { uploads.push_back(ImageRect(image)); },
            [&](std::uint32_t frame, std::span<const FSpritePart> parts)
            {
                frames.push_back(frame);
                ASSERT_EQ(parts.size(), 1u);
                EXPECT_EQ(parts[0].V, 64);
            },
            palette);
        EXPECT_EQ(frames, (std::vector<std::uint32_t>{1, 2, 3, 4}));
        // Each of the four frames brings a clear and a cell, 8 uploads. The palette set comes once
        // for the whole file, not once a frame.
        ASSERT_EQ(uploads.size(), palette ? 9u : 8u);
        if (palette)
        {
            // The palette is the first upload here, while a drained engine queue gives it last.
            EXPECT_EQ(uploads[0], (FVramRect{16, 500, 16, 1}));
        }
        EXPECT_EQ(uploads.back(), (FVramRect{128, 64, 1, 1}));
    }

    // No frames: only the palette, and no call.
    Support::FSpriteFileSpec empty = FourFrames();
    empty.Frames.clear();
    // The list may no longer name frames 1 to 4, so it keeps just a 0.
    empty.Animations[0].Lists = {{0}};
    const TResult<FSpriteFile> none = Support::ParseWrittenSpriteFile(empty);
    ASSERT_TRUE(none.HasValue());
    uploads.clear();
    bool called = false;
    ForEachSpriteFileFrame(
        *none, FSpriteFilePlace{16, 500, 128, 64}, 0,
        [&](const FVramImage& image) { uploads.push_back(ImageRect(image)); },
        [&](std::uint32_t, std::span<const FSpritePart>) { called = true; }, true);
    EXPECT_FALSE(called);
    EXPECT_EQ(uploads, (std::vector<FVramRect>{{16, 500, 16, 1}}));
}

TEST(SpriteFrameBuildTest, AFrameThatFaultsIsSkipped)
{
    // Frame 2's placement prefix runs to the end of the file.
    const FSpriteFile file = SpriteTest::WithPlacementPastTheEnd(2);
    std::vector<std::uint32_t> frames;
    // No sink for uploads is given; the frames are still built and handed over.
    ForEachSpriteFileFrame(
        file, FSpriteFilePlace{}, 0, nullptr,
        [&](std::uint32_t frame, std::span<const FSpritePart>) { frames.push_back(frame); }, false);
    // The fault costs frame 2 alone: its callback is left out, and the walk goes on to 3 and 4
    // under their own numbers.
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{1, 3, 4}));
}

TEST(SpriteFrameBuildTest, TheTextureRegionOfAPart)
{
    struct FCase
    {
        std::uint8_t U, V, Width, Height;
        std::uint16_t RegionWidth, RegionHeight;
    };
    // A size of 0 still gives a region of 1 x 1. Regions stop at the page's edge: from U 250 only
    // 6 of 16 columns are left before 256, from V 252 only 4 of 8 rows.
    const FCase cases[] = {{10, 20, 16, 8, 16, 8}, {10, 20, 0, 0, 1, 1}, {250, 252, 16, 8, 6, 4}};
    for (const FCase& c : cases)
    {
        FSpritePart part;
        part.U = c.U;
        part.V = c.V;
        part.Width = c.Width;
        part.Height = c.Height;
        part.Texpage = 10 | 0x10 | (1 << 7);
        part.Clut = 5 | (480 << 6);
        const FTextureRegion region = MakeSheetPartRegion(part);
        // The key names the page and the palette, not the part's place in them, so it is the same
        // in all the cases: page 10 starts at x 640, and CLUT column 5 at x 80.
        EXPECT_EQ(region.Key, EncodeTextureKey({640, 256, ColourDepthIndex8, 0}, {80, 480}));
        EXPECT_EQ(region.U, c.U);
        EXPECT_EQ(region.V, c.V);
        EXPECT_EQ(region.Width, c.RegionWidth);
        EXPECT_EQ(region.Height, c.RegionHeight);
    }
}

TEST(SpriteFrameBuildTest, ABuiltFrameDrawnFromVideoMemory)
{
    // Two parts: a 4-bit ring and an 8-bit bar beside it, mirrored, in palette 1 of the row.
    Support::FSpriteFileSpec spec;
    spec.PartLimit = 2;
    std::vector<std::uint16_t> ring;
    for (int v = 0; v < 16; ++v)
        for (int unit = 0; unit < 4; ++unit)
        {
            std::uint16_t word = 0;
            for (int k = 0; k < 4; ++k)
            {
                const int u = 4 * unit + k;
                // Doubled coordinates put the centre between texels 7 and 8 without fractions. In
                // row 7, u 11 gives 49 + 1 = 50, inside the hole; u 12 gives 82, index 1; u 14
                // gives 170, index 2; u 15 gives 226, outside.
                const int dx = 2 * u - 15, dy = 2 * v - 15;
                const int r = dx * dx + dy * dy;
                const std::uint16_t index = r < 80 ? 0 : r < 150 ? 1 : r < 225 ? 2 : 0;
                // The leftmost texel goes into the lowest four bits.
                word = static_cast<std::uint16_t>(word | (index << (4 * k)));
            }
            ring.push_back(word);
        }
    // Two 8-bit indices a unit, rising by one from texel to texel and again every four rows. They
    // run from 1 to 11, so they stay in the first palette and never use index 0.
    std::vector<std::uint16_t> bar;
    for (int v = 0; v < 16; ++v)
        for (int unit = 0; unit < 4; ++unit)
            bar.push_back(static_cast<std::uint16_t>((1 + 2 * unit + v / 4) | ((2 + 2 * unit + v / 4) << 8)));
    spec.Cells = {Support::FSpriteCellSpec{16, 16, false, ring}, Support::FSpriteCellSpec{8, 16, true, bar}};
    Support::FSpriteFrameSpec frame;
    frame.AreaWidth = 12;
    frame.AreaHeight = 16;
    frame.Parts = {0, 1};
    // Both cells are 4 units wide, so the second one starts at unit 4, directly behind the first.
    frame.Positions = {0, 4};
    frame.Placements = {Support::FSpritePlacementSpec{{}, 0x01, -16, -8},
                        Support::FSpritePlacementSpec{{}, 0x40, 2, -8}};
    spec.Frames = {frame};
    std::vector<std::uint16_t> palettes(32, 0);
    // The ring's placement names palette 1, so its indices 1 and 2 are entries 17 and 18. The bar
    // takes the first palette.
    palettes[16 + 1] = 0x7FFF;
    palettes[16 + 2] = 0x001F;
    // Green rises from 2 to 30 while blue falls from 29 to 1. No entry is 0, which would draw as
    // transparent.
    for (int i = 1; i < 16; ++i)
        palettes[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>((2 * i) << 5 | (31 - 2 * i) << 10);
    spec.PalettesPerSet = 2;
    spec.PaletteSets = {palettes};
    FSpriteWorld world(spec);
    FVram vram;
    world.Engine.SetFrame(world.Owner, 1);
    world.Engine.BuildPendingFrames();
    // The drawing below samples `vram`, so the cells and palettes have to be in it first.
    world.Engine.UploadPendingCells(vram);
    ASSERT_EQ(world.Owner.BuiltParts(), 2);

    std::vector<FSpriteQuad> quads;
    ComputeSpritePartTransforms(world.Owner, FFixedTransform::Identity(), 0, &quads);
    ASSERT_EQ(quads.size(), 2u);
    Support::FSoftwareRasteriser raster(40, 24);
    // A dark grey instead of black, so that the hole and the corners of the ring show as
    // see-through in the picture.
    raster.Clear(static_cast<std::uint16_t>(6 | (6 << 5) | (6 << 10)));
    for (const FSpriteQuad& q : quads)
    {
        Support::FRasterState state;
        state.Textured = true;
        // Page and palette come from the words the build wrote, so a wrong word spoils the
        // picture.
        state.Page = DecodeTexpageWord(q.Texpage);
        state.Clut = DecodeClutWord(q.Clut);
        std::array<Support::FRasterVertex, 4> v{};
        // The corners run top left, top right, bottom left, bottom right, and both arrays have to
        // follow that order.
        const std::uint8_t us[4] = {static_cast<std::uint8_t>(q.U0), static_cast<std::uint8_t>(q.U1),
                                    static_cast<std::uint8_t>(q.U0), static_cast<std::uint8_t>(q.U1)};
        const std::uint8_t vs[4] = {static_cast<std::uint8_t>(q.V0), static_cast<std::uint8_t>(q.V0),
                                    static_cast<std::uint8_t>(q.V1), static_cast<std::uint8_t>(q.V1)};
        for (std::size_t i = 0; i < 4; ++i)
            v[i] = {q.Corners[i].X + 20, q.Corners[i].Y + 12, 128, 128, 128, us[i], vs[i]};
        raster.DrawQuad(vram, state, v);
    }
    const FOptionalError difference = Support::CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "sprite-frame.png",
        "sprite-frame", testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
