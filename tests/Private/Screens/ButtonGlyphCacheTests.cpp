/*
 * Checks how button pictures in a screen list give way to pictures of the input style in use,
 * which a fake style object supplies. A button first becomes a name, kept in a slot until the
 * style, its revision or the face-button swap changes. The name is then looked up among the
 * pictures in the cache's own video memory, and drawn there if missing. Last, primitives are cut,
 * moved or retextured to sample it: Texture.Source is 0 for the game's memory and 1 for the
 * cache's. Placed pictures stay in a cache, so tests that count them start with a fresh one.
 */
#include "Private/Screens/ButtonGlyphCache.h"

#include "core/graphics/SpriteSheet.h"
#include "core/graphics/TextureKey.h"
#include "tests/support/Private/Screens/FakeButtonGlyphs.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FFakeButtonGlyphs;

// Button indices, as used for the fake style's Buttons array. Packets and glyph codes carry masks
// instead: Cross is 14 here and 0x20 there.
constexpr int Cross = 14;
constexpr int Circle = 13;

// A textured quad over x0..x1, y0..y0 + 12 whose u runs with x from u0; vertices top-left, top-right,
// bottom-left, bottom-right.
FScreenPrimitive TextQuad(float x0, float x1, float y0, float u0 = 0)
{
    // The flags and blend modes are set to values other than zero, so a test can see whether a cut
    // part or a glyph took them over from the quad.
    FScreenPrimitive quad;
    quad.VertexCount = 4;
    quad.Textured = 1;
    quad.HasTexelBounds = 1;
    quad.SemiTransparent = 1;
    quad.SemiMode = 2;
    quad.Texture.Page.BlendMode = 1;
    const float xs[4] = {x0, x1, x0, x1};
    const float ys[4] = {y0, y0, y0 + 12, y0 + 12};
    for (std::size_t i = 0; i < 4; ++i)
    {
        quad.Vertices[i].X = xs[i];
        quad.Vertices[i].Y = ys[i];
        // One texel to one unit of x. A quad from 10 to 110 with u0 64 runs from u 64 to 164, so
        // the texel under any x can be worked out after a cut.
        quad.Vertices[i].U = u0 + (xs[i] - x0);
        quad.Vertices[i].V = i >= 2 ? 12.0f : 0.0f;
    }
    return quad;
}

// Taken over the four vertices, so the checks do not depend on the vertex order of the primitives
// that replacing produces.
float MinX(const FScreenPrimitive& p)
{
    return std::min({p.Vertices[0].X, p.Vertices[1].X, p.Vertices[2].X, p.Vertices[3].X});
}
float MaxX(const FScreenPrimitive& p)
{
    return std::max({p.Vertices[0].X, p.Vertices[1].X, p.Vertices[2].X, p.Vertices[3].X});
}
float MinY(const FScreenPrimitive& p)
{
    return std::min({p.Vertices[0].Y, p.Vertices[1].Y, p.Vertices[2].Y, p.Vertices[3].Y});
}
float MinU(const FScreenPrimitive& p)
{
    return std::min({p.Vertices[0].U, p.Vertices[1].U, p.Vertices[2].U, p.Vertices[3].U});
}

// A blank picture of that size placed under the kind and name, so that FindGlyphPicture finds it.
const FPlacedGlyphPicture& PlaceNamed(FButtonGlyphCache& cache, EGlyphStyle kind, const char* name,
                                      std::int32_t width, std::int32_t height, std::uint8_t variant = 0)
{
    const std::vector<std::uint16_t> texels(static_cast<std::size_t>(width * height), 0x8000);
    // The returned entry is the cache's own, which is why naming it here is enough for later
    // lookups. Callers read the reference before placing more pictures, or copy the entry.
    FPlacedGlyphPicture* placed = PlaceGlyphPicture(cache, width, height, texels);
    EXPECT_NE(placed, nullptr);
    placed->Kind = static_cast<std::uint8_t>(kind);
    placed->Name = name;
    placed->SizeVariant = variant;
    return *placed;
}

// Keyboard pictures: Cross "A", Circle "B", the d-pad W, D, S, A.
FFakeButtonGlyphs KeyboardGlyphs()
{
    FFakeButtonGlyphs glyphs;
    // Cross and the left button (7) share the name "A". The d-pad's joined name is "W|A|S|D", in
    // the order up, left, down, right, which is not the order of the indices 4 to 7.
    glyphs.Set(EGlyphStyle::Keyboard, {{Cross, "A"}, {Circle, "B"}, {4, "W"}, {5, "D"}, {6, "S"}, {7, "A"}});
    return glyphs;
}

// x counts from the left edge of the primitive, not of the screen: 20 on a quad starting at 10 is
// screen x 30. The game's own picture is 12 units wide in each record.
FButtonPictureRecord Button(std::int32_t entry, std::int16_t x, int button, std::int32_t groupEnd = 0,
                            std::int32_t shiftEnd = 0, std::uint8_t directional = 0)
{
    FButtonPictureRecord record;
    record.Entry = entry;
    record.X = x;
    record.Width = 12;
    record.Button = static_cast<EPadButton>(button);
    record.Directional = directional;
    // The group runs from the entry after the button up to, but not including, this index: with 3,
    // entries 1 and 2 move along and entry 3 stays.
    record.SecondEntry = groupEnd;
    // This one moves a single primitive, the one just before the index: with 4, entry 3 shifts
    // while entries 1 and 2 keep their places.
    record.OwnerValue = shiftEnd;
    return record;
}

