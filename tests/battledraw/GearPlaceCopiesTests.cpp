// The party gears' model images put aside at their keeping places (640, 576, 512 at row 256) and brought
// back, their texels and the sources of the uploads that made them moving along.

#include "core/battledraw/GearPlaceCopies.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Varnoth
{
namespace
{

// Fills a VRAM with three numbered gear images, runs CopyGearPlaces towards the keeping places and
// back, and reads the texels and the source map after each pass. GearImage makes the texels,
// Texels reads a rectangle back for comparison, and SourceAt finds which upload a texel is traced
// to. The tests also check that the caller's upload record ends up describing the last copy, that
// its earlier palette and edge marks have no effect, and that an unknown direction writes nothing.
constexpr std::array<std::uint16_t, 3> KeepX{640, 576, 512};

FBattleObjectTables Tables()
{
    // The places cover columns 320 to 511 and the keeping places columns 512 to 703, so no copy
    // overwrites another's source. The second place starts at row 256, so a copy that assumed row
    // 0 would fail.
    FBattleObjectTables tables;
    tables.GearPlacements[0] = {320, 0, 0, 0};
    tables.GearPlacements[1] = {384, 256, 0, 0};
    tables.GearPlacements[2] = {448, 0, 0, 0};
    return tables;
}

// A 64 x 256 image of texels that tell its number and each texel's place apart.
FVramImage GearImage(std::uint16_t x, std::uint16_t y, std::uint16_t number)
{
    FVramImage image;
    image.X = x;
    image.Y = y;
    image.Width = 64;
    image.Height = 256;
    // The low part runs from 1 to 0x3FFF, so number 1 gives 0x4001 to 0x7FFF. Images numbered 0 to
    // 3 therefore share no value, fit 16 bits and never hold 0, the value of untouched VRAM.
    for (std::uint32_t i = 0; i < 64 * 256; ++i)
        image.Units.push_back(static_cast<std::uint16_t>(number * 0x4000 + i % 0x3FFF + 1));
    return image;
}

std::vector<std::uint16_t> Texels(const FVram& vram, std::int16_t x, std::int16_t y)
{
    FVramImage image;
    vram.ReadRectInto({x, y, 64, 256}, image);
    return image.Units;
}

// The upload whose data lies at the texel, or null.
const FVramSourceInfo* SourceAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    // Right and bottom edges are exclusive: a piece at x 640 of width 64 holds 703 but not 704.
    // Callers compare the returned address, so equal results mean the very same source record.
    for (const FVramSourcePiece& piece : vram.SourceMap.Pieces)
        if (x >= piece.Rect.X && x < piece.Rect.X + piece.Rect.Width && y >= piece.Rect.Y &&
            y < piece.Rect.Y + piece.Rect.Height)
            return piece.Source.get();
    return nullptr;
}

TEST(GearPlaceCopiesTests, PlacesGoToTheirKeepingPlacesAndBack)
{
    const FBattleObjectTables tables = Tables();
    FVram vram;
    std::array<std::vector<std::uint16_t>, 3> images;
    std::array<const FVramSourceInfo*, 3> sources{};
    for (std::uint16_t i = 0; i < 3; ++i)
    {
        const FModelPlacement& place = tables.GearPlacements[i];
        const FVramImage image =
            GearImage(static_cast<std::uint16_t>(place.ImageX), static_cast<std::uint16_t>(place.ImageY), i);
        vram.Upload(image);
        images[i] = image.Units;
        sources[i] = SourceAt(vram, place.ImageX, place.ImageY);
        // Without this, two null sources would compare equal below and the test would pass with
        // nothing tracked.
        ASSERT_NE(sources[i], nullptr);
    }

    FVramImage upload;
    CopyGearPlaces(vram, tables, GearPlaceKeep, upload);
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Texels(vram, static_cast<std::int16_t>(KeepX[i]), 256), images[i]);
        EXPECT_EQ(SourceAt(vram, KeepX[i], 256), sources[i]);
        // The opposite corner, 256 + 255 = 511, shows that the source covers the whole rectangle.
        EXPECT_EQ(SourceAt(vram, KeepX[i] + 63, 511), sources[i]);
    }
    // The upload keeps the last copy.
    EXPECT_EQ(upload.X, 512);
    EXPECT_EQ(upload.Y, 256);
    EXPECT_EQ(upload.Width, 64);
    EXPECT_EQ(upload.Height, 256);
    EXPECT_EQ(upload.Units, images[2]);

    // The places are written over with untracked data, then brought back.
    for (const FModelPlacement& place : tables.GearPlacements)
    {
        // Number 3 differs from the three gears' numbers, so any texel not brought back shows up.
        FVramImage blank =
            GearImage(static_cast<std::uint16_t>(place.ImageX), static_cast<std::uint16_t>(place.ImageY), 3);
        vram.UploadUntracked(blank);
    }
    // Proves the source is really gone, so finding it again after the restore must be the copy's
    // doing.
    ASSERT_EQ(SourceAt(vram, tables.GearPlacements[1].ImageX, tables.GearPlacements[1].ImageY), nullptr);
    CopyGearPlaces(vram, tables, GearPlaceRestore, upload);
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const FModelPlacement& place = tables.GearPlacements[i];
        EXPECT_EQ(Texels(vram, place.ImageX, place.ImageY), images[i]);
        EXPECT_EQ(SourceAt(vram, place.ImageX, place.ImageY), sources[i]);
        EXPECT_EQ(SourceAt(vram, place.ImageX + 63, place.ImageY + 255), sources[i]);
        // Restoring only reads the keeping places; their images stay.
        EXPECT_EQ(Texels(vram, static_cast<std::int16_t>(KeepX[i]), 256), images[i]);
    }
    EXPECT_EQ(upload.X, static_cast<std::uint16_t>(tables.GearPlacements[2].ImageX));
    EXPECT_EQ(upload.Y, static_cast<std::uint16_t>(tables.GearPlacements[2].ImageY));
}

