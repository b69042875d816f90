/*
 * Builds small game discs in memory, reads the field's drawing tables back from them, and compares
 * the result with values the tests can compute themselves. A program writer lays out the Field
 * program by a catalogue row, a kernel fixture supplies the palette row and the packed pause
 * picture, and ReadFrom opens the finished disc and runs the reader. Where a test has not
 * overwritten a word, the expected value comes from P, which depends only on the word's position,
 * so a table read from a wrong offset shows up as a mismatch. Other tests call the picture reader,
 * the portrait lookup and the loader directly. Failures are compared by their exact error text,
 * with an empty text standing for success.
 */
#include "core/field/FieldDrawingTables.h"

#include "core/formats/Lzss.h"
#include "tests/support/field/FieldProgramWriter.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The reference points into the built-in catalogue itself. Find's result is dereferenced
// unchecked, so the catalogue has to keep a row for UsaDisc1; the first test checks that it does.
const FFieldDrawingRow& UsaRow()
{
    return *BuiltInFieldDrawingCatalogue().Find(EDiscIdentity::UsaDisc1);
}

// The pattern's word at a position of the program, as a signed word.
std::int16_t P(std::uint64_t position)
{
    // The cast keeps the 16 bits and changes only their reading: a pattern word of 0xFFFE compares
    // as -2, the way the signed table fields hold it. Unsigned fields cast the result back.
    return static_cast<std::int16_t>(Support::FieldProgramPatternWord(position));
}

// The kernel half of a test disc, with contents that can be told apart entry by entry. Tests that
// need a fault take a copy and change one member.
Support::FFieldKernelTables Kernel()
{
    Support::FFieldKernelTables kernel;
    // The factor 33 gives neighbouring entries different values, and bit 15 is set in each: entry
    // 2 is 0x8000 | 66, which is 0x8042. A read that is shifted by one entry therefore cannot
    // pass.
    for (std::size_t k = 0; k < kernel.PaletteRow.size(); ++k)
        kernel.PaletteRow[k] = static_cast<std::uint16_t>(0x8000 | (k * 33));
    // The arguments are x, y, width, height and then the texels, so the 2 by 2 picture needs
    // exactly four of them. The pause picture expected further down repeats these numbers and must
    // change along with them.
    kernel.ImageList = Support::WriteImageList(640, 256, 2, 2, {1, 2, 3, 0xFFFF});
    return kernel;
}

// Opens the built disc and reads the tables through the given catalogue. A disc that fails to open
// gives its own error back as the result, so the caller sees one kind of failure. The opened disc
// is destroyed on return while the callers go on using the tables, so the tables must not refer to
// the disc's memory.
TResult<FFieldDrawingTables>
ReadFrom(const Support::FGameDiscBuilder& builder, EDiscIdentity identity = EDiscIdentity::UsaDisc1,
         const FFieldDrawingCatalogue& catalogue = BuiltInFieldDrawingCatalogue())
{
    TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    if (!disc)
        return disc.Error();
    return ReadFieldDrawingTables(disc->Disc, disc->Index, disc->Executable, identity, catalogue);
}