// What one primitive of the resulting list should cover, and which memory it should sample: 0 the
// game's, 1 the glyph cache's.
struct FSpan
{
    float MinX, MaxX, MinY;
    std::uint16_t Source;
};

struct FReplaceCase
{
    const char* Name;
    std::vector<FScreenPrimitive> List;
    std::vector<FButtonPictureRecord> Records;
    // In texels, two to a screen unit: 24 texels fill the 12 units of the game's picture, 48 take
    // 24 units and push what follows by 12, and 16 take 8 units and pull it back by 4.
    std::int32_t WidthA; // of Cross's picture
    std::int32_t WidthB; // of Circle's and the d-pad's (W|A|S|D)
    std::vector<FSpan> Expected;
    // Without a value a null pointer is passed. Otherwise each primitive of the list has one
    // entry; the pieces of a cut primitive become -1, and whole primitives keep their number at
    // their new place.
    std::optional<std::vector<std::int32_t>> Map = std::nullopt;
    std::vector<std::int32_t> ExpectedMap = {};
    // A position in the list, moved by the primitives added in front of it. In the last case it is
    // 3: the two cut lines before it each become three primitives and the one between them stays
    // one, giving 7.
    std::optional<std::uint32_t> Counter = std::nullopt;
    std::uint32_t ExpectedCounter = 0;
    bool GamePad = false;
};

TEST(ButtonGlyphCache, ReplacesButtonPicturesInsideTheirLines)
{
    // The quads after a line touch its right edge, as text continuing on that line would. The one
    // at 200 leaves a gap, and two more lie on a second line at y 40.
    const FScreenPrimitive line = TextQuad(10, 110, 20);
    const FScreenPrimitive after1 = TextQuad(110, 150, 20);
    const FScreenPrimitive after2 = TextQuad(150, 190, 20);
    const FScreenPrimitive apart = TextQuad(200, 240, 20);
    const FScreenPrimitive line2 = TextQuad(10, 110, 40);
    const FScreenPrimitive after3 = TextQuad(110, 150, 40);
    // In "two on one primitive" the records come right to left. Cross covers x 30 to 42 and grows
    // to 54; the piece from 42 to 70 moves to 54 to 82; Circle keeps its 12 units, now 82 to 94;
    // the rest ends at 122. In "indices past the list" the group end is cut to the list, the far
    // shift end and the record for entry 2 do nothing, and a primitive beyond the map's end counts
    // as -1.
    const std::vector<FReplaceCase> cases = {
        {"inside, 24 texels: a 12-unit glyph",
         {line},
         {Button(0, 20, Cross)},
         24,
         24,
         {{10, 30, 20, 0}, {30, 42, 20, 1}, {42, 110, 20, 0}}},
        {"inside, 32 texels: 16 units from the same left edge",
         {line},
         {Button(0, 20, Cross)},
         32,
         24,
         {{10, 30, 20, 0}, {30, 46, 20, 1}, {46, 114, 20, 0}}},
        {"wider than the game's picture",
         {line},
         {Button(0, 20, Cross)},
         48,
         24,
         {{10, 30, 20, 0}, {30, 54, 20, 1}, {54, 122, 20, 0}}},
        {"narrower than the game's picture",
         {line},
         {Button(0, 20, Cross)},
         16,
         24,
         {{10, 30, 20, 0}, {30, 38, 20, 1}, {38, 106, 20, 0}}},
        {"at the left edge: no left part",
         {line},
         {Button(0, 0, Cross)},
         24,
         24,
         {{10, 22, 20, 1}, {22, 110, 20, 0}}},
        {"reaching the right edge: no right part",
         {line},
         {Button(0, 88, Cross)},
         24,
         24,
         {{10, 98, 20, 0}, {98, 110, 20, 1}}},
        {"the d-pad",
         {line},
         {Button(0, 20, 4, 0, 0, 1)},
         24,
         24,
         {{10, 30, 20, 0}, {30, 42, 20, 1}, {42, 110, 20, 0}}},
        {"the game's own pictures",
         {line},
         {Button(0, 20, Cross), Button(0, 60, 4, 0, 0, 1)},
         24,
         24,
         {{10, 110, 20, 0}},
         std::nullopt,
         {},
         std::nullopt,
         0,
         true},
        {"the group after it shifts, the rest stays",
         {line, after1, after2, apart},
         {Button(0, 20, Cross, 3)},
         48,
         24,
         {{10, 30, 20, 0},
          {30, 54, 20, 1},
          {54, 122, 20, 0},
          {122, 162, 20, 0},
          {162, 202, 20, 0},
          {200, 240, 20, 0}}},
        {"a shift end moves one more",
         {line, after1, after2, apart},
         {Button(0, 20, Cross, 0, 4)},
         48,
         24,
         {{10, 30, 20, 0},
          {30, 54, 20, 1},
          {54, 122, 20, 0},
          {110, 150, 20, 0},
          {150, 190, 20, 0},
          {212, 252, 20, 0}},
         std::vector<std::int32_t>{5, 6, 7, 8},
         {-1, -1, -1, 6, 7, 8},
         2u,
         4},
        {"indices past the list",
         {line, after1},
         {Button(0, 20, Cross, 0x7FFFFFFF, 500), Button(2, 0, Cross, 1, 1)},
         48,
         24,
         {{10, 30, 20, 0}, {30, 54, 20, 1}, {54, 122, 20, 0}, {122, 162, 20, 0}},
         std::vector<std::int32_t>{3},
         {-1, -1, -1, -1},
         0u,
         0},
        {"two on one primitive",
         {line},
         {Button(0, 60, Circle), Button(0, 20, Cross)},
         48,
         24,
         {{10, 30, 20, 0}, {30, 54, 20, 1}, {54, 82, 20, 0}, {82, 94, 20, 1}, {94, 122, 20, 0}}},
        {"two on two lines",
         {line, after1, line2, after3},
         {Button(2, 40, Cross, 4), Button(0, 20, Cross, 2)},
         48,
         24,
         {{10, 30, 20, 0},
          {30, 54, 20, 1},
          {54, 122, 20, 0},
          {122, 162, 20, 0},
          {10, 50, 40, 0},
          {50, 74, 40, 1},
          {74, 122, 40, 0},
          {122, 162, 40, 0}},
         std::vector<std::int32_t>{0, 1, 2, 3},
         {-1, -1, -1, 1, -1, -1, -1, 3},
         3u,
         7},
    };
    for (const FReplaceCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FButtonGlyphCache cache;
        FFakeButtonGlyphs glyphs = c.GamePad ? Support::MakeGamePadGlyphs() : KeyboardGlyphs();
        // The names the records can ask for are placed beforehand at the widths of the case, so
        // the spans depend on these numbers and not on what the fake style would draw.
        PlaceNamed(cache, EGlyphStyle::Keyboard, "A", c.WidthA, 24);
        PlaceNamed(cache, EGlyphStyle::Keyboard, "B", c.WidthB, 24);
        PlaceNamed(cache, EGlyphStyle::Keyboard, "W|A|S|D", c.WidthB, 24);
        std::vector<FScreenPrimitive> list = c.List;
        std::optional<std::vector<std::int32_t>> map = c.Map;
        std::optional<std::uint32_t> counter = c.Counter;
        ReplaceButtonPictures(cache, list, c.Records, &glyphs, map ? &*map : nullptr,
                              counter ? &*counter : nullptr);

        // Asserted, because the loop below indexes the expected spans with the list's own size.
        ASSERT_EQ(list.size(), c.Expected.size());
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(MinX(list[i]), c.Expected[i].MinX);
            EXPECT_FLOAT_EQ(MaxX(list[i]), c.Expected[i].MaxX);
            EXPECT_FLOAT_EQ(MinY(list[i]), c.Expected[i].MinY);
            EXPECT_EQ(list[i].Texture.Source, c.Expected[i].Source);
        }
        if (map)
        {
            EXPECT_EQ(*map, c.ExpectedMap);
        }
        if (counter)
        {
            EXPECT_EQ(*counter, c.ExpectedCounter);
        }
        EXPECT_EQ(cache.Pictures.size(), 3u); // found, never drawn again
    }
}