TEST(GearPlaceCopiesTests, TheRecordsEarlierUploadComesNotAlong)
{
    // The record last held an upload with a palette and edge marks; a copy moves texels only.
    const FBattleObjectTables tables = Tables();
    for (const std::int32_t direction : {GearPlaceKeep, GearPlaceRestore})
    {
        SCOPED_TRACE(direction);
        FVram vram;
        vram.Upload(GearImage(320, 0, 1));
        FVramImage upload;
        // Stale settings that would show in the log or the edge flags if the copy passed them on.
        upload.MarkEdges = true;
        upload.PaletteView = FPaletteView{};
        CopyGearPlaces(vram, tables, direction, upload);
        EXPECT_TRUE(vram.UploadLog.empty());
        EXPECT_FALSE(upload.PaletteView.has_value());
        // Indices are row * VramWidth + column: the first keeping place's top-left texel, the
        // third's last (512 + 63 = 575), then both corners of the first gear's place.
        for (const std::size_t at : {std::size_t{256} * VramWidth + 640, std::size_t{511} * VramWidth + 575,
                                     std::size_t{0} * VramWidth + 320, std::size_t{255} * VramWidth + 383})
            EXPECT_EQ(vram.EdgeFlags[at], 0) << at;
    }
}

TEST(GearPlaceCopiesTests, AnotherDirectionCopiesNothing)
{
    const FBattleObjectTables tables = Tables();
    FVram vram;
    vram.Upload(GearImage(320, 0, 1));
    // Taken after the fixture's own upload, so only writes by the copy could change it.
    const std::uint32_t writes = vram.WriteCount;
    FVramImage upload;
    CopyGearPlaces(vram, tables, 2, upload);
    EXPECT_EQ(vram.WriteCount, writes);
    EXPECT_EQ(Texels(vram, 640, 256), std::vector<std::uint16_t>(64 * 256, 0));
}

} // namespace
} // namespace Varnoth
