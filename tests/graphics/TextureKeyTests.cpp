// Texture keys and regions: the decoders of the console's texture page and CLUT words, the 24-bit key,
// regions and their rectangles, the regions of the upload log, merging, and sampling textures out of
// video memory.

#include "core/graphics/TextureKey.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/TextureWindow.h"
#include "core/graphics/Vram.h"
#include "tests/graphics/VramTestSupport.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

using namespace VramTest;

// ---- Decoders and the key ----

TEST(TextureKeyWords, DecodeTexturePageWords)
{
    // Each word has two expected results because the two decoders must differ in one respect only:
    // the extended one also reads bit 11, which adds 512 to the page's Y. A word with bit 11 clear
    // has to give the same page from both.
    struct FCase
    {
        std::uint16_t Word;
        FTexturePage Plain, Extended;
    };
    // Bits 0-3 count 64-column steps of X, bit 4 adds 256 to Y, bits 5-6 give the fourth field and
    // bits 7-8 the depth, where 3 reads as 2. Thus 0x0835 has 5 in its low bits for X 320, bit 4
    // for Y 256, bit 5 for a fourth field of 1, and bit 11, which lifts Y to 768 in the extended
    // form.
    const FCase cases[] = {
        {0x0000, {0, 0, 0, 0}, {0, 0, 0, 0}},         {0x000F, {960, 0, 0, 0}, {960, 0, 0, 0}},
        {0x0010, {0, 256, 0, 0}, {0, 256, 0, 0}},     {0x0060, {0, 0, 0, 3}, {0, 0, 0, 3}},
        {0x0080, {0, 0, 1, 0}, {0, 0, 1, 0}},         {0x0100, {0, 0, 2, 0}, {0, 0, 2, 0}},
        {0x0180, {0, 0, 2, 0}, {0, 0, 2, 0}},         {0x0800, {0, 0, 0, 0}, {0, 512, 0, 0}},
        {0x0835, {320, 256, 0, 1}, {320, 768, 0, 1}}, {0xFFFF, {960, 256, 2, 3}, {960, 768, 2, 3}},
    };
    for (const FCase& c : cases)
    {
        EXPECT_EQ(DecodeTexpageWord(c.Word), c.Plain) << std::hex << c.Word;
        EXPECT_EQ(DecodeTexpageWordExtended(c.Word), c.Extended) << std::hex << c.Word;
    }
}

TEST(TextureKeyWords, DecodeClutWords)
{
    struct FCase
    {
        std::uint16_t Word;
        FClutPosition Plain, Extended;
    };
    // Bits 0-5 count 16-column steps of X and bits 6-14 are the row; the extended decoder adds 512
    // for bit 15. So 0x8041 is X 16 and row 1 when plain, row 513 when extended, while 0x7FFF
    // reaches row 511 in both.
    const FCase cases[] = {
        {0x0000, {0, 0}, {0, 0}},     {0x003F, {1008, 0}, {1008, 0}},
        {0x0040, {0, 1}, {0, 1}},     {0x7FFF, {1008, 511}, {1008, 511}},
        {0x8041, {16, 1}, {16, 513}}, {0xFFFF, {1008, 511}, {1008, 1023}},
    };
    for (const FCase& c : cases)
    {
        EXPECT_EQ(DecodeClutWord(c.Word), c.Plain) << std::hex << c.Word;
        EXPECT_EQ(DecodeClutWordExtended(c.Word), c.Extended) << std::hex << c.Word;
    }
}