TEST(FieldDrawingTablesTest, TheBuiltInRowsAreTheUsaDiscs)
{
    const FFieldDrawingCatalogue& catalogue = BuiltInFieldDrawingCatalogue();
    // An assertion rather than an expectation, because the lines below index rows 0 and 1.
    ASSERT_EQ(catalogue.Rows.size(), 2u);
    EXPECT_EQ(catalogue.Rows[0].Release, EDiscIdentity::UsaDisc1);
    EXPECT_EQ(catalogue.Rows[1].Release, EDiscIdentity::UsaDisc2);
    // Both discs share one layout. Equality covers the release too, so the copy takes over the
    // first row's release and then any other difference in the offsets would show.
    FFieldDrawingRow second = catalogue.Rows[1];
    second.Release = EDiscIdentity::UsaDisc1;
    EXPECT_EQ(second, catalogue.Rows[0]);
    // An undubbed disc has no row of its own and resolves to the row of the matching USA disc.
    // Comparing addresses proves that Find returns the catalogue's entry and not merely an equal
    // one.
    EXPECT_EQ(catalogue.Find(EDiscIdentity::UsaUndubDisc2), &catalogue.Rows[1]);
    EXPECT_EQ(catalogue.Find(EDiscIdentity::JpnDisc1), nullptr);
    // A number that comes from a cast must end in a null result like a known release without a
    // row.
    EXPECT_EQ(catalogue.Find(static_cast<EDiscIdentity>(200)), nullptr);

    // The tables of the known rows lie one after another without overlapping, and the particle pictures
    // end the program's part that they need.
    const FFieldDrawingRow& row = catalogue.Rows[0];
    // Compass tables 0 and 1 and the system image placements touch exactly, hence equality here.
    // Tables 2 to 8 need only stay in order, so gaps between them are accepted.
    EXPECT_EQ(row.Compass[0] + FieldDrawingExtent::Compass[0], row.Compass[1]);
    EXPECT_EQ(row.Compass[1] + FieldDrawingExtent::Compass[1], row.SystemImagePlacements);
    for (std::size_t k = 2; k < 8; ++k)
        EXPECT_LE(row.Compass[k] + FieldDrawingExtent::Compass[k], row.Compass[k + 1]) << k;
    EXPECT_EQ(Support::FieldProgramBytes(row), row.ParticlePictures + FieldDrawingExtent::ParticlePictures);
}

