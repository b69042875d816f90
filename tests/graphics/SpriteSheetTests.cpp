// Sprite sheets: the file's checks, frames drawn as console packets (positions, texture coordinates of
// mirrored and flipped parts, texture words, pad-button and picture codes), frames mirrored whole,
// frames replaced by the menus, pictures and their key, the texture regions the sheets use, and text
// pictures from the message font.

#include "core/graphics/SpriteSheet.h"

#include "core/text/GlyphCharacterMap.h"
#include "core/text/MesFont.h"
#include "tests/support/graphics/SpriteSheetWriter.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The texture fields get one fixed page and palette, from which the expected words and keys below
// are worked out. Mirror, Flip and Picture keep the struct's defaults, so a test sets just those
// it is about.
FSheetPart Part(std::int16_t u, std::int16_t v, std::int16_t width, std::int16_t height, std::int16_t x,
                std::int16_t y)
{
    FSheetPart part;
    part.U = u;
    part.V = v;
    part.Width = width;
    part.Height = height;
    part.X = x;
    part.Y = y;
    part.Depth = 1;
    part.ClutX = 0x130;
    part.ClutY = 300;
    part.PageX = 320;
    part.PageY = 256;
    return part;
}

// A file starts with a frame count and a word that must be 0, followed by an offset word for each
// frame; a frame starts with its part count. A file that announces two frames but ends after one
// offset is reported for its table, before any frame is looked at.
TEST(SpriteSheetParse, RefusesWhatIsNoSheet)
{
    const FBytes good = Support::BuildSpriteSheetFile({{Part(1, 2, 3, 4, 5, 6)}, {}});
    FBytes secondWordOne = good;
    secondWordOne[2] = 1;
    FBytes framePastEnd = Support::BuildSpriteSheetFile({{}});
    // The value is size - 3, less than the file's length, and still has to lie past the end:
    // offsets do not count from the file's first byte but from further on.
    StoreU16Le(framePastEnd.data() + 4, static_cast<std::uint16_t>(framePastEnd.size() - 3));
    FBytes tooManyParts = Support::BuildSpriteSheetFile({{}});
    // Byte 6 is the part count of the sole frame, right behind its table entry. 0x8000 parts need
    // far more bytes than the file has.
    StoreU16Le(tooManyParts.data() + 6, 0x8000);
    const FBytes onePart = Support::BuildSpriteSheetFile({{Part(1, 2, 3, 4, 5, 6)}});
    FBytes cutPart(onePart.begin(), onePart.end() - 1);

    const std::vector<std::pair<FBytes, std::string>> cases = {
        {{}, "not a sprite sheet"},
        {{0, 0, 0}, "not a sprite sheet"},
        {secondWordOne, "not a sprite sheet"},
        {{2, 0, 0, 0, 6, 0}, "the sprite sheet's frame table runs past its end"},
        {framePastEnd, "a sprite sheet's frame starts past its end"},
        {tooManyParts, "a sprite sheet's frame runs past its end"},
        {cutPart, "a sprite sheet's frame runs past its end"},
    };
    for (const auto& [bytes, error] : cases)
        EXPECT_EQ(FSpriteSheet::Parse(bytes).ErrorText(), error) << bytes.size() << " bytes";

    // Four zero bytes are a valid sheet: a count of 0 and the zero word, with no table behind
    // them. Three bytes are refused above.
    const TResult<FSpriteSheet> empty = FSpriteSheet::Parse(FBytes{0, 0, 0, 0});
    ASSERT_TRUE(empty) << empty.ErrorText();
    EXPECT_TRUE(empty->Frames.empty());
}

