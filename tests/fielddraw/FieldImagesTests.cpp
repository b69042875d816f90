#include "core/fielddraw/FieldImages.h"

#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/graphics/Vram.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/formats/TimWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::int32_t ShownFile = 90;
constexpr FVramRect ShownArea{768, 256, 160, 256};

std::uint16_t TexelAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    return vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)];
}

std::vector<std::uint16_t> Area(const FVram& vram, const FVramRect& rect)
{
    FVramImage image;
    vram.ReadRectInto(rect, image);
    return image.Units;
}

// The source tag of the upload whose data lies at (x, y); -1 where none is known.
int TagAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    for (const FVramSourcePiece& piece : vram.SourceMap.Pieces)
        if (x >= piece.Rect.X && x < piece.Rect.X + piece.Rect.Width && y >= piece.Rect.Y &&
            y < piece.Rect.Y + piece.Rect.Height)
            return piece.Source->Tag;
    return -1;
}

std::vector<std::uint16_t> Counting(std::size_t count, std::uint16_t first)
{
    std::vector<std::uint16_t> units(count);
    for (std::size_t k = 0; k < count; ++k)
        units[k] = static_cast<std::uint16_t>(first + k);
    return units;
}

std::vector<std::uint16_t> Joined(std::vector<std::uint16_t> a, const std::vector<std::uint16_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A 4-bit TIM with a CLUT of `clutWidth` x `clutHeight` colours from `first`, and a picture of `width` x
// `height` units from `first` + 0x100 (TIM places that no test looks at).
FBytes PalettedTim(std::int16_t clutWidth, std::int16_t clutHeight, std::int16_t width, std::int16_t height,
                   std::uint16_t first, std::uint8_t flags = 0x08)
{
    const Support::FTimBlockSpec clut{0,
                                      500,
                                      clutWidth,
                                      clutHeight,
                                      Counting(static_cast<std::size_t>(clutWidth * clutHeight), first),
                                      std::nullopt,
                                      0};
    const Support::FTimBlockSpec picture{
        1000,
        500,
        width,
        height,
        Counting(static_cast<std::size_t>(width * height), static_cast<std::uint16_t>(first + 0x100)),
        std::nullopt,
        0};
    return Support::WriteTim(flags, clut, picture);
}

// A face file: 8 bits a pixel, 256 colours, 4 x 2 units.
FBytes FaceTim(std::uint16_t first)
{
    return PalettedTim(256, 1, 4, 2, first, 0x09);
}

// Face 3's files are 80 and 81, face 4's 82 and 83.
FFieldDrawingTables ImageTables()
{
    FFieldDrawingTables tables;
    tables.SystemImagePlacements = Support::FieldSystemImagePlacements();
    for (std::int16_t k = 0; k < 6; ++k)
        tables.PortraitPlacements[static_cast<std::size_t>(k)] = {
            static_cast<std::int16_t>(512 + 16 * k), 0, 0, static_cast<std::int16_t>(400 + k), 256, 1};
    for (std::size_t k = 6; k < 10; ++k)
        tables.PortraitFaceFiles[k] = static_cast<std::uint8_t>(k + 4);
    return tables;
}

// The disc the tests start from: the system images, faces 3 and 4, the shown image 90 (8 x 4 units, its
// CLUT 16 x 1) and file 2,050. The files between have records that hold no file.
Support::FGameDiscBuilder ImageDisc(bool parts = true)
{
    Support::FGameDiscBuilder disc;
    Support::AddFieldSystemImages(disc, Support::WriteFieldSystemImages(Support::MakeFieldSystemImages()));
    for (std::int32_t file = 80; file <= 83; ++file)
        disc.AddIndexedFile(FieldMapDirectory, file,
                            FaceTim(static_cast<std::uint16_t>(0x1000 * (file - 79))));
    disc.AddIndexedFile(FieldMapDirectory, ShownFile, PalettedTim(16, 1, 8, 4, 0x5000));
    if (parts)
        disc.AddIndexedFile(FieldMapDirectory, Support::FieldImagePartsFile, Support::MakeFieldImageParts());
    return disc;
}

Support::FOpenedGameDisc Open(const Support::FGameDiscBuilder& builder)
{
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
    if (!opened)
        throw std::runtime_error(std::string(opened.ErrorText()));
    return std::move(opened).Value();
}

// An opened disc and the drawing made over it.
struct FImageFixture
{
    explicit FImageFixture(const Support::FGameDiscBuilder& builder = ImageDisc()) : Opened(Open(builder))
    {
        TResult<std::unique_ptr<FFieldDrawing>> made =
            LoadFieldSystemImages(ImageTables(), Opened.Disc, Opened.Index);
        if (!made)
            throw std::runtime_error(std::string(made.ErrorText()));
        Drawing = std::move(made).Value();
    }

    FVram& Vram() { return Drawing->Vram; }

    Support::FOpenedGameDisc Opened;
    std::unique_ptr<FFieldDrawing> Drawing;
};

// ---------------------------------------------------------------------------------------------------------
// System images

TEST(FieldSystemImagesTest, EachImageGoesToItsPlacement)
{
    const Support::FOpenedGameDisc opened = Open(ImageDisc());
    const TResult<std::unique_ptr<FFieldDrawing>> made =
        LoadFieldSystemImages(ImageTables(), opened.Disc, opened.Index);
    ASSERT_TRUE(made) << made.ErrorText();
    const FFieldDrawing& drawing = **made;
    EXPECT_EQ(drawing.Disc, &opened.Disc);
    EXPECT_EQ(drawing.FileIndex, &opened.Index);
    EXPECT_EQ(drawing.Tables.SystemImagePlacements, Support::FieldSystemImagePlacements());
    EXPECT_TRUE(drawing.Vram.Recording);
    EXPECT_EQ(drawing.Vram.DefaultTag, 0);

    // Pictures at the placements' x and y, in their own sizes.
    const std::array<FVramRect, 8> pictures{{{640, 0, 2, 2},
                                             {656, 0, 2, 2},
                                             {672, 0, 2, 2},
                                             {688, 0, 3, 2},
                                             {704, 0, 1, 1},
                                             {720, 0, 1, 1},
                                             {736, 0, 1, 1},
                                             {752, 0, 1, 1}}};
    for (std::size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(Area(drawing.Vram, pictures[i]), Support::FieldSystemImageUnits(i)) << "image " << i;

    // CLUTs: image 0's 16 x 1 as placed, image 1's in the TIM's own size, image 2's not at all, images 4
    // to 7 their first 8 colours only; each image's CLUT before its picture.
    EXPECT_EQ(Area(drawing.Vram, {0, 251, 16, 1}), Support::FieldSystemImageColours(0));
    EXPECT_EQ(Area(drawing.Vram, {16, 252, 16, 1}), Support::FieldSystemImageColours(1));
    for (std::size_t i = 4; i < 8; ++i)
    {
        const std::vector<std::uint16_t> colours = Support::FieldSystemImageColours(i);
        EXPECT_EQ(Area(drawing.Vram, {0, static_cast<std::int16_t>(249 + i), 9, 1}),
                  Joined({colours.begin(), colours.begin() + 8}, {0}))
            << "image " << i;
    }
    const std::vector<FVramRect> writes = {{0, 251, 16, 1}, pictures[0], {16, 252, 16, 1}, pictures[1],
                                           pictures[2],     pictures[3], {0, 253, 8, 1},   pictures[4],
                                           {0, 254, 8, 1},  pictures[5], {0, 255, 8, 1},   pictures[6],
                                           {0, 256, 8, 1},  pictures[7]};
    EXPECT_EQ(drawing.Vram.RecordedRects, writes);

    // The colours of row 251 are kept for the frame's palette rows, Scratch holding them.
    const std::vector<std::uint16_t> saved = Support::FieldSystemImageColours(0);
    EXPECT_EQ(std::vector<std::uint16_t>(drawing.SavedClut.begin(), drawing.SavedClut.end()), saved);
    EXPECT_EQ(ImageRect(drawing.Scratch), (FVramRect{0, 251, 16, 1}));
    EXPECT_EQ(drawing.Scratch.Units, saved);
}

struct FSystemImagesCase
{
    const char* Name;
    std::function<void(Support::FGameDiscBuilder&)> Disc;
    std::string Error;
    // Replaces the record of file 167 with the bytes of an external asset.
    std::optional<FBytes> Asset;
    std::function<void(FFieldDrawingTables&)> Tables;
};

FBytes WithImage(std::size_t i, FBytes tim)
{
    std::array<FBytes, 8> images = Support::MakeFieldSystemImages();
    images[i] = std::move(tim);
    return Support::WriteFieldSystemImages(images);
}

TEST(FieldSystemImagesTest, EveryFaultHasItsText)
{
    std::array<std::uint32_t, 8> at36{};
    at36.fill(36);
    const FBytes good = Support::WriteFieldSystemImages(Support::MakeFieldSystemImages());
    // The offsets of the good file with image 3's moved to the file's end (2,048: the file is read as whole
    // sectors, and its last sector's tail is part of it).
    std::array<std::uint32_t, 8> past{};
    for (std::size_t i = 0; i < 8; ++i)
        past[i] = LoadU32Le(good.data() + 4 + 4 * i);
    past[3] = 2048;

    const FBytes longPicture =
        Support::WriteTim(0x02, std::nullopt, {0, 0, 1, 1, {1}, 4096, 0}); // 4,096 > what is left of 2,048
    const auto file = [](FBytes bytes)
    { return [bytes](Support::FGameDiscBuilder& disc) { Support::AddFieldSystemImages(disc, bytes); }; };
    const std::vector<FSystemImagesCase> cases = {
        {"no file 167",
         [](Support::FGameDiscBuilder&) {},
         "the disc lacks the field's system images",
         {},
         {}},
        {"a record without a file",
         [](Support::FGameDiscBuilder& disc) {
             Support::SetFieldRecord(disc, 167, {40, 0});
         },
         "index record at sector 40 holds no file",
         {},
         {}},
        {"an asset of 35 bytes", file(good), "the field's system images are cut short", FBytes(35, 0), {}},
        // 36 bytes are the head: it passes, and an offset of 36 lies at its end.
        {"an asset of 36 bytes",
         file(good),
         "a field system image lies past its file",
         Support::WriteFieldSystemImageHead(at36),
         {}},
        {"a disc file of 36 bytes, the offsets in its sector",
         file(Support::WriteFieldSystemImageHead(at36)),
         "field system image 0: not a TIM image",
         {},
         {}},
        {"an offset at the end of the sectors",
         file(Support::WriteFieldSystemImageHead(past, FByteSpan(good).subspan(36))),
         "a field system image lies past its file",
         {},
         {}},
        {"the head as an image",
         file(Support::WriteFieldSystemImageHead({})),
         "field system image 0: not a TIM image",
         {},
         {}},
        {"image 5's picture longer than the file",
         file(WithImage(5, longPicture)),
         "field system image 5: TIM image block length is impossible",
         {},
         {}},
        {"image 7 with mode bit 2",
         file(WithImage(7, PalettedTim(16, 1, 1, 1, 1, 0x0C))),
         "field system image 7: TIM pixel mode is not 4, 8, 16 or 24-bit",
         {},
         {}},
        {"image 1's CLUT smaller than its place",
         file(good),
         "a field image's CLUT is smaller than its place",
         {},
         [](FFieldDrawingTables& tables) { tables.SystemImagePlacements[1].ClutHeight = 2; }},
    };
    for (const FSystemImagesCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FGameDiscBuilder builder;
        c.Disc(builder);
        Support::FOpenedGameDisc opened = Open(builder);
        if (c.Asset)
        {
            auto assets = std::make_shared<Support::FFakeExternalAssets>();
            assets->ReplaceRecord(builder.RecordOf(FieldMapDirectory, Support::FieldSystemImagesFile),
                                  *c.Asset);
            opened.Disc.SetExternalAssets(assets);
        }
        FFieldDrawingTables tables = ImageTables();
        if (c.Tables)
            c.Tables(tables);
        EXPECT_EQ(LoadFieldSystemImages(tables, opened.Disc, opened.Index).ErrorText(), c.Error);
    }
}

TEST(FieldSystemImagesTest, AnAssetsReadErrorPassesUnchanged)
{
    const Support::FGameDiscBuilder builder = ImageDisc();
    Support::FOpenedGameDisc opened = Open(builder);
    auto assets = std::make_shared<Support::FFakeExternalAssets>();
    assets->FailRecord(builder.RecordOf(FieldMapDirectory, Support::FieldSystemImagesFile),
                       "the asset is locked");
    opened.Disc.SetExternalAssets(assets);
    EXPECT_EQ(LoadFieldSystemImages(ImageTables(), opened.Disc, opened.Index).ErrorText(),
              "the asset is locked");
}

// ---------------------------------------------------------------------------------------------------------
// Placed images and image files

TEST(FieldPlacedImageTest, TheClutIsCutToItsPlaceOrRefused)
{
    struct FCase
    {
        const char* Name;
        std::int16_t ClutY, ClutWidth, ClutHeight;
        bool Refused;
        FVramRect Written; // where the CLUT's first colours go
    };
    // The TIM's CLUT holds 16 x 1 colours.
    const FCase cases[] = {
        {"the TIM's own size", 300, 0, 0, false, {32, 300, 16, 1}},
        {"fewer colours in another shape", 300, 4, 2, false, {32, 300, 4, 2}},
        {"0 height takes the TIM's 1", 300, 5, 0, false, {32, 300, 5, 1}},
        {"0 width takes the TIM's 16", 300, 0, 2, true, {}},
        {"one colour too many", 300, 17, 1, true, {}},
        {"CLUT y -1 writes none, whatever its size", -1, 64, 64, false, {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FImageFixture fixture;
        const TResult<FTimImage> tim = ReadTimImage(PalettedTim(16, 1, 2, 1, 0x0700));
        ASSERT_TRUE(tim);
        const FSystemImagePlacement placement{100, 200, 32, c.ClutY, c.ClutWidth, c.ClutHeight};
        const std::size_t before = fixture.Vram().RecordedRects.size();
        const FOptionalError error = UploadPlacedImage(*fixture.Drawing, *tim, placement);
        if (c.Refused)
        {
            EXPECT_EQ(error.ErrorText(), "a field image's CLUT is smaller than its place");
            EXPECT_EQ(fixture.Vram().RecordedRects.size(), before); // not even the picture
            continue;
        }
        ASSERT_FALSE(error) << error.ErrorText();
        std::vector<FVramRect> expected;
        if (c.Written.Width != 0)
        {
            expected.push_back(c.Written);
            EXPECT_EQ(Area(fixture.Vram(), c.Written),
                      Counting(static_cast<std::size_t>(c.Written.Width * c.Written.Height), 0x0700));
        }
        expected.push_back({100, 200, 2, 1});
        EXPECT_EQ(
            std::vector<FVramRect>(fixture.Vram().RecordedRects.begin() + static_cast<std::ptrdiff_t>(before),
                                   fixture.Vram().RecordedRects.end()),
            expected);
        EXPECT_EQ(Area(fixture.Vram(), {100, 200, 2, 1}), (std::vector<std::uint16_t>{0x0800, 0x0801}));
    }
}

TEST(FieldPlacedImageTest, ImageFilesNameTheirFaults)
{
    Support::FGameDiscBuilder builder = ImageDisc();
    builder.AddIndexedFile(FieldMapDirectory, 91, FBytes(100, 7));
    builder.AddIndexedFile(FieldMapDirectory, 92,
                           Support::WriteTim(0x02, std::nullopt, {0, 0, 4, 4, {1, 2}, 20, 0}));
    Support::SetFieldRecord(builder, 93, {12, 0});
    FImageFixture fixture(builder);

    const std::pair<std::int32_t, std::string> cases[] = {
        {2051, "the disc lacks field image file 2051"},
        {0, "the disc lacks field image file 0"},
        {-7, "the disc lacks field image file -7"},
        {5000, "the disc lacks field image file 5000"},
        {91, "field image file 91: not a TIM image"},
        {92, "field image file 92: TIM image block is smaller than its rectangle"},
        // The disc's read errors as they are: records that hold no file.
        {93, "index record at sector 12 holds no file"},
        {89, "index record at sector 0 holds no file"},
    };
    for (const auto& [file, text] : cases)
    {
        EXPECT_EQ(ReadFieldImageFile(*fixture.Drawing, file).ErrorText(), text);
        EXPECT_EQ(LoadImageFileAt(*fixture.Drawing, file, {}).ErrorText(), text);
    }

    // A good file gives its TIM, and LoadImageFileAt places it.
    const TResult<FTimImage> shown = ReadFieldImageFile(*fixture.Drawing, ShownFile);
    ASSERT_TRUE(shown) << shown.ErrorText();
    EXPECT_EQ(shown->Picture.Units, Counting(32, 0x5100));
    ASSERT_FALSE(LoadImageFileAt(*fixture.Drawing, ShownFile, {300, 100, 0, 301, 0, 0}));
    EXPECT_EQ(Area(fixture.Vram(), {300, 100, 8, 4}), Counting(32, 0x5100));
    EXPECT_EQ(Area(fixture.Vram(), {0, 301, 16, 1}), Counting(16, 0x5000));
}

// ---------------------------------------------------------------------------------------------------------
// Portraits

FFacePortrait Slot(std::int16_t face, std::int16_t state, std::int32_t stamp)
{
    return {face, state, stamp};
}

// Face file f's picture as the disc holds it.
std::vector<std::uint16_t> FaceUnits(std::int32_t file)
{
    return Counting(8, static_cast<std::uint16_t>(0x1000 * (file - 79) + 0x100));
}

// Slot s's face file j lies at x 512 + 16 (2s + j), y 0.
std::vector<std::uint16_t> FaceArea(const FVram& vram, std::size_t slot, std::size_t j)
{
    return Area(vram, {static_cast<std::int16_t>(512 + 16 * (2 * slot + j)), 0, 4, 2});
}

TEST(FieldPortraitsTest, ANewStampLoadsTheSlotsTwoFaces)
{
    FImageFixture fixture;
    FFieldState state;
    state.FacePortraits = {Slot(255, 255, 0), Slot(4, 0, 7), Slot(3, 2, 9)};
    fixture.Vram().DefaultTag = 5;

    ASSERT_FALSE(LoadPortraits(*fixture.Drawing, state));
    EXPECT_EQ(FaceArea(fixture.Vram(), 1, 0), FaceUnits(82));
    EXPECT_EQ(FaceArea(fixture.Vram(), 1, 1), FaceUnits(83));
    EXPECT_EQ(FaceArea(fixture.Vram(), 2, 0), FaceUnits(80));
    EXPECT_EQ(FaceArea(fixture.Vram(), 2, 1), FaceUnits(81));
    // The 256 colours of each face at its placement's CLUT place.
    EXPECT_EQ(Area(fixture.Vram(), {0, 403, 256, 1}), Counting(256, 0x1000 * (83 - 79)));
    EXPECT_EQ(Area(fixture.Vram(), {0, 404, 256, 1}), Counting(256, 0x1000 * (80 - 79)));
    EXPECT_EQ(FaceArea(fixture.Vram(), 0, 0), std::vector<std::uint16_t>(8, 0));
    EXPECT_EQ(fixture.Drawing->PortraitStamps, (std::array<std::uint32_t, 3>{0, 7, 9}));
    // Written with tag 2, the caller's tag back afterwards.
    EXPECT_EQ(TagAt(fixture.Vram(), 512 + 16 * 2, 0), 2);
    EXPECT_EQ(TagAt(fixture.Vram(), 0, 405), 2);
    EXPECT_EQ(fixture.Vram().DefaultTag, 5);
}

TEST(FieldPortraitsTest, OnlyANewStampInState0Or2Loads)
{
    struct FCase
    {
        const char* Name;
        FFacePortrait Slot;
        bool Loads;
    };
    // Slot 0 holds a stamp of 7 (face 3 loaded in state 0).
    const FCase cases[] = {
        {"the same stamp", Slot(4, 0, 7), false},
        {"the same stamp in state 2", Slot(4, 2, 7), false},
        {"a new stamp", Slot(4, 0, 8), true},
        {"a new stamp in state 2", Slot(4, 2, 8), true},
        {"state 1", Slot(4, 1, 8), false},
        {"state 3", Slot(4, 3, 8), false},
        {"state 255", Slot(4, 255, 8), false},
        {"face 255", Slot(255, 0, 8), false},
        // Stamps are compared as 32-bit words.
        {"a negative stamp", Slot(4, 0, -1), true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FImageFixture fixture;
        FFieldState state;
        state.FacePortraits[0] = Slot(3, 0, 7);
        ASSERT_FALSE(LoadPortraits(*fixture.Drawing, state));
        // Written over since: a slot that is not loaded again keeps what lies there now.
        ASSERT_FALSE(LoadImageFileAt(*fixture.Drawing, ShownFile, {512, 0, 0, -1, 0, 0}));
        const std::vector<std::uint16_t> over = FaceArea(fixture.Vram(), 0, 0);

        state.FacePortraits[0] = c.Slot;
        ASSERT_FALSE(LoadPortraits(*fixture.Drawing, state));
        EXPECT_EQ(FaceArea(fixture.Vram(), 0, 0), c.Loads ? FaceUnits(82) : over);
        EXPECT_EQ(FaceArea(fixture.Vram(), 0, 1), FaceUnits(c.Loads ? 83 : 81));
        EXPECT_EQ(fixture.Drawing->PortraitStamps[0],
                  c.Loads ? static_cast<std::uint32_t>(c.Slot.Stamp) : 7u);
    }
}

TEST(FieldPortraitsTest, AFaultLeavesTheStampToTryAgain)
{
    FImageFixture fixture(ImageDisc(false)); // the last file is 167
    FFieldState state;
    fixture.Vram().DefaultTag = 6;

    // Face 256's files would lie past the table, face -3's before it; face 5's (files 70 + 130 and 70 + 131)
    // are past the disc's files, face 6's (84 and 85) have records without a file.
    fixture.Drawing->Tables.PortraitFaceFiles[10] = 130;
    fixture.Drawing->Tables.PortraitFaceFiles[11] = 131;
    fixture.Drawing->Tables.PortraitFaceFiles[12] = 14;
    fixture.Drawing->Tables.PortraitFaceFiles[13] = 15;
    const std::pair<std::int16_t, std::string> faults[] = {
        {256, "portrait 256 has no faces' files"},
        {-3, "portrait -3 has no faces' files"},
        {5, "the disc lacks field image file 200"},
        {6, "index record at sector 0 holds no file"},
    };
    for (const auto& [face, text] : faults)
    {
        SCOPED_TRACE(text);
        state.FacePortraits = {Slot(3, 0, 1), Slot(face, 0, 2), Slot(4, 0, 3)};
        fixture.Drawing->PortraitStamps = {};
        EXPECT_EQ(LoadPortraits(*fixture.Drawing, state).ErrorText(), text);
        // Slot 0 was loaded before the fault, slot 2 is not reached.
        EXPECT_EQ(fixture.Drawing->PortraitStamps, (std::array<std::uint32_t, 3>{1, 0, 0}));
        EXPECT_EQ(fixture.Vram().DefaultTag, 6);
    }

    // The second face file missing: the first is written, the stamp still not remembered.
    fixture.Drawing->Tables.PortraitFaceFiles[10] = 10;
    state.FacePortraits = {Slot(255, 0, 0), Slot(5, 0, 2), Slot(255, 0, 0)};
    EXPECT_EQ(LoadPortraits(*fixture.Drawing, state).ErrorText(), "the disc lacks field image file 201");
    EXPECT_EQ(FaceArea(fixture.Vram(), 1, 0), FaceUnits(80));
    EXPECT_EQ(fixture.Drawing->PortraitStamps[1], 0u);
}

// ---------------------------------------------------------------------------------------------------------
// Shown images

// Video memory under the shown image's area filled with a pattern of tag 5.
void FillShownArea(FVram& vram)
{
    FVramImage pattern;
    pattern.X = 760;
    pattern.Y = 250;
    pattern.Width = 180;
    pattern.Height = 262;
    pattern.Units = Counting(180 * 262, 0x2345);
    pattern.Tag = 5;
    vram.Upload(pattern);
}

TEST(FieldShownImageTest, AnImageSavesItsAreaAndImage0RestoresIt)
{
    FImageFixture fixture;
    FVram& vram = fixture.Vram();
    FillShownArea(vram);
    const std::vector<std::uint16_t> before = Area(vram, ShownArea);
    vram.DefaultTag = 4;

    ASSERT_FALSE(ShowFieldImage(*fixture.Drawing, {1, ShownFile, 0}));
    EXPECT_EQ(fixture.Drawing->ShownImage, 1);
    EXPECT_EQ(ImageRect(fixture.Drawing->ImageSave), ShownArea);
    EXPECT_EQ(fixture.Drawing->ImageSave.Units, before);
    ASSERT_FALSE(vram.SourceMap.Reads.empty());
    EXPECT_EQ(vram.SourceMap.Reads.back().Rect, ShownArea);
    // The image at (768, 256), its CLUT of the TIM's own size at (0, 246), both with tag 3.
    EXPECT_EQ(Area(vram, {768, 256, 8, 4}), Counting(32, 0x5100));
    EXPECT_EQ(Area(vram, {0, 246, 17, 1}), Joined(Counting(16, 0x5000), {0}));
    EXPECT_EQ(TagAt(vram, 768, 256), 3);
    EXPECT_EQ(TagAt(vram, 0, 246), 3);
    EXPECT_EQ(vram.DefaultTag, 4);

    // The same shown byte again does nothing, even with the file gone from the record.
    ASSERT_FALSE(ShowFieldImage(*fixture.Drawing, {1, 4444, 31}));
    EXPECT_EQ(TexelAt(vram, 768, 256), 0x5100);

    // Image 0 writes back exactly what lay there, and the sources of the pattern come back with it.
    ASSERT_FALSE(ShowFieldImage(*fixture.Drawing, {0, ShownFile, 31}));
    EXPECT_EQ(fixture.Drawing->ShownImage, 0);
    EXPECT_EQ(Area(vram, ShownArea), before);
    EXPECT_EQ(TagAt(vram, 768, 256), 5);
    EXPECT_EQ(TagAt(vram, 927, 511), 5);
    EXPECT_EQ(vram.DefaultTag, 4);
}

// What lay at (x, y) before FillShownArea's pattern was written over.
std::uint16_t PatternAt(std::int32_t x, std::int32_t y)
{
    return static_cast<std::uint16_t>(0x2345 + (y - 250) * 180 + (x - 760));
}

// Part i's rectangle in video memory: x 768 + part x / 2, y 256 + part y, part width / 2 words wide.
struct FPartPlace
{
    std::int32_t X, Y, Words, Rows, FirstWord, FirstRow;
};
constexpr std::array<FPartPlace, 5> PartPlaces{{
    {844, 326, 16, 32, 76, 70},
    {852, 396, 22, 44, 84, 140},
    {828, 328, 12, 28, 60, 72},
    {824, 348, 18, 32, 56, 92},
    {862, 306, 22, 44, 94, 50},
}};

TEST(FieldShownImageTest, TheMasksPartsComeFromFile2050InBitOrder)
{
    FImageFixture fixture;
    FVram& vram = fixture.Vram();
    FillShownArea(vram);
    ASSERT_FALSE(ShowFieldImage(*fixture.Drawing, {1, ShownFile, 0b11101}));

    // Parts 0, 2, 3 and 4 hold their words of file 2,050; part 3, written after part 2, lies over it.
    for (const std::size_t i : {0u, 2u, 3u, 4u})
    {
        const FPartPlace& place = PartPlaces[i];
        const std::int32_t rowsShown = i == 2 ? 20 : place.Rows; // part 2's last 8 rows lie under part 3
        for (std::int32_t row = 0; row < rowsShown; ++row)
            for (std::int32_t word = 0; word < place.Words; ++word)
                ASSERT_EQ(TexelAt(vram, place.X + word, place.Y + row),
                          Support::FieldImagePartWord(place.FirstRow + row, place.FirstWord + word))
                    << "part " << i << " row " << row << " word " << word;
        EXPECT_EQ(TagAt(vram, place.X, place.Y), 3);
    }
    // Part 1 is not in the mask; the image itself lies at the area's corner.
    EXPECT_EQ(TexelAt(vram, 852, 396), PatternAt(852, 396));
    EXPECT_EQ(TexelAt(vram, 873, 439), PatternAt(873, 439));
    EXPECT_EQ(TexelAt(vram, 768, 256), 0x5100);
    EXPECT_EQ(ImageRect(fixture.Drawing->Scratch), (FVramRect{862, 306, 22, 44}));
}

TEST(FieldShownImageTest, WordsPastTheImagesUnitsAre0)
{
    // File 2,050 of 80 x 75 words: part 0 wants words 76 to 91 of rows 70 to 101.
    Support::FGameDiscBuilder builder = ImageDisc();
    builder.AddIndexedFile(FieldMapDirectory, Support::FieldImagePartsFile,
                           Support::MakeFieldImageParts(80, 75));
    FImageFixture fixture(builder);
    FVram& vram = fixture.Vram();
    FillShownArea(vram);
    ASSERT_FALSE(ShowFieldImage(*fixture.Drawing, {1, ShownFile, 0b1}));

    const struct
    {
        std::int32_t Row, Word;
        std::uint16_t Texel;
    } cells[] = {
        {0, 0, Support::FieldImagePartWord(70, 76)},
        {0, 3, Support::FieldImagePartWord(70, 79)},
        // Past a row's end the words run on into the next row, as the units lie.
        {0, 4, Support::FieldImagePartWord(71, 0)},
        {4, 3, Support::FieldImagePartWord(74, 79)}, // the image's last unit
        {4, 4, 0},
        {5, 0, 0},
        {31, 15, 0},
    };
    for (const auto& cell : cells)
        EXPECT_EQ(TexelAt(vram, 844 + cell.Word, 326 + cell.Row), cell.Texel)
            << "row " << cell.Row << " word " << cell.Word;
}

TEST(FieldShownImageTest, ASecondImageSavesTheFirstUnderIt)
{
    Support::FGameDiscBuilder builder = ImageDisc();
    builder.AddIndexedFile(FieldMapDirectory, 91, PalettedTim(16, 1, 4, 4, 0x6000));
    FImageFixture fixture(builder);
    FVram& vram = fixture.Vram();
    FillShownArea(vram);
    ASSERT_FALSE(ShowFieldImage(*fixture.Drawing, {1, ShownFile, 0}));
    const std::vector<std::uint16_t> first = Area(vram, ShownArea);
    ASSERT_FALSE(ShowFieldImage(*fixture.Drawing, {2, 91, 0}));
    EXPECT_EQ(TexelAt(vram, 768, 256), 0x6100);
    EXPECT_EQ(TexelAt(vram, 772, 256), 0x5104); // the first image's, outside the second's 4 units

    // Image 0 gives back what lay under the second image: the first one.
    ASSERT_FALSE(ShowFieldImage(*fixture.Drawing, {0, 0, 0}));
    EXPECT_EQ(Area(vram, ShownArea), first);
}

TEST(FieldShownImageTest, FaultsComeAfterTheShownByteIsTaken)
{
    FImageFixture fixture(ImageDisc(false));
    FVram& vram = fixture.Vram();
    FillShownArea(vram);
    const std::vector<std::uint16_t> before = Area(vram, ShownArea);
    vram.DefaultTag = 1;

    EXPECT_EQ(ShowFieldImage(*fixture.Drawing, {3, 4444, 0}).ErrorText(),
              "the disc lacks field image file 4444");
    EXPECT_EQ(fixture.Drawing->ShownImage, 3);
    EXPECT_EQ(fixture.Drawing->ImageSave.Units, before);
    EXPECT_EQ(vram.DefaultTag, 1);
    // Not tried again while the shown byte stays.
    EXPECT_FALSE(ShowFieldImage(*fixture.Drawing, {3, 4444, 0}));

    EXPECT_EQ(ShowFieldImage(*fixture.Drawing, {4, ShownFile, 0b100}).ErrorText(),
              "the disc lacks field image file 2050");
    EXPECT_EQ(TexelAt(vram, 768, 256), 0x5100); // the image itself was written
    const std::vector<std::uint16_t> withImage = Area(vram, ShownArea);
    EXPECT_FALSE(ShowFieldImage(*fixture.Drawing, {5, ShownFile, 0}));

    // Image 0 writes back what image 5 found: image 4 over the pattern.
    ASSERT_FALSE(ShowFieldImage(*fixture.Drawing, {0, 0, 0}));
    EXPECT_EQ(Area(vram, ShownArea), withImage);
    EXPECT_EQ(vram.DefaultTag, 1);
}

// ---------------------------------------------------------------------------------------------------------
// Movie frames

FMovieFrame MoviePicture(std::int32_t width, std::int32_t height)
{
    FMovieFrame picture;
    picture.Width = width;
    picture.Height = height;
    const auto plane = [](std::size_t count, std::int32_t step)
    {
        std::vector<std::int16_t> samples(count);
        for (std::size_t k = 0; k < count; ++k)
            samples[k] = static_cast<std::int16_t>((static_cast<std::int32_t>(k) * step % 250 - 125) * 16);
        return samples;
    };
    const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    picture.Y = plane(size, 37);
    picture.Cb = plane(size / 4, 11);
    picture.Cr = plane(size / 4, 23);
    return picture;
}

// The picture's first `rows` rows and `columns` columns in 15-bit colour.
std::vector<std::uint16_t> Converted(const FMovieFrame& picture, std::int32_t columns, std::int32_t rows)
{
    std::vector<std::uint16_t> all(static_cast<std::size_t>(picture.Width) *
                                   static_cast<std::size_t>(picture.Height));
    ConvertMdecPictureToRgb15(picture, all);
    std::vector<std::uint16_t> kept;
    for (std::int32_t r = 0; r < rows; ++r)
        kept.insert(kept.end(), all.begin() + r * picture.Width, all.begin() + r * picture.Width + columns);
    return kept;
}

TEST(FieldMovieFrameTest, AFrameIsCutAtItsPlacementsHeightLimit)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Width, Height;
        std::int16_t Limit;
        std::uint32_t Frame;
        FVramRect Written;
    };
    const FCase cases[] = {
        {"taller than the limit", 16, 32, 20, 3, {200, 310, 16, 20}},
        {"as tall as the limit", 16, 32, 32, 0, {100, 300, 16, 32}},
        {"below the limit", 16, 32, 40, 0xFFFFFFFF, {200, 310, 16, 32}},
        {"a limit of 0", 16, 32, 0, 2, {100, 300, 16, 0}},
        {"a negative limit", 16, 32, -5, 2, {100, 300, 16, 0}},
        // Video memory keeps no more of a row than 1,024 units: the picture's first ones stay.
        {"wider than video memory", 1040, 16, 16, 0, {100, 300, 1024, 16}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FImageFixture fixture;
        FVram& vram = fixture.Vram();
        vram.DefaultTag = 5;
        vram.RecordedRects.clear();
        const FMovieFrame picture = MoviePicture(c.Width, c.Height);
        const FFieldMoviePlacement placement{{{{100, 300}, {200, 310}}}, c.Limit};

        const FVramRect written = UploadFieldMovieFrame(*fixture.Drawing, picture, placement, c.Frame);
        EXPECT_EQ(written, c.Written);
        EXPECT_EQ(vram.RecordedRects, std::vector<FVramRect>{c.Written});
        EXPECT_EQ(Area(vram, written), Converted(picture, c.Written.Width, c.Written.Height));
        // The row under the cut is not written.
        EXPECT_EQ(Area(vram, {c.Written.X, static_cast<std::int16_t>(c.Written.Y + c.Written.Height), 16, 1}),
                  std::vector<std::uint16_t>(16, 0));
        if (c.Written.Height > 0)
        {
            EXPECT_EQ(TagAt(vram, c.Written.X, c.Written.Y), 0);
        }
        EXPECT_EQ(vram.DefaultTag, 5);
    }
}

} // namespace
} // namespace Varnoth