// Writes chosen values where a conversion or a clamp has to be seen, leaves the rest to the
// pattern, and reads everything in one go. The writes must come before the disc is made from the
// program.
TEST(FieldDrawingTablesTest, EveryTableReadsBackFromItsPlace)
{
    const FFieldDrawingRow& row = UsaRow();
    Support::FFieldProgramWriter program(row);
    // A particle picture: half sizes (3, 4) around (10, -20).
    const std::uint64_t particle = row.ParticlePictures + 24 * 20;
    // Each pair is a word index and its value within the 24-byte record: words 0 and 1 are the
    // half sizes, 2 and 3 the centre, and 4 to 11 four texture pairs. The 250 at the end shows
    // whether a sum past 255 is kept.
    for (const auto& [k, word] : std::initializer_list<std::pair<int, int>>{{0, 3},
                                                                           {1, 4},
                                                                           {2, 10},
                                                                           {3, -20},
                                                                           {4, 1},
                                                                           {5, 2},
                                                                           {6, 3},
                                                                           {7, 4},
                                                                           {8, 5},
                                                                           {9, 6},
                                                                           {10, 7},
                                                                           {11, 250}})
        program.Put16(particle + 2 * k, word);
    // The compass rows: x row r holds 100r + k, z row r -100r - k, u row r 300 at corner 0 and -5 at 1.
    for (std::size_t r = 0; r < 9; ++r)
    {
        // A signed copy of the row number, since the z rows are built from negative multiples;
        // with the unsigned r the products would wrap before the cast.
        const auto s = static_cast<std::int16_t>(r);
        program.SetCompassRow(2, r,
                              {std::int16_t(100 * s), std::int16_t(100 * s + 1), std::int16_t(100 * s + 2),
                               std::int16_t(100 * s + 3)});
        program.SetCompassRow(3, r,
                              {std::int16_t(-100 * s), std::int16_t(-100 * s - 1), std::int16_t(-100 * s - 2),
                               std::int16_t(-100 * s - 3)});
        // The values sit on both sides of the byte range: 300 and -5 must be clamped, 255 must
        // stay. The r at corner 2 reveals which u row a piece took.
        program.SetCompassRow(4, r, {300, -5, std::int16_t(r), 255});
        // The v row carries its number at corner 0, as 10 + r. The 256 and -1 lie just one step
        // outside the byte range.
        program.SetCompassRow(5, r, {std::int16_t(10 + r), 0, 256, -1});
    }
    // Texture record 1: the page x word keeps bits 0x3C0, the page y is bit 0 of byte 7.
    program.Put16(row.Compass[6] + 12 + 4, 0xFFFF);
    // Bit 1 is set as well as bit 0, so a page y of 0x100 proves that only bit 0 counts; using
    // both bits would give 0x300.
    program.Put8(row.Compass[6] + 12 + 7, 0x03);
    // Mark bytes: below 64 they turn into b - 64 modulo 256; from 64 on into 255.
    program.Put8(row.Compass[8] + 1, 0);
    program.Put8(row.Compass[8] + 3, 63);
    program.Put8(row.Compass[8] + 5, 64);

    const TResult<FFieldDrawingTables> tables = ReadFrom(Support::MakeFieldDrawingDisc(program, Kernel()));
    ASSERT_TRUE(tables) << tables.ErrorText();

    // Placements take 12 bytes each, six signed words, so entry 7 starts 84 bytes into the table.
    // An index well above 0 is used because a wrong record size would go unnoticed at entry 0.
    const std::uint64_t p1 = row.SystemImagePlacements + 12 * 7;
    EXPECT_EQ(tables->SystemImagePlacements[7],
              (FSystemImagePlacement{P(p1), P(p1 + 2), P(p1 + 4), P(p1 + 6), P(p1 + 8), P(p1 + 10)}));
    EXPECT_EQ(tables->WindowTextPositions[3], (std::array<std::int16_t, 2>{P(row.WindowTextPositions + 12),
                                                                           P(row.WindowTextPositions + 14)}));
    const std::uint64_t p2 = row.WindowFramePieces + 8 * 7;
    EXPECT_EQ(tables->WindowFramePieces[7], (FTableRectangle{P(p2), P(p2 + 2), P(p2 + 4), P(p2 + 6)}));
    // Rectangles are four words: entry 4 starts at byte 32 and its height is the last word, at 32
    // + 6 = 38.
    EXPECT_EQ(tables->CursorRectangles[4].Height, P(row.CursorRectangles + 38));
    EXPECT_EQ(tables->WaitArrowRectangles[0].X, P(row.WaitArrowRectangles));
    // Texture origins are the low bytes of the words at 4k and 4k + 2.
    const std::uint64_t p5 = row.PortraitTextureOrigins + 4 * 7;
    EXPECT_EQ(tables->PortraitTextureOrigins[7],
              (FTextureOrigin{std::uint8_t(P(p5)), std::uint8_t(P(p5 + 2))}));
    const std::uint64_t p8 = row.PortraitPlacements + 8 * 5;
    // Portrait records hold only four words in the program. The closing 256 and 1 are filled in by
    // the reader and do not come from the table.
    EXPECT_EQ(tables->PortraitPlacements[5],
              (FSystemImagePlacement{P(p8), P(p8 + 2), P(p8 + 4), P(p8 + 6), 256, 1}));
    EXPECT_EQ(tables->PortraitFaceFiles[0], std::uint8_t(P(row.PortraitFaceFiles)));
    // The face files are single bytes, and byte 511 is the high half of the little-endian word at
    // 510. The cast to a byte after the shift drops the sign bits that a negative word would bring
    // along.
    EXPECT_EQ(tables->PortraitFaceFiles[511], std::uint8_t(P(row.PortraitFaceFiles + 510) >> 8));
    EXPECT_EQ(tables->PaletteRow, Kernel().PaletteRow);

    const FParticlePicture& picture = tables->ParticlePictures[20];
    // Corners are the centre minus or plus the half size, times 16. In x that is 10 - 3 = 7 and 10
    // + 3 = 13, in y -20 - 4 = -24 and -20 + 4 = -16. They run left to right, upper pair first.
    EXPECT_EQ(picture.Corners,
              (std::array<std::array<std::int32_t, 2>, 4>{
                  {{7 * 16, -24 * 16}, {13 * 16, -24 * 16}, {7 * 16, -16 * 16}, {13 * 16, -16 * 16}}}));
    // The first of each pair is taken as stored and the second gets 64 added: 2 becomes 66, and
    // 250 becomes 314, which must not wrap to a byte.
    EXPECT_EQ(picture.TexturePoints,
              (std::array<std::array<std::int32_t, 2>, 4>{{{1, 66}, {3, 68}, {5, 70}, {7, 314}}}));

    const FCompassLayout& compass = tables->CompassLayout;
    // Ground pieces by z row, then x row; the texture values clamped (300 to 255, -5 to 0).
    const FCompassPiece& ground = compass.Ground[4 * 2 + 3]; // x row 3, z row 2
    EXPECT_EQ(ground.Points, (std::array<std::array<std::int16_t, 2>, 4>{
                                 {{300, -200}, {301, -201}, {302, -202}, {303, -203}}}));
    // The u values follow the x row and the v values the z row: corner 2 has u = 3 from row 3, and
    // corner 0 has v = 10 + 2 = 12 from row 2.
    EXPECT_EQ(ground.TexturePoints,
              (std::array<std::array<std::uint8_t, 2>, 4>{{{255, 12}, {0, 0}, {3, 255}, {255, 0}}}));
    EXPECT_EQ(compass.Markers[1], BuildCompassPiece(program.Bytes(), row, 5, 5));
    // Marker 1 takes row 5 for both x and z, hence 500 and -500. The literal check is needed
    // beside the comparison above, which would also pass if BuildCompassPiece itself were wrong.
    EXPECT_EQ(compass.Markers[1].Points[0], (std::array<std::int16_t, 2>{500, -500}));
    EXPECT_EQ(compass.MarkerOffsets[3],
              (std::array<std::int16_t, 2>{P(row.Compass[1] + 12), P(row.Compass[1] + 14)}));
    // The needle uses row 8, the last one written: 100 * 8 + 3 = 803 at corner 3.
    EXPECT_EQ(compass.Needle.Points[3], (std::array<std::int16_t, 2>{803, -803}));
    const std::uint64_t f7 = row.Compass[6];
    EXPECT_EQ(compass.TextureRecords[0],
              (FCompassTextureRecord{std::uint16_t(P(f7)), std::uint16_t(P(f7 + 4) & 0x3C0),
                                     std::uint16_t((std::uint16_t(P(f7 + 6)) >> 8 & 1) << 8),
                                     std::uint16_t(P(f7 + 8)), std::uint16_t(P(f7 + 10))}));
    EXPECT_EQ(compass.TextureRecords[1].PageX, 0x3C0);
    EXPECT_EQ(compass.TextureRecords[1].PageY, 0x100);
    EXPECT_EQ(compass.PaletteRowMasks[7], std::uint16_t(P(row.Compass[0] + 14)));
    // The first byte of a mark's pair is still the pattern's, while the second was set to 0 and
    // becomes 0 - 64 modulo 256, which is 192.
    EXPECT_EQ(compass.Marks[0],
              (FCompassMark{P(row.Compass[7]), P(row.Compass[7] + 2), std::uint8_t(P(row.Compass[8])), 192}));
    EXPECT_EQ(compass.Marks[1].V, 255);
    EXPECT_EQ(compass.Marks[2].V, 255);
    EXPECT_EQ(compass.Marks[15].X, P(row.Compass[7] + 60));
    // The marks are split into consecutive groups: group 0 is mark 0 alone, group 1 begins at mark
    // 1 and group 4 at mark 12. A group number past the last yields an empty span.
    EXPECT_EQ(compass.MarkGroup(0).size(), 1u);
    EXPECT_EQ(compass.MarkGroup(1).data(), &compass.Marks[1]);
    EXPECT_EQ(compass.MarkGroup(4).data(), &compass.Marks[12]);
    EXPECT_TRUE(compass.MarkGroup(5).empty());
    EXPECT_EQ(compass.MarkTexture, (FCompassTextureRecord{0, 640, 256, 256, 242}));

    EXPECT_EQ(tables->PausePicture, (FPausePicture{640, 256, 2, 2, {1, 2, 3, 0xFFFF}}));
    // The layout is tested for presence first, since the next lines dereference it.
    ASSERT_TRUE(tables->CockpitLayout);
    EXPECT_EQ(tables->CockpitLayout->Pieces[9], (FCockpitPiece{9, 18, 1, 0}));
    EXPECT_EQ(tables->CockpitLayout->Images.size(), 8u);
}