TEST(ButtonGlyphCache, CutPartsKeepTheirTexelsAndTheGlyphTakesThePicture)
{
    FButtonGlyphCache cache;
    FFakeButtonGlyphs glyphs = KeyboardGlyphs();
    // Moves "A" away from u 0, so that a glyph quad that forgot the picture's place on the page
    // would fail below.
    PlaceNamed(cache, EGlyphStyle::Keyboard, "W", 200, 10); // fills most of the first shelf
    const FPlacedGlyphPicture& a = PlaceNamed(cache, EGlyphStyle::Keyboard, "A", 48, 24);
    ASSERT_EQ(a.X, 200);
    std::vector<FScreenPrimitive> list = {TextQuad(10, 110, 20, 64)};
    // Again given right to left, while the resulting pieces lie left to right.
    const std::vector<FButtonPictureRecord> records = {Button(0, 60, Circle), Button(0, 20, Cross)};
    PlaceNamed(cache, EGlyphStyle::Keyboard, "B", 24, 24);
    ReplaceButtonPictures(cache, list, records, &glyphs, nullptr, nullptr);
    ASSERT_EQ(list.size(), 5u);

    // The game's texels of each part where they lay: u follows the unshifted x.
    EXPECT_FLOAT_EQ(MinU(list[0]), 64);
    EXPECT_FLOAT_EQ(MinU(list[2]), 64 + 32); // from x 42, the end of the first button
    // The last piece is drawn from x 94 because "A" is 12 units wider than the picture it
    // replaces, yet its u is still counted from x 82, where its texels lay: 82 - 10 = 72.
    EXPECT_FLOAT_EQ(MinU(list[4]), 64 + 72); // from x 82
    EXPECT_EQ(list[0].SemiMode, 2);
    EXPECT_EQ(list[0].HasTexelBounds, 1);

    // The glyph keeps the quad's semi-transparency and blend mode. What belonged to the game's
    // texture goes: the palette, the texel bounds, the modulation, and the id that would pair it
    // with a primitive of another frame.
    const FScreenPrimitive& glyph = list[1];
    EXPECT_EQ(glyph.Texture.Source, 1);
    EXPECT_EQ(glyph.Texture.Page.ColourDepth, ColourDepthDirect);
    EXPECT_EQ(glyph.Texture.Page.X, 0);
    EXPECT_EQ(glyph.Texture.Page.BlendMode, 1);
    EXPECT_EQ(glyph.Texture.Palette, FClutPosition{});
    EXPECT_EQ(glyph.SemiTransparent, 1);
    EXPECT_EQ(glyph.SemiMode, 2);
    EXPECT_EQ(glyph.Modulate, 0);
    EXPECT_EQ(glyph.HasTexelBounds, 0);
    EXPECT_EQ(glyph.InterpolationId, 0u);
    // From the picture's left edge at 200 to 200 + 48. Its 24 rows cover 12 units of y, 20 to 32,
    // the same two texels to a unit as across.
    EXPECT_FLOAT_EQ(MinU(glyph), 200);
    EXPECT_FLOAT_EQ(std::max({glyph.Vertices[0].U, glyph.Vertices[1].U}), 248);
    EXPECT_FLOAT_EQ(glyph.Vertices[2].V, 24);
    EXPECT_FLOAT_EQ(MinY(glyph), 20);
    EXPECT_FLOAT_EQ(glyph.Vertices[2].Y, 32);
}