// Checks the key's bit layout field by field, then the way back through both decoders, then the
// inputs that don't fit their fields. A change of layout has to keep encoder and decoders in step,
// and the literal keys below pin the bits themselves.
TEST(TextureKeyWords, KeysPackPageAndClutAndDecodeBack)
{
    // The page's Y is split over two bits that are not neighbours: 768 is 256 + 512, so bit 4 and
    // bit 7 are both set. The CLUT row takes the ten bits from 14 up, which ends the key at bit
    // 23.
    const TextureKey key = EncodeTextureKey({960, 768, ColourDepthIndex8, 2}, {1008, 1023});
    EXPECT_EQ(key & 0xF, 15u);
    EXPECT_EQ((key >> 4) & 1, 1u);
    EXPECT_EQ((key >> 5) & 3, 1u);
    EXPECT_EQ((key >> 7) & 1, 1u);
    EXPECT_EQ((key >> 8) & 0x3F, 63u);
    EXPECT_EQ(key >> 14, 1023u);
    // The page went in with a fourth field of 2 and comes back with 0, as the key has no bits for
    // it. Pages that differ only there share a key.
    EXPECT_EQ(DecodeTextureKeyPage(key), (FTexturePage{960, 768, ColourDepthIndex8, 0}));
    EXPECT_EQ(DecodeTextureKeyClut(key), (FClutPosition{1008, 1023}));

    struct FCase
    {
        FTexturePage Page;
        FClutPosition Clut;
        TextureKey Key;
    };
    // Values are divided, then masked, with no range check. X 70 and Y 300 give 70 / 64 = 1 and
    // 300 / 256 = 1, the same as 64 and 256. X 1024 gives 16, which masks to 0, and a depth of 7
    // keeps its low two bits, 3, hence 0x60.
    const FCase cases[] = {
        {{0, 0, 0, 0}, {0, 0}, 0},
        {{64, 256, 2, 0}, {16, 1}, 0x1 | 0x10 | 0x40 | 0x100 | 0x4000},
        {{70, 300, 0, 0}, {31, 512}, 0x1 | 0x10 | 0x100 | (512u << 14)}, // divisions truncate
        {{1024, 512, 0, 0}, {1024, 1024}, 0x80},                         // masked to their fields
        {{0, 0, 7, 0}, {0, 0}, 0x60},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(EncodeTextureKey(c.Page, c.Clut), c.Key) << std::hex << c.Key;

    EXPECT_EQ(DecodeTextureKeyPage(0x60).ColourDepth, ColourDepthDirect)
        << "depth bits 3 read as direct colour";
    EXPECT_EQ(DecodeTextureKeyPage(0x80).Y, 512);
    EXPECT_EQ(DecodeTextureKeyPage(0x90).Y, 768);
}

// ---- Regions ----

TEST(TextureRegions, ConstructorsAndRectangles)
{
    // The constructor takes a key and two inclusive corners, so a width is the last column minus
    // the first plus 1: 0 to 255 gives 256. Here 5 lies below 10, and the size is held at 1
    // instead of going to zero or wrapping round.
    const FTextureRegion backwards(0, 10, 20, 5, 19);
    EXPECT_EQ(backwards.U, 10);
    EXPECT_EQ(backwards.Width, 1) << "a corner below the first counts one texel";
    EXPECT_EQ(backwards.Height, 1);
    const FTextureRegion full(0, 0, 0, 255, 255);
    EXPECT_EQ(full.Width, 256);
    EXPECT_EQ(full, FTextureRegion::WholePage(0));

    struct FCase
    {
        const char* Name;
        FTextureRegion Region;
        FVramRect Rect;
    };
    const TextureKey page960 = EncodeTextureKey({960, 0, ColourDepthIndex4, 0}, {});
    // The wide fields are in texels relative to the page's origin, and may be negative or exceed
    // 256. When they are set, the rectangle comes from them and not from U, V, Width and Height,
    // which still cover the whole page here.
    FTextureRegion wide = FTextureRegion::WholePage(EncodeTextureKey({0, 256, ColourDepthIndex4, 0}, {}));
    wide.WideX = -96;
    wide.WideY = -3;
    wide.WideWidth = 320;
    wide.WideHeight = 7;
    FTextureRegion pastTheEnd(page960, 250, 0, 255, 3);
    // Corners within a page can't describe this region, so the width is set by hand after
    // construction: it runs from texel 250 to 259, four past the page's last column.
    pastTheEnd.Width = 10;
    // Rectangles are in 16-bit units, each holding four 4-bit, two 8-bit or one direct texel, and
    // a unit touched in part counts whole. Texels 250 to 259 touch units 62 to 64, so X is 960 +
    // 62 = 1022 and the width 3, though that passes column 1023. The wide case divides exactly:
    // -96 / 4 = -24, 320 / 4 = 80, and row 256 - 3 = 253.
    const FCase cases[] = {
        {"4-bit past the last column, not wrapped", pastTheEnd, {1022, 0, 3, 4}},
        {"4-bit inside a unit", FTextureRegion(page960, 1, 2, 2, 2), {960, 2, 1, 1}},
        {"8-bit",
         FTextureRegion(EncodeTextureKey({128, 256, ColourDepthIndex8, 0}, {}), 3, 4, 6, 4),
         {129, 260, 3, 1}},
        {"direct",
         FTextureRegion(EncodeTextureKey({512, 0, ColourDepthDirect, 0}, {}), 7, 8, 9, 10),
         {519, 8, 3, 3}},
        {"wide, starting left of the page", wide, {-24, 253, 80, 7}},
    };
    for (const FCase& c : cases)
    {
        const FVramRect r = c.Region.VramRect();
        EXPECT_EQ(r, c.Rect) << c.Name << ": " << r.X << "," << r.Y << " " << r.Width << "x" << r.Height;
    }
}

// Starts from two equal regions and changes one field of b at a time, copying a back in between,
// so that each comparison is decided by that field alone.
TEST(TextureRegions, OrderByEveryField)
{
    FTextureRegion a(5, 1, 1, 1, 1), b(5, 1, 1, 1, 1);
    EXPECT_EQ(a, b);
    b.WideX = -1;
    // Read as unsigned, -1 would be the largest value and b would sort after a.
    EXPECT_LT(b, a) << "wide x compares signed";
    b = a;
    b.Key = 4;
    EXPECT_LT(b, a);
    b = a;
    b.Height = 2;
    EXPECT_LT(a, b);
}

TEST(TextureRegions, UploadsClipToAPage)
{
    struct FCase
    {
        const char* Name;
        FVramRect Upload;
        FTexturePage Page;
        bool Found;
        FTextureRegion Expected;
    };
    // Builds the expected region directly, since the constructor takes no wide fields. Left at
    // their zero defaults, they stand for an upload that fits the page and so has no wide form.
    const auto region = [](std::uint8_t u, std::uint8_t v, std::uint16_t w, std::uint16_t h,
                           std::int16_t wx = 0, std::int16_t wy = 0, std::uint16_t ww = 0,
                           std::uint16_t wh = 0)
    {
        FTextureRegion r;
        r.U = u;
        r.V = v;
        r.Width = w;
        r.Height = h;
        r.WideX = wx;
        r.WideY = wy;
        r.WideWidth = ww;
        r.WideHeight = wh;
        return r;
    };
    const FTexturePage page960{960, 0, ColourDepthIndex4, 0};
    const FTexturePage page0{0, 0, ColourDepthIndex4, 0};
    // Uploads are in 16-bit units and regions in texels. From x -24 the upload also starts at
    // column 1000, 40 units into page 960: U is 160, 96 of its 320 texels fit, and the wide form
    // keeps all 320. Seen from page 0, it starts at -96 and ends at 56 * 4 = 224. Clipping rows
    // alone also fills the wide form, as in the case with 20 rows cut to 6.
    const FCase cases[] = {
        {"across the wrap from a negative x",
         {-24, 0, 80, 16},
         page960,
         true,
         region(160, 0, 96, 16, 160, 0, 320, 16)},
        {"a positive x does not reach across", {1000, 0, 80, 16}, page0, false, {}},
        {"the same upload from the page at 0",
         {-24, 0, 80, 16},
         page0,
         true,
         region(0, 0, 224, 16, -96, 0, 320, 16)},
        {"inside: no wide form", {10, 20, 8, 4}, page0, true, region(40, 20, 32, 4)},
        {"rows clipped to the page", {10, 250, 8, 20}, page0, true, region(40, 250, 32, 6, 40, 250, 32, 20)},
        {"rows above the page", {10, 250, 8, 4}, {0, 256, ColourDepthIndex4, 0}, false, {}},
        {"8-bit",
         {130, 256, 200, 2},
         {128, 256, ColourDepthIndex8, 0},
         true,
         region(4, 0, 252, 2, 4, 0, 400, 2)},
        {"direct", {300, 5, 10, 1}, {256, 0, ColourDepthDirect, 0}, true, region(44, 5, 10, 1)},
    };
    for (const FCase& c : cases)
    {
        const std::optional<FTextureRegion> found = ClipUploadToPage(c.Upload, c.Page);
        // A wrong presence ends the test here, before the region is looked at. The check below is
        // still needed for the cases that rightly find nothing.
        ASSERT_EQ(found.has_value(), c.Found) << c.Name;
        if (found)
        {
            EXPECT_EQ(*found, c.Expected)
                << c.Name << ": u " << int(found->U) << " v " << int(found->V) << " " << found->Width << "x"
                << found->Height << " wide " << found->WideX << "," << found->WideY << " " << found->WideWidth
                << "x" << found->WideHeight;
        }
    }
}

TEST(TextureRegions, TheUploadLogGivesRegions)
{
    FVram vram;
    const auto palette = std::vector<std::uint16_t>{1, 2, 3};
    // The three uploads each serve a purpose: the first starts left of column 0, the second is the
    // only 8-bit one, and the third lies wholly inside page 960. Later checks rely on this order,
    // as regions come out in the order of the log.
    vram.Upload(WithPalette(MakePatternImage(-24, 10, 80, 4), PixelKindIndex4, palette));
    vram.Upload(WithPalette(MakePatternImage(130, 300, 10, 10), PixelKindIndex8, palette));
    vram.Upload(WithPalette(MakePatternImage(970, 20, 4, 4), PixelKindIndex4, palette));

    std::vector<FTextureRegion> inPage;
    const TextureKey key960 = EncodeTextureKey({960, 0, ColourDepthIndex4, 0}, {32, 7});
    FUploadLog::RegionsInPage(vram, key960, inPage);
    // The first and third uploads match. The first gets in by wrapping, at (1000 - 960) * 4 = 160,
    // and the third at (970 - 960) * 4 = 40. The 8-bit upload is left out.
    ASSERT_EQ(inPage.size(), 2u);
    EXPECT_EQ(inPage[0].Key, key960) << "the key's CLUT bits are kept";
    EXPECT_EQ(inPage[0].U, 160);
    EXPECT_EQ(inPage[0].WideWidth, 320);
    EXPECT_EQ(inPage[1].U, 40);
    inPage.clear();
    FUploadLog::RegionsInPage(vram, EncodeTextureKey({960, 512, ColourDepthIndex4, 0}, {}), inPage);
    EXPECT_TRUE(inPage.empty()) << "pages in the port's rows";
    // The second upload does lie in this page, at 130,300, so its depth alone keeps it out.
    FUploadLog::RegionsInPage(vram, EncodeTextureKey({128, 256, ColourDepthDirect, 0}, {}), inPage);
    EXPECT_TRUE(inPage.empty()) << "only uploads of the page's depth";

    std::vector<FTextureUse> logged;
    // No page is given here, so each upload picks its own from its top left corner and its pixel
    // kind, with the CLUT bits left 0. An upload gives one region, even where it reaches into
    // further pages.
    FUploadLog::CollectRegions(vram, logged);
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0].Region.Key, EncodeTextureKey({0, 0, ColourDepthIndex4, 0}, {}))
        << "x -24 lies in the page at 0 when dividing toward zero";
    EXPECT_EQ(logged[0].Region.U, 0);
    EXPECT_EQ(logged[0].Region.Width, 224);
    EXPECT_EQ(logged[0].Region.WideX, -96);
    // Compares pointers, not colours: all three uploads carry the same palette values, so only
    // identity shows that the use shares the palette of its own log entry.
    EXPECT_EQ(logged[0].Palette.get(), vram.UploadLog[0].Palette.get());
    // The corner 130,300 rounds down to page 128,256. The remaining 2 units are 4 texels at 8
    // bits, and the remaining 44 rows are V.
    EXPECT_EQ(logged[1].Region.Key, EncodeTextureKey({128, 256, ColourDepthIndex8, 0}, {}));
    EXPECT_EQ(logged[1].Region.U, 4);
    EXPECT_EQ(logged[1].Region.V, 44);
    EXPECT_EQ(logged[2].Region.Key, EncodeTextureKey({960, 0, ColourDepthIndex4, 0}, {}));

    // A one-entry view of an image just uploaded.
    std::vector<FTextureUse> one;
    // The span points into the log's own storage, so nothing may be added to the log while such a
    // view is in use. Here the view lasts only for this call.
    FUploadLog::CollectRegions(FUploadLog(std::span<const FUploadLogEntry>(vram.UploadLog).subspan(2, 1)),
                               one);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].Region.U, 40);
}