TEST(FieldDrawingTablesTest, PortraitFaceFilesAreTwoBytesPlus70)
{
    FFieldDrawingTables tables;
    // The cast wraps at 256, so bytes 510 and 511 hold 254 and 255. Portrait n reads bytes 2n and
    // 2n + 1, which for portrait 3 are 6 and 7, giving files 76 and 77.
    for (std::size_t k = 0; k < tables.PortraitFaceFiles.size(); ++k)
        tables.PortraitFaceFiles[k] = static_cast<std::uint8_t>(k);
    EXPECT_EQ(tables.FaceFilesOfPortrait(0), (std::pair<std::int32_t, std::int32_t>{70, 71}));
    EXPECT_EQ(tables.FaceFilesOfPortrait(3), (std::pair<std::int32_t, std::int32_t>{76, 77}));
    // Portrait 255 reads bytes 510 and 511; 256 and negative numbers lie outside the table.
    EXPECT_EQ(tables.FaceFilesOfPortrait(255), (std::pair<std::int32_t, std::int32_t>{254 + 70, 255 + 70}));
    EXPECT_EQ(tables.FaceFilesOfPortrait(256), std::nullopt);
    EXPECT_EQ(tables.FaceFilesOfPortrait(-1), std::nullopt);
    // Twice this number does not fit a signed 32-bit integer, so the range has to be settled
    // without relying on a doubled 32-bit index.
    EXPECT_EQ(tables.FaceFilesOfPortrait(0x7FFFFFFF), std::nullopt);
}