TEST(ButtonGlyphCache, ButtonPictureSlotsFollowTheStyle)
{
    FButtonGlyphCache cache;
    FFakeButtonGlyphs glyphs = KeyboardGlyphs();
    // Eighteen different keys fill the slots, although they ask for the same button: a slot
    // belongs to a key, not to a button.
    for (std::uint16_t key = 1; key <= 18; ++key)
        GetButtonPicture(cache, key, Cross, &glyphs);
    EXPECT_EQ(cache.ButtonPictureCount, 18);
    glyphs.Buttons[Circle].Text = "Nineteenth";
    const FButtonPictureEntry& nineteenth = GetButtonPicture(cache, 19, Circle, &glyphs);
    // With the slots full, a new key takes over the last one. Key 17 is still in the slot before
    // it, and key 1 is still found below.
    EXPECT_EQ(&nineteenth, &cache.ButtonPictures[17]);
    EXPECT_EQ(nineteenth.Name, "Nineteenth");
    EXPECT_EQ(cache.ButtonPictureCount, 18);
    EXPECT_EQ(cache.ButtonPictures[16].Key, 17);
    // Found again without asking the style: a changed answer does not show until the revision moves.
    glyphs.Buttons[Cross].Text = "Changed";
    EXPECT_EQ(GetButtonPicture(cache, 1, Cross, &glyphs).Name, "A");

    // Asking for slots has drawn nothing so far. This lookup draws and places "A", the one picture
    // counted further down.
    const FPlacedGlyphPicture* placed = FindGlyphPicture(cache, 0, "A", 0);
    ASSERT_NE(placed, nullptr);
    // A new revision empties the slots, so the count restarts at 1 and the name is asked for
    // again. The placed pictures are kept, since what "A" looks like under its kind has not
    // changed.
    glyphs.Revision = 2;
    EXPECT_EQ(GetButtonPicture(cache, 1, Cross, &glyphs).Name, "Changed");
    EXPECT_EQ(cache.ButtonPictureCount, 1);
    EXPECT_EQ(cache.Pictures.size(), 1u);
    EXPECT_EQ(FindGlyphPicture(cache, 0, "A", 0), &cache.Pictures[0]);

    // Another style object, or a changed swap, empties the slots too; without a style they are empty.
    FFakeButtonGlyphs other = glyphs;
    // Brings the count to 2, so the 1 after the next call shows that the slots were emptied and
    // not merely left alone.
    GetButtonPicture(cache, 2, Cross, &glyphs);
    GetButtonPicture(cache, 3, Cross, &other);
    EXPECT_EQ(cache.ButtonPictureCount, 1);
    // Setting the swap to the value it already has must not empty the slots; the change to true
    // after it does.
    SetFaceButtonSwap(cache, false);
    EXPECT_EQ(cache.ButtonPictureCount, 1);
    SetFaceButtonSwap(cache, true);
    EXPECT_EQ(cache.ButtonPictureCount, 0);
    // Without a style the entry comes back with kind 0 and an empty name, and the caller still
    // gets a valid reference.
    const FButtonPictureEntry& none = GetButtonPicture(cache, 2, Cross, nullptr);
    EXPECT_EQ(none.Kind, 0);
    EXPECT_EQ(none.Name, "");
}

TEST(ButtonGlyphCache, DPadPictureNames)
{
    FButtonGlyphCache cache;
    FFakeButtonGlyphs keys = KeyboardGlyphs();
    EXPECT_EQ(GetDPadPicture(cache, &keys).Name, "W|A|S|D");
    // The stamp is the style's revision plus one, as revision 7 with stamp 8 shows further down.
    EXPECT_EQ(GetDPadPicture(cache, &keys).Stamp, 2u);

    FFakeButtonGlyphs missing = KeyboardGlyphs();
    // One direction without a name is enough to give up the joined form, since a partial "W|A|D"
    // would name another picture.
    missing.Buttons[6].Text.clear();
    EXPECT_EQ(GetDPadPicture(cache, &missing).Name, "W"); // the up button's own name stays

    FFakeButtonGlyphs pad = Support::MakeGamePadGlyphs();
    EXPECT_EQ(GetDPadPicture(cache, &pad).Name, "DPad");
    pad.Revision = 7;
    // The name ends at the first underscore. Cut at the last one, this would give "DPad_Up"
    // instead of "DPad".
    pad.Buttons[4].Text = "DPad_Up_Two";
    const FButtonPictureEntry& again = GetDPadPicture(cache, &pad);
    EXPECT_EQ(again.Name, "DPad");
    EXPECT_EQ(again.Stamp, 8u);
    EXPECT_EQ(again.Key, DPadButtonKey);
}