// Expected lists are compared in order, so these cases fix the order of the output as well as the
// joins: the inputs with keys 2 and 1 come out as 1 and 2.
TEST(TextureRegions, MergeJoinsTouchingRegionsOfOneKey)
{
    const auto box = [](TextureKey key, std::uint8_t u, std::uint8_t v, std::uint16_t w, std::uint16_t h)
    {
        FTextureRegion r;
        r.Key = key;
        r.U = u;
        r.V = v;
        r.Width = w;
        r.Height = h;
        return r;
    };
    struct FCase
    {
        const char* Name;
        std::vector<FTextureRegion> In, Out;
    };
    FTextureRegion wideOne = box(1, 0, 0, 4, 4);
    wideOne.WideWidth = 99;
    // Regions touch when one's end, U + Width, reaches the other's start. Ends at 4 and starts at
    // 4 join, even at a corner, and the result is the bounding box, which may cover texels of
    // neither. A start at 5 leaves column 4 free and keeps them apart. In the second pass case the
    // two 5 x 5 boxes meet only through the strip from row 5 to 19, so joining must go on until
    // nothing changes.
    const FCase cases[] = {
        {"meeting at a corner", {box(1, 0, 0, 4, 4), box(1, 4, 4, 2, 2)}, {box(1, 0, 0, 6, 6)}},
        {"a gap of one column",
         {box(1, 0, 0, 4, 4), box(1, 5, 0, 2, 4)},
         {box(1, 0, 0, 4, 4), box(1, 5, 0, 2, 4)}},
        {"edge to edge", {box(1, 4, 0, 2, 4), box(1, 0, 0, 4, 4)}, {box(1, 0, 0, 6, 4)}},
        {"other keys stay apart",
         {box(2, 0, 0, 4, 4), box(1, 0, 0, 4, 4)},
         {box(1, 0, 0, 4, 4), box(2, 0, 0, 4, 4)}},
        {"a join that needs a second pass",
         {box(1, 0, 0, 5, 5), box(1, 0, 19, 5, 5), box(1, 3, 5, 1, 14)},
         {box(1, 0, 0, 5, 24)}},
        {"the wide form is dropped", {wideOne}, {box(1, 0, 0, 4, 4)}},
        {"nothing", {}, {}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(MergeTextureRegions(c.In), c.Out) << c.Name;
}

// Unlike merging, this joins regions of a key whatever the distance between them, and leaves a
// key's only region untouched, wide form included.
TEST(TextureRegions, UnionGivesOneBoundingRegionPerKey)
{
    FTextureRegion a(7, 10, 10, 19, 19), b(7, 0, 30, 4, 39), c(3, 5, 5, 5, 5);
    c.WideWidth = 12;
    const std::vector<FTextureRegion> regions = {a, b, c};
    const std::vector<FTextureRegion> out = UnionTextureRegionsByKey(regions);
    // Keys come out in ascending order, so c, given last, is first. For key 7 the columns run from
    // 0 to 19 and the rows from 10 to 39, which gives 20 x 30, although a and b don't touch.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], c) << "alone, it keeps its wide form";
    EXPECT_EQ(out[1].Key, 7u);
    EXPECT_EQ(out[1].U, 0);
    EXPECT_EQ(out[1].V, 10);
    EXPECT_EQ(out[1].Width, 20);
    EXPECT_EQ(out[1].Height, 30);
    EXPECT_EQ(out[1].WideWidth, 0);
}

// ---- Sampling video memory ----

TEST(TextureSampling, ColoursBecomeRgba)
{
    struct FCase
    {
        std::uint16_t Colour;
        FRgbaColour Rgba;
    };
    // Red is in the low five bits, then green, then blue. Each channel widens as (c << 3) | (c >>
    // 2), so 4 becomes 33, 16 becomes 132 and 31 becomes 255. Alpha is 0 for the word 0x0000
    // alone, 128 for other words with bit 15 set, and 255 for the rest; 0x8000 is therefore
    // half-transparent black.
    const FCase cases[] = {
        {0x0000, {0, 0, 0, 0}},         {0x8000, {0, 0, 0, 128}},   {0x0001, {8, 0, 0, 255}},
        {0x7FFF, {255, 255, 255, 255}}, {0x03E0, {0, 255, 0, 255}}, {0xFC00, {0, 0, 255, 128}},
        {0x0010, {132, 0, 0, 255}},     {0x0004, {33, 0, 0, 255}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ConsoleColourToRgba(c.Colour), c.Rgba) << std::hex << c.Colour;
}

TEST(TextureSampling, ClutsComeFromTheKeysRow)
{
    FVram vram;
    // Each column holds its own number plus 1, so an entry read back tells which column it came
    // from, and a 0 can't pass for a real entry. Row 700 below counts from 0x4000 to tell the two
    // rows apart.
    vram.UploadUntracked(MakeImage(
        0, 300, 1024, 1, [](std::int32_t, std::int32_t j) { return static_cast<std::uint16_t>(j + 1); }));
    vram.WriteRect(MakeImage(0, 700, 1024, 1,
                             [](std::int32_t, std::int32_t j)
                             { return static_cast<std::uint16_t>(0x4000 + j); }));
    std::array<std::uint16_t, 256> buffer{};

    // The key's depth sets the length, 16 entries for 4-bit and 256 for 8-bit. All calls share one
    // buffer, so each result is checked before the next call is made.
    const auto clut4 = ReadKeyClut(vram, EncodeTextureKey({0, 0, ColourDepthIndex4, 0}, {32, 300}), buffer);
    ASSERT_EQ(clut4.size(), 16u);
    EXPECT_EQ(clut4[0], 33);
    EXPECT_EQ(clut4[15], 48);

    const auto clut8 = ReadKeyClut(vram, EncodeTextureKey({0, 0, ColourDepthIndex8, 0}, {1008, 300}), buffer);
    ASSERT_EQ(clut8.size(), 256u);
    EXPECT_EQ(clut8[0], 1009);
    EXPECT_EQ(clut8[15], 1024);
    EXPECT_EQ(clut8[16], 1) << "columns wrap at 1,024";

    const auto port = ReadKeyClut(vram, EncodeTextureKey({0, 0, ColourDepthIndex4, 0}, {16, 700}), buffer);
    EXPECT_EQ(port[0], 0x4010) << "row 700 lies in the port's own area";

    // Direct texels are colours themselves, so the result is empty even though the key names a row
    // that holds data.
    EXPECT_TRUE(ReadKeyClut(vram, EncodeTextureKey({0, 0, ColourDepthDirect, 0}, {16, 300}), buffer).empty());
}

TEST(TextureSampling, TexelsThroughPageAndClut)
{
    FVram vram;
    // The CLUT row holds 0x1000 plus the index. An expected colour such as 0x1043 thus shows both
    // that the lookup took place and which index, 0x43, it used.
    vram.UploadUntracked(MakeImage(
        0, 480, 256, 1, [](std::int32_t, std::int32_t j) { return static_cast<std::uint16_t>(0x1000 + j); }));
    vram.UploadUntracked(MakeFilledImage(64, 10, 1, 1, 0x4321));
    vram.UploadUntracked(MakeFilledImage(1023, 20, 1, 1, 0xBEEF));
    vram.WriteRect(MakeFilledImage(64, 1020, 1, 1, 0x00AB));
    const FClutPosition clut{0, 480};
    const FTexturePage page4{64, 0, ColourDepthIndex4, 0}, page8{64, 0, ColourDepthIndex8, 0},
        direct{64, 0, ColourDepthDirect, 0};

    struct FCase
    {
        const char* Name;
        FTexturePage Page;
        std::int32_t U, V;
        std::uint16_t Index, Colour;
    };
    // Index is what the page gives before any CLUT, Colour what comes after it. For direct pages
    // they are equal. For depth 3 the raw unit is still returned as the index, but the colour is
    // 0. Rows add up before the lookup: -2 + 12 is row 10, 768 + 252 is row 1020, and 1000 + 30 is
    // past the last row.
    const FCase cases[] = {
        {"4-bit, lowest nibble first", page4, 0, 10, 1, 0x1001},
        {"4-bit, highest nibble", page4, 3, 10, 4, 0x1004},
        {"8-bit, low byte", page8, 0, 10, 0x21, 0x1021},
        {"8-bit, high byte", page8, 1, 10, 0x43, 0x1043},
        {"direct", direct, 0, 10, 0x4321, 0x4321},
        {"direct, columns wrap", {960, 0, ColourDepthDirect, 0}, 63, 20, 0xBEEF, 0xBEEF},
        {"a negative row wraps into the console area", {64, -2, ColourDepthDirect, 0}, 0, 12, 0x4321, 0x4321},
        {"the port's rows", {64, 768, ColourDepthDirect, 0}, 0, 252, 0x00AB, 0x00AB},
        {"rows past 1,023 read 0", {64, 1000, ColourDepthDirect, 0}, 0, 30, 0, 0},
        {"unknown depths give no colour", {64, 0, 3, 0}, 0, 10, 0x4321, 0},
    };
    for (const FCase& c : cases)
    {
        // This call takes u as 16 bits and the sampler takes 8. The cases keep U and V below 256,
        // so both calls address the same texel.
        EXPECT_EQ(vram.ReadPageTexel(c.Page, static_cast<std::uint16_t>(c.U), c.V), c.Index) << c.Name;
        EXPECT_EQ(SampleTextureTexel(vram, c.Page, clut, static_cast<std::uint8_t>(c.U),
                                     static_cast<std::uint8_t>(c.V)),
                  c.Colour)
            << c.Name;
    }
    // Texel 256 of page 0 is 256 / 4 = column 64, where the lowest nibble of 0x4321 is 1.
    EXPECT_EQ(vram.ReadPageTexel({0, 0, ColourDepthIndex4, 0}, 256, 10), 1)
        << "u may pass the page for wide regions";
    // 0xFFFF / 4 is 16383, which wraps to column 1023, and the remainder 3 picks the highest
    // nibble of 0xBEEF.
    EXPECT_EQ(vram.ReadPageTexel({0, 0, ColourDepthIndex4, 0}, 0xFFFF, 20), 0xB)
        << "u taken as 16 bits wraps";
}

// Holds the whole-window reader to the result of the single-texel path, so the two must change
// together. Errors common to both are left to the tests above.
TEST(TextureSampling, WindowsAreTheSampledTexelsInRgba)
{
    FVram vram;
    vram.UploadUntracked(
        MakeImage(0, 500, 16, 1,
                  [](std::int32_t, std::int32_t j) {
                      // The entries cover the three alpha values: entry 0 is fully transparent,
                      // entry 1 half-transparent black, and the rest opaque greys, as 0x0421 * j
                      // puts j in all three channels and 15 * 0x0421 leaves bit 15 clear.
                      return static_cast<std::uint16_t>(j == 0 ? 0 : j == 1 ? 0x8000 : 0x0421 * j);
                  }));
    vram.UploadUntracked(MakePatternImage(128, 0, 64, 256, 4));
    const FTexturePage page{128, 0, ColourDepthIndex4, 0};
    const FClutPosition clut{0, 500};
    const FRgbaImage window = ReadTextureWindow(vram, page, clut);
    ASSERT_EQ(window.Width, 256);
    ASSERT_EQ(window.Height, 256);
    // The loop below indexes the pixels without a bounds check, so a wrong size has to end the
    // test first.
    ASSERT_EQ(window.Pixels.size(), 256u * 256u * 4u);
    // Steps of 5 and 3 keep the test quick but still reach row and column 255. As 3 shares no
    // factor with 4, the columns visited fall on all four nibbles of a unit.
    for (std::int32_t v = 0; v < 256; v += 5)
        for (std::int32_t u = 0; u < 256; u += 3)
        {
            const FRgbaColour expected = ConsoleColourToRgba(SampleTextureTexel(
                vram, page, clut, static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v)));
            // Pixels are stored row by row, four bytes each in the order red, green, blue, alpha:
            // texel 3,5 starts at byte (5 * 256 + 3) * 4 = 5132.
            const std::uint8_t* p =
                &window.Pixels[(static_cast<std::size_t>(v) * 256 + static_cast<std::size_t>(u)) * 4];
            ASSERT_EQ((FRgbaColour{p[0], p[1], p[2], p[3]}), expected) << u << "," << v;
        }
}

} // namespace
} // namespace Varnoth