TEST(FieldDrawingTablesTest, ThePausePictureIsTheListsFirstImage)
{
    struct FCase
    {
        const char* Name;
        FBytes List;
        std::string Error;
        std::int16_t Width = 0; // of the picture read
    };
    FBytes wrongWord = Support::WriteImageList(0, 0, 1, 1, {7});
    // In a list of one image the image's header starts at byte 8, so this spoils its first word
    // and leaves the count and offset before it intact.
    wrongWord[8] = 0x10;
    FBytes shortPixels = Support::WriteImageList(0, 0, 3, 2, {1, 2, 3, 4, 5, 6});
    shortPixels.pop_back();
    // With no texels the list ends with the image header, so dropping the last byte shortens the
    // header and not the pixels.
    FBytes headerShort = Support::WriteImageList(0, 0, 0, 0, {});
    headerShort.pop_back();
    // The texel count is the product of the stored sizes. A width of -1 with height 1 gives an
    // empty picture of width 0, while -1 times -1 asks for one texel that the list does not have.
    const std::vector<FCase> cases = {
        {"3 bytes", {1, 0, 0}, "an image list is cut short"},
        {"a header one byte short", headerShort, "an image list does not start with an image"},
        {"a first word other than 0x1100", wrongWord, "an image list does not start with an image"},
        {"a count that passes every list",
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         "an image list does not start with an image"},
        {"pixels one byte short", shortPixels, "an image list's pixels are cut short"},
        {"three images, the first read", Support::WriteImageList(5, 6, 3, 2, {1, 2, 3, 4, 5, 6}, 3), "", 3},
        {"a width of 0", Support::WriteImageList(5, 6, 0, 2, {}), "", 0},
        {"a width of -1", Support::WriteImageList(5, 6, -1, 1, {}), "", 0},
        {"two negative sizes ask for texels", Support::WriteImageList(5, 6, -1, -1, {}),
         "an image list's pixels are cut short"},
    };
    for (const FCase& test : cases)
    {
        const TResult<FPausePicture> picture = ReadPausePicture(test.List);
        EXPECT_EQ(picture.ErrorText(), test.Error) << test.Name;
        if (picture)
        {
            EXPECT_EQ(picture->Width, test.Width) << test.Name;
            EXPECT_EQ(picture->Texels.size(), test.Width == 3 ? 6u : 0u) << test.Name;
        }
    }
}