TEST(ButtonGlyphCache, PlacesPicturesOnShelvesOfEightPagesThenRefuses)
{
    FButtonGlyphCache cache;
    const std::vector<std::uint16_t> full(256 * 256, 0x8001);
    // Refused in turn: a picture wider than the 256-texel page, one without any size, and one with
    // 15 texels where 4 x 4 needs 16. None of them may leave an entry behind.
    EXPECT_EQ(PlaceGlyphPicture(cache, 257, 4, std::vector<std::uint16_t>(257 * 4)), nullptr);
    EXPECT_EQ(PlaceGlyphPicture(cache, 0, 0, {}), nullptr);
    EXPECT_EQ(PlaceGlyphPicture(cache, 4, 4, std::vector<std::uint16_t>(15)), nullptr);
    EXPECT_TRUE(cache.Pictures.empty());

    // Shelves: a picture that does not fit across starts a new shelf below the tallest of the last.
    std::vector<std::uint16_t> small(200 * 30);
    // Each texel carries its own index, so the checks below can tell which source texel landed
    // where.
    for (std::size_t i = 0; i < small.size(); ++i)
        small[i] = static_cast<std::uint16_t>(0x8000 | i);
    // The entries are copied, because they are compared after further pictures have been placed.
    // The source may hold more texels than needed: 50 x 10 takes the first 500 of the 6,000.
    const FPlacedGlyphPicture first = *PlaceGlyphPicture(cache, 200, 30, small);
    const FPlacedGlyphPicture second = *PlaceGlyphPicture(cache, 50, 10, small);
    // 200 + 50 + 10 passes 256, so a new shelf starts at y 30, below the taller of the two
    // pictures beside each other.
    const FPlacedGlyphPicture third = *PlaceGlyphPicture(cache, 10, 10, small);
    EXPECT_EQ(std::make_pair(first.X, first.Y), std::make_pair(0, 0));
    EXPECT_EQ(std::make_pair(second.X, second.Y), std::make_pair(200, 0));
    EXPECT_EQ(std::make_pair(third.X, third.Y), std::make_pair(0, 30));
    EXPECT_EQ(cache.Vram.Texels[30 * 1024 + 1], small[1]);
    // Row 1 of the second picture starts at source index 50, so source rows are as long as the
    // picture is wide, whatever the vector holds.
    EXPECT_EQ(cache.Vram.Texels[1 * 1024 + 200], small[50]);

    // A picture too high for what is left of the page goes to the next; the eighth page is the last.
    for (std::int32_t page = 1; page < 8; ++page)
    {
        // The shelves on page 0 have used some of its height, so a full-page picture cannot go
        // there. Each one then takes a page to itself.
        const FPlacedGlyphPicture* placed = PlaceGlyphPicture(cache, 256, 256, full);
        ASSERT_NE(placed, nullptr);
        // Pages lie four across and two down: page 5 is at x 256, y 256.
        EXPECT_EQ(placed->PageX, (page % 4) * 256);
        EXPECT_EQ(placed->PageY, (page / 4) * 256);
        EXPECT_EQ(std::make_pair(placed->X, placed->Y), std::make_pair(0, 0));
    }
    EXPECT_EQ(cache.Vram.Texels[511 * 1024 + 1023], 0x8001);
    // Even one texel is refused once the eighth page is full. The room left on page 0 is not gone
    // back to.
    EXPECT_EQ(PlaceGlyphPicture(cache, 1, 1, full), nullptr);
    EXPECT_EQ(cache.Pictures.size(), 10u);
    // "Y" was never placed, and the lookup has no room left to draw it, so the answer is null and
    // callers must expect that.
    EXPECT_EQ(FindGlyphPicture(cache, 1, "Y", 0), nullptr);
}

// A sheet with frame 249 of two parts and pictures 0 and 1.
FSpriteSheet GlyphSheet()
{
    // The first part keeps its default values and the last one is filled in, so a test can see
    // which of a frame's parts was applied.
    FSpriteSheet sheet;
    FSheetPart first;
    FSheetPart last;
    last.U = 40;
    last.V = 8;
    last.Width = 16;
    last.Height = 12;
    last.Depth = 1;
    last.ClutX = 32;
    last.ClutY = 480;
    last.PageX = 640;
    last.PageY = 256;
    std::vector<FSheetPart> parts = {first, last};
    sheet.SetFrame(249, parts);
    std::vector<FSheetPart> none;
    // The frame exists but is empty, which has to leave a primitive as it was.
    sheet.SetFrame(250, none);
    // Two colours give two pictures with different contents, so picking the wrong picture would
    // show in the texels.
    for (std::uint16_t colour : {0x801F, 0x83E0})
    {
        FSheetPicture picture;
        picture.Width = 8;
        picture.Height = 4;
        picture.Texels.assign(32, colour);
        sheet.AddPicture(std::move(picture));
    }
    return sheet;
}