// Negative values show that the signed fields keep their sign, and the empty frame between two
// others has to keep its place, since frames are used by number.
TEST(SpriteSheetParse, ReadsEveryPartField)
{
    FSheetPart first = Part(-1, 300, 16, 8, -20, 7);
    first.Depth = 2;
    first.ClutX = -16;
    first.ClutY = 511;
    first.PageX = 960;
    first.PageY = 768;
    first.Mirror = 7; // any byte but 0 is set
    first.Flip = 0;
    FSheetPart second = Part(0, 0, 1, 1, 0, 0);
    second.Flip = 255;
    const FBytes file = Support::BuildSpriteSheetFile({{first, second}, {}, {second}});
    const TResult<FSpriteSheet> sheet = FSpriteSheet::Parse(file);
    ASSERT_TRUE(sheet) << sheet.ErrorText();
    ASSERT_EQ(sheet->Frames.size(), 3u);
    // From here the parts stand for the expected result. The file holds 7 and 255, and parsing
    // turns both into 1.
    first.Mirror = 1;
    second.Flip = 1;
    EXPECT_EQ(sheet->Frames[0], (std::vector<FSheetPart>{first, second}));
    EXPECT_TRUE(sheet->Frames[1].empty());
    EXPECT_EQ(sheet->Frames[2], (std::vector<FSheetPart>{second}));
    // A part read from a file shows video memory, which -1 marks; 0 would already name the sheet's
    // first picture.
    EXPECT_EQ(sheet->Frames[0][0].Picture, -1);
}

// A packet's corners as "x,y u,v" each, in vertex order.
std::vector<std::string> Corners(const FGpuPacket& packet)
{
    std::vector<std::string> corners;
    for (const FGpuVertex& v : packet.Vertices)
        corners.push_back(JoinText(v.X, ',', v.Y, ' ', static_cast<int>(v.U), ',', static_cast<int>(v.V)));
    return corners;
}