struct FReadCase
{
    const char* Name;
    // A function rather than a finished builder, so each disc is built only when its case runs.
    std::function<Support::FGameDiscBuilder()> Disc;
    EDiscIdentity Identity = EDiscIdentity::UsaDisc1;
    std::string Error;
};

TEST(FieldDrawingTablesTest, TheReadStopsAtTheFirstFault)
{
    const FFieldDrawingRow& row = UsaRow();
    // A compact row whose window pieces lie last: the built-in row's four sums would not cover them.
    FFieldDrawingRow compact;
    // Release is left at its default, and the reads through compactCatalogue look the row up as
    // UsaDisc1, so the two must agree.
    compact.PaletteRowAddress = row.PaletteRowAddress;
    compact.PausePictureAddress = row.PausePictureAddress;
    compact.SystemImagePlacements = 0;
    compact.PortraitPlacements = 100;
    compact.PortraitFaceFiles = 200;
    compact.ParticlePictures = 800;
    compact.Compass = {1400, 1420, 1500, 1600, 1700, 1800, 1900, 2000, 2100};
    compact.CursorRectangles = 2200;
    compact.WaitArrowRectangles = 2300;
    compact.PortraitTextureOrigins = 2400;
    compact.WindowTextPositions = 2500;
    compact.CockpitImages = 2600;
    compact.CockpitPieces = 2700;
    compact.WindowFramePieces = 4000;
    const FFieldDrawingCatalogue compactCatalogue{{compact}};

    const auto withProgram = [](const FFieldDrawingRow& r, std::uint64_t size)
    {
        return [r, size]
        { return Support::MakeFieldDrawingDisc(Support::FFieldProgramWriter(r, size), Kernel()); };
    };
    const auto withKernel =
        [&](Support::FFieldKernelTables kernel, std::uint32_t text = Support::FieldKernelTextBytes)
    {
        // The kernel is copied into the inner closure because the parameter no longer exists when
        // the case loop calls it. The row can be held by reference, as it lives in the catalogue.
        return [&row, kernel, text]
        { return Support::MakeFieldDrawingDisc(Support::FFieldProgramWriter(row), kernel, text); };
    };
    Support::FFieldKernelTables brokenPicture = Kernel();
    // Count 1 and offset 8 are well formed, but the image's first word is 0 instead of 0x1100.
    brokenPicture.ImageList = {1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Support::FFieldKernelTables notLzss = Kernel();
    notLzss.PackedPicture = FBytes{0xFF, 0xFF, 0xFF, 0x7F};
    const std::uint64_t least = Support::FieldProgramBytes(row);

    const std::vector<FReadCase> cases = {
        {"the whole program", withProgram(row, least), EDiscIdentity::UsaDisc1, ""},
        {"an undubbed disc", withProgram(row, least), EDiscIdentity::UsaUndubDisc2, ""},
        {"a Japanese disc", withProgram(row, least), EDiscIdentity::JpnDisc2,
         "no field drawing tables are known for this release"},
        {"a program one byte short", withProgram(row, least - 1), EDiscIdentity::UsaDisc1,
         "the Field program or the kernel is too short to hold the field's drawing tables"},
        {"a compact program one byte short of its last table",
         withProgram(compact, compact.WindowFramePieces + FieldDrawingExtent::WindowFramePieces - 1),
         EDiscIdentity::UsaDisc1,
         "the Field program or the kernel is too short to hold the field's drawing tables"},
        {"a kernel whose text ends inside the pause picture", withKernel(Kernel(), 0x403D7),
         EDiscIdentity::UsaDisc1,
         "the Field program or the kernel is too short to hold the field's drawing tables"},
        {"a kernel whose text holds the pause picture", withKernel(Kernel(), 0x403D8),
         EDiscIdentity::UsaDisc1, ""},
        {"no Field program", [] { return Support::FGameDiscBuilder(); }, EDiscIdentity::UsaDisc1,
         "the disc lacks the Field program"},
        {"an empty Field program record",
         [&]
         {
             // The record is present but its second number, the size, is 0; this must be reported
             // just like a missing program.
             Support::FGameDiscBuilder disc;
             disc.SetIndexRecord(1, row.FieldProgramFile, FDiscFileRecord{40, 0});
             return disc;
         },
         EDiscIdentity::UsaDisc1, "the disc lacks the Field program"},
        {"a broken pause picture", withKernel(brokenPicture), EDiscIdentity::UsaDisc1,
         "the pause's picture: an image list does not start with an image"},
        {"a pause picture that is no stream", withKernel(notLzss), EDiscIdentity::UsaDisc1,
         std::string(DecompressLzss(FBytes{0xFF, 0xFF, 0xFF, 0x7F}).ErrorText())},
    };
    for (const FReadCase& test : cases)
    {
        // No catalogue is passed, so these cases are measured against the built-in rows. Reads
        // through the compact row follow after the loop.
        const TResult<FFieldDrawingTables> tables = ReadFrom(test.Disc(), test.Identity);
        EXPECT_EQ(tables.ErrorText(), test.Error) << test.Name;
    }

    // The compact row reads whole at its own least size.
    const TResult<FFieldDrawingTables> compactTables =
        ReadFrom(withProgram(compact, Support::FieldProgramBytes(compact))(), EDiscIdentity::UsaDisc1,
                 compactCatalogue);
    EXPECT_TRUE(compactTables) << compactTables.ErrorText();
    EXPECT_EQ(ReadFrom(withProgram(compact, Support::FieldProgramBytes(compact) - 1)(),
                       EDiscIdentity::UsaDisc1, compactCatalogue)
                  .ErrorText(),
              "the Field program or the kernel is too short to hold the field's drawing tables");
}

TEST(FieldDrawingTablesTest, ALayoutFaultOfTheCockpitEndsTheRead)
{
    Support::FFieldProgramWriter program(UsaRow());
    // A 4 in the last field is a mapping the reader refuses. One such piece among the others fails
    // the whole read, and no partial tables come back.
    program.SetCockpitPiece(100, {0, 0, 0, 4});
    EXPECT_EQ(ReadFrom(Support::MakeFieldDrawingDisc(program, Kernel())).ErrorText(),
              "a cockpit instrument's piece has a texel mapping the field never sets");
}

TEST(FieldDrawingTablesTest, TheConsoleLoaderHandsOverTheTables)
{
    Support::FFieldProgramWriter program(UsaRow());
    TResult<Support::FOpenedGameDisc> disc =
        Support::OpenGameDisc(Support::MakeFieldDrawingDisc(program, Kernel()));
    ASSERT_TRUE(disc) << disc.ErrorText();
    const auto load = MakeFieldDrawingTablesLoader();
    // The program was written by the first disc's row but is loaded as the second disc, which
    // works because both rows hold the same offsets.
    TResult<std::unique_ptr<IFieldDrawingTables>> loaded =
        load(disc->Disc, disc->Index, disc->Executable, EDiscIdentity::UsaDisc2);
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    // The loader returns only the interface, so the concrete type is recovered here to look at a
    // field. The pointer is borrowed and loaded keeps ownership.
    const auto* tables = dynamic_cast<const FFieldDrawingTables*>(loaded->get());
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->PausePicture.Width, 2);
    EXPECT_EQ(load(disc->Disc, disc->Index, disc->Executable, EDiscIdentity::JpnDisc1).ErrorText(),
              "no field drawing tables are known for this release");
}

} // namespace
} // namespace Varnoth