TEST(ButtonGlyphCache, AppliesGlyphCodes)
{
    FButtonGlyphCache cache;
    FFakeButtonGlyphs glyphs = KeyboardGlyphs();
    // Circle and Square answer in the PlayStation style while Cross stays a keyboard key, so one
    // list goes through both the sheet frames and the drawn pictures.
    glyphs.Set(EGlyphStyle::PlayStation, {{Circle, "Circle"}, {15, "Square"}});
    const FPlacedGlyphPicture wide = PlaceNamed(cache, EGlyphStyle::Keyboard, "A", 48, 12);
    const FSpriteSheet sheet = GlyphSheet();
    const std::vector<FSettingsRowItem> named = {{EGlyphStyle::Xbox, "", "Y"}, {EGlyphStyle::Xbox, "", ""}};

    // Nine equal quads, one for each outcome, with x from 100 to 124. The one at 7 loses its
    // texture flag below.
    std::vector<FScreenPrimitive> list(9, TextQuad(100, 124, 100));
    list[7].Textured = 0;
    const std::vector<FGlyphCodeRecord> records = {
        {0, 0x20, 0},                     // Cross by its mask: "A", scaled to 48 x 12 about the centre
        {1, 257, 0},                      // named picture 1 has no name
        {2, 256, 0},                      // named picture 0: Xbox "Y", drawn
        {3, 512 + 1, 0}, {4, 512 + 1, 0}, // one sheet picture, placed once
        {5, 0x40, 0},                     // Circle: the sheet frame the table names for it
        {6, 0x10, 0},                     // Square: frame 251, which has no parts
        {7, 0x20, 0},                     // not textured
        {8, 512 + 9, 0}, {8, 300, 0},     {8, 0x01, 0}, {99, 0x20, 0}, // nothing there
    };
    // A row holds the record's argument, the button's name and the sheet frame. The records pass
    // argument 0, so the last row must not be chosen for Circle. Square leads to the empty frame
    // 250.
    const FNamedGlyphFrame frames[] = {{0, "Circle", 249}, {0, "Square", 250}, {1, "Circle", 0}};
    ApplyGlyphCodes(cache, list, records, &glyphs, &sheet, frames, named);

    // The quad was 24 wide around x 112. The picture keeps that centre and is twice as wide: 88 to
    // 136.
    EXPECT_FLOAT_EQ(MinX(list[0]), 88);
    EXPECT_FLOAT_EQ(MaxX(list[0]), 136);
    EXPECT_FLOAT_EQ(MinY(list[0]), 103);
    EXPECT_EQ(list[0].Texture.Source, 1);
    EXPECT_FLOAT_EQ(MinU(list[0]), static_cast<float>(wide.X));

    EXPECT_EQ(list[1].Texture.Source, 0);
    // Pictures stand in the order they were placed: "A" from above, then "Y" for the named
    // picture, then the sheet's picture.
    ASSERT_GE(cache.Pictures.size(), 3u);
    EXPECT_EQ(cache.Pictures[1].Name, "Y");
    EXPECT_EQ(cache.Pictures[1].Kind, static_cast<std::uint8_t>(EGlyphStyle::Xbox));
    EXPECT_EQ(list[2].Texture.Source, 1);

    ASSERT_EQ(cache.Pictures.size(), 3u);
    const FPlacedGlyphPicture& image = cache.Pictures[2];
    EXPECT_EQ(image.FromImage, 1);
    // A picture from the sheet is known by its hash and not by a name, which is how the second
    // record with the same code finds it without placing it again.
    EXPECT_EQ(image.Identity, sheet.Pictures[1].Hash);
    // A picture's X and Y count within its page, so the page's corner is added first. Rows of the
    // memory are 1,024 texels apart.
    EXPECT_EQ(
        cache.Vram.Texels[static_cast<std::size_t>(image.PageY + image.Y) * 1024 + image.PageX + image.X],
        0x83E0);
    for (std::size_t i : {3u, 4u})
    {
        EXPECT_EQ(list[i].Texture.Source, 1);
        EXPECT_FLOAT_EQ(MinU(list[i]), static_cast<float>(image.X));
        EXPECT_FLOAT_EQ(MaxX(list[i]) - MinX(list[i]), 24); // not scaled
    }

    // The sheet's part: its page, depth and CLUT, the blend mode kept, the source and position too.
    const FScreenPrimitive& part = list[5];
    EXPECT_EQ(part.Texture.Source, 0);
    EXPECT_EQ(part.Texture.Page.X, 640);
    EXPECT_EQ(part.Texture.Page.Y, 256);
    EXPECT_EQ(part.Texture.Page.ColourDepth, ColourDepthIndex8);
    EXPECT_EQ(part.Texture.Page.BlendMode, 1);
    EXPECT_EQ(part.Texture.Palette, (FClutPosition{32, 480}));
    EXPECT_FLOAT_EQ(MinU(part), 40);
    // The part starts at u 40, v 8 and measures 16 x 12, so it ends at u 56, v 20. These are the
    // values of the frame's last part.
    EXPECT_FLOAT_EQ(std::max(part.Vertices[0].U, part.Vertices[1].U), 56);
    EXPECT_FLOAT_EQ(part.Vertices[3].V, 20);
    EXPECT_FLOAT_EQ(MinX(part), 100);

    // A named frame without parts leaves the primitive; so do the records naming nothing.
    const FScreenPrimitive untouched = TextQuad(100, 124, 100);
    // Three records name primitive 8: a sheet picture and a named picture past their ends, and a
    // mask that is no face button. None may change it.
    for (std::size_t i : {1u, 6u, 8u})
    {
        EXPECT_EQ(list[i].Texture, untouched.Texture) << i;
        EXPECT_FLOAT_EQ(MinU(list[i]), 0) << i;
    }
    EXPECT_EQ(list[7].Texture.Source, 0);
    EXPECT_EQ(cache.Pictures.size(), 3u);
}