// Parts are drawn at 100,50, so the offset -3 gives x 97 and the width 16 gives 113. Mirroring
// swaps the screen positions and starts u one texel earlier, 9 to 25 instead of 10 to 26. At u 0
// there is no earlier texel, so the range becomes 0 to 15. Flipping treats v the same way.
TEST(SpriteSheetDraw, PartsBecomeTexturedQuads)
{
    struct FCase
    {
        const char* Name;
        FSheetPart Part;
        std::int32_t Scale;
        std::vector<std::string> Corners;
    };
    FSheetPart mirroredAt0 = Part(0, 20, 16, 8, -3, 4);
    mirroredAt0.Mirror = 1;
    FSheetPart mirroredAt10 = Part(10, 20, 16, 8, -3, 4);
    mirroredAt10.Mirror = 1;
    FSheetPart flippedAt0 = Part(10, 0, 16, 8, -3, 4);
    flippedAt0.Flip = 1;
    FSheetPart both = Part(10, 20, 16, 8, -3, 4);
    both.Mirror = both.Flip = 1;
    // Offset and size are scaled one by one and cut towards zero. At half scale y 5 becomes 2 and
    // the height 7 becomes 3, so the lower edge is 50 + 2 + 3 = 55; scaling their sum, 12, would
    // give 56. A negative scale turns the part around the drawing position: -3 becomes 3, and 103
    // - 16 = 87.
    const std::vector<FCase> cases = {
        {"plain",
         Part(10, 20, 16, 8, -3, 4),
         4096,
         {"97,54 10,20", "113,54 26,20", "97,62 10,28", "113,62 26,28"}},
        {"mirrored from u 0: u 0 to width - 1",
         mirroredAt0,
         4096,
         {"113,54 0,20", "97,54 15,20", "113,62 0,28", "97,62 15,28"}},
        {"mirrored from u 10: u 9 to 9 + width",
         mirroredAt10,
         4096,
         {"113,54 9,20", "97,54 25,20", "113,62 9,28", "97,62 25,28"}},
        {"flipped from v 0", flippedAt0, 4096, {"97,62 10,0", "113,62 26,0", "97,54 10,7", "113,54 26,7"}},
        {"mirrored and flipped", both, 4096, {"113,62 9,19", "97,62 25,19", "113,54 9,27", "97,54 25,27"}},
        {"half scale: -5 x 2048 / 4096 is -2",
         Part(10, 20, 16, 7, -5, 5),
         2048,
         {"98,52 10,20", "106,52 26,20", "98,55 10,27", "106,55 26,27"}},
        {"double scale",
         Part(10, 20, 16, 8, -3, 4),
         8192,
         {"94,58 10,20", "126,58 26,20", "94,74 10,28", "126,74 26,28"}},
        {"negative scale",
         Part(10, 20, 16, 8, -3, 4),
         -4096,
         {"103,46 10,20", "87,46 26,20", "103,38 10,28", "87,38 26,28"}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSpriteSheet sheet;
        sheet.Frames = {{c.Part}};
        // One packet is there beforehand, so that a draw which cleared the list would show; the
        // new packet is at index 1.
        std::vector<FGpuPacket> packets(1); // drawing appends
        EXPECT_EQ(sheet.DrawFrame(0, 100, 50, c.Scale, packets), 1);
        ASSERT_EQ(packets.size(), 2u);
        const FGpuPacket& packet = packets[1];
        EXPECT_EQ(Corners(packet), c.Corners);
        EXPECT_EQ(packet.Code, 0x2D);
        for (const FGpuVertex& vertex : packet.Vertices)
            EXPECT_TRUE(vertex.Red == 128 && vertex.Green == 128 && vertex.Blue == 128);
        // The palette column counts in units of 16 and the row starts at bit 6: 19 | 19200. In the
        // page word below, 320 / 64 is 5, 0x10 stands for row 256 and the depth starts at bit 7.
        EXPECT_EQ(packet.Clut, (0x130 >> 4) | (300 << 6));
        EXPECT_EQ(packet.Texpage, 5 | 0x10 | (1 << 7));
        EXPECT_EQ(packet.GlyphCode, 0);
        EXPECT_EQ(packet.ShoulderButton, 0);
        EXPECT_EQ(packet.InterpolationId, 0u);
        EXPECT_EQ(packet.Space, GpuSpace::Screen);
    }
}

// 0x10 in the page word adds 256 rows and 0x800 adds 512, so row 768 sets both. The column is cut
// to its page: 1023 / 64 = 15. Palette row 1000 needs ten bits, and (1000 << 6) | 63 = 64063 still
// fits a 16-bit word.
TEST(SpriteSheetDraw, TextureWordsReachThePortsOwnRows)
{
    FSheetPart part = Part(0, 0, 8, 8, 0, 0);
    part.Depth = 2;
    part.PageX = 1023; // the page's bits only
    part.PageY = 512;
    part.ClutX = 1008;
    part.ClutY = 1000;
    EXPECT_EQ(SheetPartTexpageWord(part), 15 | (2 << 7) | 0x800);
    part.PageY = 256 + 512;
    EXPECT_EQ(SheetPartTexpageWord(part), 15 | 0x10 | (2 << 7) | 0x800);
    EXPECT_EQ(SheetPartClutWord(part), 63 | (1000 << 6));
    EXPECT_EQ(DecodeClutWordExtended(SheetPartClutWord(part)), (FClutPosition{1008, 1000}));
    EXPECT_EQ(DecodeTexpageWordExtended(SheetPartTexpageWord(part)).Y, 768);
}

TEST(SpriteSheetDraw, PadButtonFramesAndPictures)
{
    FSpriteSheet sheet;
    // 360 frames reach past 357, the highest number with a pad code here, and make 360 the first
    // number without a frame. Two parts in each show which packet gets the code.
    for (int i = 0; i < 360; ++i)
        sheet.Frames.push_back({Part(0, 0, 4, 4, 0, 0), Part(4, 0, 4, 4, 4, 0)});
    // A picture is named in the packet's code as 512 plus its number, here 512 + 3 = 515. It goes
    // on the packet of the part that shows it, wherever that part stands in the frame.
    sheet.Frames[3][0].Picture = 3;
    struct FCase
    {
        std::int32_t Frame;
        std::int16_t FirstCode, LastCode;
        std::uint8_t Shoulder;
    };
    // The shoulder mark, unlike the pad code, goes on both packets of frames 356 and 357. Frame
    // 248, just below the button frames, gets neither.
    const std::vector<FCase> cases = {
        {3, 515, 0, 0},  {249, 0, 32, 0}, {250, 0, 128, 0}, {251, 0, 16, 0},
        {252, 0, 64, 0}, {356, 0, 4, 1},  {357, 0, 8, 1},   {248, 0, 0, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Frame);
        std::vector<FGpuPacket> packets;
        ASSERT_EQ(sheet.DrawFrame(c.Frame, 0, 0, 4096, packets), 2);
        EXPECT_EQ(packets[0].GlyphCode, c.FirstCode);
        EXPECT_EQ(packets[1].GlyphCode, c.LastCode) << "the pad code goes on the last part only";
        EXPECT_EQ(packets[0].ShoulderButton, c.Shoulder);
        EXPECT_EQ(packets[1].ShoulderButton, c.Shoulder);
    }
    std::vector<FGpuPacket> packets;
    // A number without a frame is no error: both draw calls return 0 and add nothing.
    EXPECT_EQ(sheet.DrawFrame(-1, 0, 0, 4096, packets), 0);
    EXPECT_EQ(sheet.DrawFrame(360, 0, 0, 4096, packets), 0);
    EXPECT_EQ(sheet.DrawFrameEx(360, 0, 0, 4096, true, false, packets), 0);
    EXPECT_TRUE(packets.empty());
    // 12 is 4 | 8, and both of those have a code, yet it has none: the mode is matched as a whole
    // value, not bit by bit.
    EXPECT_FALSE(GlyphCodeForDrawMode(0));
    EXPECT_FALSE(GlyphCodeForDrawMode(12));
    EXPECT_TRUE(GlyphCodeForDrawMode(4) && GlyphCodeForDrawMode(8));
}

// The mirroring turns about the drawing position: the x offset -3 becomes 3 and the width runs
// back from there, 103 to 87, with u starting at 9 instead of 10. On a part with Mirror set the
// two cancel: u runs from 10 to 26 again and x rises from 87 to 103. Across y, 50 - 4 = 46 runs
// back to 38 and v starts at 19.
TEST(SpriteSheetDraw, WholeFramesMirrored)
{
    FSheetPart mirrored = Part(10, 20, 16, 8, -3, 4);
    mirrored.Mirror = 1;
    struct FCase
    {
        const char* Name;
        FSheetPart Part;
        bool MirrorX, MirrorY;
        std::vector<std::string> Corners;
    };
    const std::vector<FCase> cases = {
        {"not mirrored: as DrawFrame",
         Part(10, 20, 16, 8, -3, 4),
         false,
         false,
         {"97,54 10,20", "113,54 26,20", "97,62 10,28", "113,62 26,28"}},
        {"across x: the offset and the width negated, u one earlier",
         Part(10, 20, 16, 8, -3, 4),
         true,
         false,
         {"103,54 9,20", "87,54 25,20", "103,62 9,28", "87,62 25,28"}},
        {"across y",
         Part(10, 20, 16, 8, -3, 4),
         false,
         true,
         {"97,46 10,19", "113,46 26,19", "97,38 10,27", "113,38 26,27"}},
        {"a mirrored part across x: mirrored twice",
         mirrored,
         true,
         false,
         {"87,54 10,20", "103,54 26,20", "87,62 10,28", "103,62 26,28"}},
        {"a mirrored part, not across",
         mirrored,
         false,
         false,
         {"113,54 9,20", "97,54 25,20", "113,62 9,28", "97,62 25,28"}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSpriteSheet sheet;
        sheet.Frames = {{c.Part}};
        std::vector<FGpuPacket> packets;
        ASSERT_EQ(sheet.DrawFrameEx(0, 100, 50, 4096, c.MirrorX, c.MirrorY, packets), 1);
        EXPECT_EQ(Corners(packets[0]), c.Corners);
        EXPECT_EQ(packets[0].Code, 0x2D);
    }
}

TEST(SpriteSheetFrames, DescribedReplacedAndLookedUp)
{
    FSpriteSheet sheet;
    FSheetPart eight = Part(40, 20, 8, 8, 0, 0);
    eight.PageX = 0x17F; // the page's own bits are kept apart from the rest
    eight.PageY = 0x1FF;
    FSheetPart four = eight;
    four.Depth = 0;
    sheet.Frames = {{eight, four}, {four}, {}};
    // The description comes from the first part, so the second part's depth of 0 does not show.
    // The column is the page's, 0x17F cut to 320, plus u shifted by 2 at depth 1 and by 4 at depth
    // 0: 330 here and 322 for the next frame. The row is 256 + 20 = 276.
    EXPECT_EQ(sheet.DescribeFrame(0), (FSheetFrameInfo{2, 1, 0x130, 300, 0x140 + (40 >> 2), 0x100 + 20}));
    EXPECT_EQ(sheet.DescribeFrame(1), (FSheetFrameInfo{1, 0, 0x130, 300, 0x140 + (40 >> 4), 0x100 + 20}));
    EXPECT_EQ(sheet.DescribeFrame(2), FSheetFrameInfo{});
    // A number without a frame gives the same default as an empty frame, so a caller needs no
    // range check but cannot tell the two apart.
    EXPECT_EQ(sheet.DescribeFrame(3), FSheetFrameInfo{});
    EXPECT_EQ(sheet.DescribeFrame(-1), FSheetFrameInfo{});
    EXPECT_EQ(sheet.GetFrameParts(1).size(), 1u);
    EXPECT_TRUE(sheet.GetFrameParts(7).empty());

    std::vector<FSheetPart> parts = {four, four};
    // Setting frame 5 of a sheet with three frames grows it to six, and the gap is filled with
    // empty frames.
    EXPECT_TRUE(sheet.SetFrame(5, parts));
    EXPECT_TRUE(parts.empty()) << "the parts are taken over";
    ASSERT_EQ(sheet.Frames.size(), 6u);
    EXPECT_TRUE(sheet.Frames[3].empty() && sheet.Frames[4].empty());
    EXPECT_EQ(sheet.Frames[5].size(), 2u);
    parts = {eight};
    EXPECT_TRUE(sheet.SetFrame(1, parts));
    EXPECT_EQ(sheet.Frames[1], (std::vector<FSheetPart>{eight}));
    EXPECT_EQ(sheet.Frames.size(), 6u);

    parts = {eight};
    // The number has to be checked before the parts are taken over or the sheet grows; otherwise a
    // refused call would lose the caller's parts.
    EXPECT_FALSE(sheet.SetFrame(65536, parts));
    EXPECT_FALSE(sheet.SetFrame(-1, parts));
    EXPECT_EQ(parts.size(), 1u) << "a refused frame leaves the parts with the caller";
    EXPECT_EQ(sheet.Frames.size(), 6u);
}

// A picture's number is its position in the sheet, counted from 0. AddPicture works out the key
// itself: the 99 the picture arrives with has no part in the hash and is replaced in the stored
// copy.
TEST(SpriteSheetPictures, AddedWithTheirKeyAndShownByNumber)
{
    FSheetPicture picture{3, 2, {0x0000, 0x7FFF, 0x8000, 0xFFFF, 0x1234, 0x0001}, 99};
    // FNV-1a over whole values: one step for 3, one for 2, one for each texel.
    EXPECT_EQ(AddPictureHash(picture), 0xA12493C62645C3AFull);
    FSpriteSheet sheet;
    EXPECT_EQ(sheet.AddPicture(picture), 0);
    // A picture without texels is accepted and takes a number too.
    EXPECT_EQ(sheet.AddPicture(FSheetPicture{}), 1);
    ASSERT_TRUE(sheet.Picture(0));
    EXPECT_EQ(sheet.Picture(0)->Hash, 0xA12493C62645C3AFull);
    EXPECT_EQ(sheet.Picture(0)->Texels, picture.Texels);
    EXPECT_EQ(sheet.Picture(1)->Hash, AddPictureHash(FSheetPicture{}));
    EXPECT_FALSE(sheet.Picture(2));
    EXPECT_FALSE(sheet.Picture(-1));

    // A one-pixel change, or the same texels at another width, give other keys.
    FSheetPicture changed = picture;
    changed.Texels[5] = 2;
    EXPECT_NE(AddPictureHash(changed), AddPictureHash(picture));
    // Width and height go into the hash ahead of the texels, so 3 x 2 and 2 x 3 differ although
    // their six texels are the same.
    FSheetPicture reshaped = picture;
    reshaped.Width = 2;
    reshaped.Height = 3;
    EXPECT_NE(AddPictureHash(reshaped), AddPictureHash(picture));

    // Filled by resizing, since just the number of pictures matters. A refused picture leaves the
    // list at its size.
    sheet.Pictures.resize(MostSheetPictures);
    EXPECT_EQ(sheet.AddPicture(picture), -1) << "past the numbers a packet's code can carry";
    EXPECT_EQ(sheet.Pictures.size(), MostSheetPictures);
}

// A region is the box around the texels used by parts with the same page, depth and palette, both
// ends included. The first two parts cover u 0 to 15 and 16 to 23, which makes one box up to
// 23,15. The wide part has another palette row and so its own key; its 250 + 20 is cut at the
// page's last texel, 255. A part with a picture and a part of width 0 add nothing.
TEST(SpriteSheetRegions, ThePartsThatShowVideoMemoryMerged)
{
    FSpriteSheet menu;
    FSheetPart upper = Part(0, 0, 16, 16, 0, 0);
    FSheetPart touching = Part(16, 0, 8, 8, 0, 0);
    FSheetPart wide = Part(250, 250, 20, 20, 0, 0);
    wide.ClutY = 301;
    FSheetPart shown = Part(100, 100, 8, 8, 0, 0);
    shown.Picture = 0;
    FSheetPart empty = Part(100, 100, 0, 8, 0, 0);
    menu.Frames = {{upper, touching}, {wide, shown, empty}};

    // A part in rows 768 and on, with its palette in row 600: the port's own area.
    FSpriteSheet own;
    FSheetPart high = Part(8, 4, 4, 4, 0, 0);
    high.PageX = 128;
    high.PageY = 768;
    high.ClutX = 32;
    high.ClutY = 600;
    own.Frames = {{high}};

    const std::vector<FSpriteSheet> sheets = {menu, own};
    const std::vector<FTextureRegion> regions = BuildSpriteSheets(sheets);
    const TextureKey menuKey = EncodeTextureKey({320, 256, ColourDepthIndex8, 0}, {0x130, 300});
    const TextureKey wideKey = EncodeTextureKey({320, 256, ColourDepthIndex8, 0}, {0x130, 301});
    const TextureKey highKey = EncodeTextureKey({128, 768, ColourDepthIndex8, 0}, {32, 600});
    std::vector<FTextureRegion> expected = {FTextureRegion(menuKey, 0, 0, 23, 15),
                                            FTextureRegion(wideKey, 250, 250, 255, 255),
                                            FTextureRegion(highKey, 8, 4, 11, 7)};
    // The regions come back sorted, and how keys compare depends on their encoding, so the
    // expected list is sorted too instead of relying on the order written here.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(regions, expected);
    EXPECT_EQ(DecodeTextureKeyPage(highKey).Y, 768);
    EXPECT_EQ(DecodeTextureKeyClut(highKey).Y, 600);
    EXPECT_NE(highKey, EncodeTextureKey(DecodeTexpageWord(SheetPartTexpageWord(high)),
                                        DecodeClutWord(SheetPartClutWord(high))))
        << "the console's decoders would name a page in rows 256-511";
    EXPECT_TRUE(BuildSpriteSheets({}).empty());
}

// A font whose glyph A has ink in glyph columns 0 to 2 of row 5 (an outline 5 columns wide), and B in
// columns 8 to 10 of that row, so that its ink reaches the cell's last column.
FMesFont TextFont()
{
    Support::FFontFileLayout layout;
    // Pixels are given as row and column. The outline adds one pixel on each side, so three ink
    // columns become five, and row 5 of the glyph is row 6 of the picture.
    layout.Glyphs[Support::OneByteFontCode(CharacterToGlyphCode('A')->Code)] =
        Support::GlyphWithPixels({{5, 0}, {5, 1}, {5, 2}});
    layout.Glyphs[Support::OneByteFontCode(CharacterToGlyphCode('B')->Code)] =
        Support::GlyphWithPixels({{5, 8}, {5, 9}, {5, 10}});
    // The blank gets a glyph without ink, so that the font has it; '~' gets none and serves as the
    // character the font lacks.
    layout.Glyphs[Support::OneByteFontCode(CharacterToGlyphCode(' ')->Code)] = FGlyphRows{};
    TResult<FMesFont> font = Support::MakeTestFont(layout);
    EXPECT_TRUE(font) << font.ErrorText();
    return std::move(*font);
}

// A picture's texels as rows of digits (the colour table maps value v to v).
std::vector<std::string> Rows(const FSheetPicture& picture)
{
    // Texels lie row by row. One digit for each works for values 0 to 9, which covers the identity
    // table's 0 to 3.
    std::vector<std::string> rows;
    for (std::int32_t r = 0; r < picture.Height; ++r)
    {
        std::string row;
        for (std::int32_t c = 0; c < picture.Width; ++c)
            row += static_cast<char>('0' + picture.Texels[static_cast<std::size_t>(r * picture.Width + c)]);
        rows.push_back(row);
    }
    return rows;
}

TEST(SpriteSheetText, GlyphOutlinesJoinedIntoAPicture)
{
    const FMesFont font = TextFont();
    const std::vector<std::uint16_t> identity = {0, 1, 2, 3};

    // Two glyphs of five used columns: the second starts on the first's last column.
    const FSheetPicture two = BuildTextSheetFrame(font, identity, "AA");
    // 5 + 5 - 1, since the shared column counts once.
    EXPECT_EQ(two.Width, 9);
    EXPECT_EQ(two.Height, 13);
    // The key is left at 0; it is worked out when the picture is added to a sheet.
    EXPECT_EQ(two.Hash, 0u);
    // The glyphs touch three of the thirteen rows: outline above and below, ink between. In the
    // ink row the shared fifth column is outline for both glyphs, which leaves the single 2 in the
    // middle.
    std::vector<std::string> expected(13, "000000000");
    expected[5] = expected[7] = "222222222";
    expected[6] = "233323332";
    EXPECT_EQ(Rows(two), expected);

    // B's ink lies in its last used column, where A's outline joins it: the outline does not cover it.
    const FSheetPicture joined = BuildTextSheetFrame(font, identity, "BA");
    // B uses four columns, one of outline and three of ink, so the width is 4 + 5 - 1 = 8. In the
    // fourth column B's ink meets A's outline and the 3 has to win over the 2; an outline drawn
    // over it would cut the ink row in two.
    expected.assign(13, "00000000");
    expected[5] = expected[7] = "22222222";
    expected[6] = "23333332";
    EXPECT_EQ(Rows(joined), expected);

    // A blank advances by its width in pixels and parts the glyphs; a character the font lacks is a
    // blank too.
    const FSheetPicture spaced = BuildTextSheetFrame(font, identity, "A A~A");
    // The width class counts in units of four pixels. Blanks share no column with their
    // neighbours, so the three outlines keep five columns each.
    const std::int32_t blank =
        4 * font.GlyphWidthClass(Support::OneByteFontCode(CharacterToGlyphCode(' ')->Code));
    EXPECT_EQ(spaced.Width, 3 * 5 + 2 * blank);

    // Colours through the table, values past it transparent.
    const FSheetPicture coloured =
        BuildTextSheetFrame(font, std::vector<std::uint16_t>{0, 0x7C00, 0x03E0}, "BA");
    // Asserted because the indexes below are row * 8 + column and would name other texels at
    // another width.
    ASSERT_EQ(coloured.Width, 8);
    // The table has three entries, so value 2 gets the last one, while value 3 becomes 0 instead
    // of reading past the table.
    EXPECT_EQ(coloured.Texels[5 * 8 + 0], 0x03E0) << "an outline";
    EXPECT_EQ(coloured.Texels[6 * 8 + 1], 0) << "ink beside ink is 3, past the table";
    EXPECT_EQ(coloured.Texels[0], 0);
    // An empty table makes the whole picture transparent but keeps its size of 5 x 13; an empty
    // text gives a width of 0.
    EXPECT_EQ(BuildTextSheetFrame(font, {}, "A").Texels, std::vector<std::uint16_t>(5 * 13, 0));
    EXPECT_EQ(BuildTextSheetFrame(font, identity, "").Width, 0);
}

} // namespace
} // namespace Varnoth