TEST(ButtonGlyphCache, GamePadPicturesOutsideTheFrameTableAreDrawn)
{
    FButtonGlyphCache cache;
    FFakeButtonGlyphs pad = Support::MakeGamePadGlyphs();
    const FSpriteSheet sheet = GlyphSheet();
    std::vector<FScreenPrimitive> list(2, TextQuad(100, 124, 100));
    // Cross in the field's table at argument 0 (frame 249); at argument 2 it is not there.
    const std::vector<FGlyphCodeRecord> records = {{0, 0x20, 0}, {1, 0x20, 2}};
    ApplyGlyphCodes(cache, list, records, &pad, &sheet, FieldGlyphFrames(false), {});
    EXPECT_EQ(list[0].Texture.Source, 0);
    EXPECT_EQ(list[0].Texture.Page.X, 640);
    EXPECT_EQ(list[1].Texture.Source, 1);
    // The record found in the table places nothing and samples the game's memory. The other draws
    // the button's picture, with its argument as the size variant, so the same name at another
    // size is another picture.
    ASSERT_EQ(cache.Pictures.size(), 1u);
    EXPECT_EQ(cache.Pictures[0].Name, "Cross");
    EXPECT_EQ(cache.Pictures[0].SizeVariant, 2);

    // With the swap on, the mask 0x20 is another button and the table another.
    FButtonGlyphCache swapped;
    SetFaceButtonSwap(swapped, true);
    std::vector<FScreenPrimitive> again(1, TextQuad(100, 124, 100));
    ApplyGlyphCodes(swapped, again, std::vector<FGlyphCodeRecord>{{0, 0x20, 0}}, &pad, &sheet,
                    FieldGlyphFrames(true), {});
    // The expected name comes from the same mask with the swap on. Slot 0 holds it because the
    // cache is new and this is the first button asked for.
    EXPECT_EQ(swapped.ButtonPictures[0].Name, ButtonName(ButtonIndexOfMask(0x20, true)));
}

// A face-button picture: a 16 x 16 textured quad at (x, y) tagged with the mask.
FGpuPacket FacePacket(std::int16_t x, std::int16_t y, std::uint16_t tag, std::int16_t width = 16,
                      bool glyph = true)
{
    FGpuPacket packet;
    packet.Code = 0x2C;
    const std::int16_t xs[4] = {x, static_cast<std::int16_t>(x + width), x,
                                static_cast<std::int16_t>(x + width)};
    const std::int16_t ys[4] = {y, y, static_cast<std::int16_t>(y + 16), static_cast<std::int16_t>(y + 16)};
    for (std::size_t i = 0; i < 4; ++i)
    {
        packet.Vertices[i].X = xs[i];
        packet.Vertices[i].Y = ys[i];
    }
    packet.FaceButtonTag = tag;
    // A label carries its button's tag without being a picture, so its glyph code is 0. It belongs
    // to the button and has to move along with it.
    packet.GlyphCode = glyph ? static_cast<std::int16_t>(tag) : 0;
    return packet;
}

TEST(ButtonGlyphCache, FindsAndExchangesFaceButtonPictures)
{
    // The diamond: Triangle (0x80) top, Circle (0x40) right, Cross (0x20) bottom, Square (0x10) left.
    const std::vector<FGpuPacket> diamond = {FacePacket(100, 40, 0x80), FacePacket(130, 70, 0x40),
                                             FacePacket(100, 100, 0x20), FacePacket(70, 70, 0x10)};
    FFakeButtonGlyphs nintendo; // the right button says "A", the bottom "B", the top "X", the left "Y"
    // A picture goes to the place where the style has the button of that name. Cross says "A",
    // which is the right button, so it moves from the bottom to (130, 70); "B" goes to the bottom,
    // "X" to the top and "Y" to the left.
    nintendo.Set(EGlyphStyle::Nintendo, {{Cross, "A"}, {Circle, "B"}, {15, "X"}, {12, "Y"}});
    FFakeButtonGlyphs xbox;
    // The same names as above, but in this style "A" is the bottom button, "B" the right, "X" the
    // left and "Y" the top, which is where the pictures already are.
    xbox.Set(EGlyphStyle::Xbox, {{Cross, "A"}, {Circle, "B"}, {15, "X"}, {12, "Y"}});
    FFakeButtonGlyphs doubled = xbox;
    // Two pictures cannot share one place, so nothing is moved at all rather than exchanging the
    // remaining two.
    doubled.Buttons[Circle].Text = "A";
    const FFakeButtonGlyphs pad = Support::MakeGamePadGlyphs();

    struct FCase
    {
        const char* Name;
        std::vector<FGpuPacket> Packets;
        const FFakeButtonGlyphs* Style;
        std::vector<std::pair<std::int16_t, std::int16_t>> Expected; // first vertex of each packet
    };
    std::vector<FGpuPacket> withLabel = diamond;
    // Cross would move by (30, -30) and take the label with it, from x 50 to 100 over to 80 to 130
    // at y 70. Triangle's picture would then cover 70 to 86 there, so the whole exchange is
    // dropped.
    withLabel.push_back(FacePacket(50, 100, 0x20, 50, false)); // Cross's label, left of it
    std::vector<FGpuPacket> withShoulder = diamond;
    // One tag outside the four face buttons is enough to leave the entire set of packets as it
    // was.
    withShoulder.push_back(FacePacket(10, 10, 0x04));
    const std::vector<std::pair<std::int16_t, std::int16_t>> unchanged = {
        {100, 40}, {130, 70}, {100, 100}, {70, 70}};
    const std::vector<FCase> cases = {
        {"a clean exchange", diamond, &nintendo, {{70, 70}, {100, 100}, {130, 70}, {100, 40}}},
        {"the game's own pad: every slot to itself", diamond, &pad, unchanged},
        {"another style's names in the same places", diamond, &xbox, unchanged},
        {"two buttons on one place", diamond, &doubled, unchanged},
        {"a moved label would overlap a moved picture",
         withLabel,
         &nintendo,
         {{100, 40}, {130, 70}, {100, 100}, {70, 70}, {50, 100}}},
        {"a tag that is no face button",
         withShoulder,
         &nintendo,
         {{100, 40}, {130, 70}, {100, 100}, {70, 70}, {10, 10}}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FButtonGlyphCache cache;
        std::vector<FGpuPacket> packets = c.Packets;
        FindButtonPictures(cache, packets, c.Style);
        ASSERT_EQ(packets.size(), c.Expected.size());
        for (std::size_t i = 0; i < packets.size(); ++i)
        {
            EXPECT_EQ(packets[i].Vertices[0].X, c.Expected[i].first) << i;
            EXPECT_EQ(packets[i].Vertices[0].Y, c.Expected[i].second) << i;
            // A picture is moved and not stretched: the distance between its first and last vertex
            // stays the same.
            EXPECT_EQ(packets[i].Vertices[3].X - packets[i].Vertices[0].X,
                      c.Packets[i].Vertices[3].X - c.Packets[i].Vertices[0].X);
        }
    }
}

TEST(ButtonGlyphCache, AppliesButtonPicturesToListsAndPictures)
{
    Support::FTestQueue queue = Support::StartRecordingQueue(false);
    ASSERT_TRUE(queue.Queue);
    const std::shared_ptr<FVramTexture> glyphVram = MakeVramTexture(*queue.Queue);
    FFakeButtonGlyphs glyphs = KeyboardGlyphs();
    const FFakeButtonGlyphs pad = Support::MakeGamePadGlyphs();
    const std::vector<FButtonPictureRecord> records = {Button(0, 20, Cross)};

    {
        FButtonGlyphCache cache;
        std::vector<FScreenPrimitive> list = {TextQuad(10, 110, 20)};
        // Without a style there is nothing to draw, so neither the list changes nor is a snapshot
        // sent to the glyph texture.
        ApplyButtonPicturesToList(cache, list, records, nullptr, *glyphVram);
        EXPECT_EQ(list.size(), 1u);
        EXPECT_FALSE(glyphVram->HasSnapshot);
        ApplyButtonPicturesToList(cache, list, records, &glyphs, *glyphVram);
        EXPECT_EQ(list.size(), 3u);
        EXPECT_TRUE(glyphVram->HasSnapshot);
        EXPECT_EQ(glyphVram->SnapshotIdentity, cache.Vram.Identity);
    }

    // A new cache has video memory of its own, so the glyph texture, which last followed the other
    // cache's, must take a new snapshot.
    FButtonGlyphCache cache;
    // Set beforehand, so the call that replaces nothing can be seen to clear it.
    std::shared_ptr<FVramTexture> held = glyphVram;
    std::vector<FScreenPrimitive> list = {TextQuad(10, 110, 20), TextQuad(110, 150, 20)};
    std::vector<std::int32_t> map = {0, 1};
    std::uint32_t split = 2;
    // The game's own pictures: nothing replaced, the picture holds no glyph texture.
    EXPECT_FALSE(ApplyButtonPicturesToPicture(cache, list, &map, split, records, &pad, glyphVram, held));
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(list.size(), 2u);

    EXPECT_TRUE(ApplyButtonPicturesToPicture(cache, list, &map, split, records, &glyphs, glyphVram, held));
    EXPECT_EQ(held, glyphVram);
    EXPECT_EQ(list.size(), 4u);
    // The cut line becomes three primitives without a match, and the second quad keeps its number
    // 1 at its new index. The split after both moves from 2 to 4 with them.
    EXPECT_EQ(map, (std::vector<std::int32_t>{-1, -1, -1, 1}));
    EXPECT_EQ(split, 4u);
    // The texture has to follow the memory after the glyph was drawn into it. Sent earlier, the
    // snapshot would carry a lower write count and lack the picture.
    EXPECT_EQ(glyphVram->SnapshotWriteCount, cache.Vram.WriteCount);

    // Without a match map (no previous list) and without a glyph source.
    std::vector<FScreenPrimitive> fresh = {TextQuad(10, 110, 20)};
    std::uint32_t none = 0;
    EXPECT_TRUE(ApplyButtonPicturesToPicture(cache, fresh, nullptr, none, records, &glyphs, glyphVram, held));
    EXPECT_EQ(none, 0u);
    EXPECT_FALSE(
        ApplyButtonPicturesToPicture(cache, fresh, nullptr, none, records, nullptr, glyphVram, held));
    EXPECT_EQ(held, nullptr);
    // Still the three pieces of the earlier call: without a style the list is left alone, and just
    // the held texture is let go.
    EXPECT_EQ(fresh.size(), 3u);
}

} // namespace
} // namespace Varnoth
