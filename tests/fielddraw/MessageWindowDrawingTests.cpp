// The field message windows' drawing: the windows' listing, each window's box, cursor, face, frame, wait
// arrow and text quads with their interpolation ids, the tiled pictures through the texture window, the
// text written into video memory two lines to a band, the button pictures of the maps that name buttons,
// and a picture of a window with a face, a cursor and three lines.

#include "core/fielddraw/MessageWindowDrawing.h"

#include "core/field/FieldState.h"
#include "core/graphics/DrawList.h"
#include "core/graphics/Vram.h"
#include "core/text/GlyphCharacterMap.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fielddraw/LayerRaster.h"
#include "tests/support/graphics/SoftwareRasteriser.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// --- Reading primitives back ----------------------------------------------------------------------------

struct FPlace
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    // Test macros compare whole places at once with this operator, and the stream operator below
    // gives the text that a failed comparison prints. Without the latter, googletest would fall
    // back to printing raw bytes.
    friend bool operator==(const FPlace&, const FPlace&) = default;
};

std::ostream& operator<<(std::ostream& out, const FPlace& p)
{
    return out << "(" << p.X << ", " << p.Y << ", " << p.Width << " x " << p.Height << ")";
}

// Takes vertex 0 as the top-left and vertex 3 as the bottom-right corner, so it describes an
// upright rectangle only. A quad whose right edge lies left of its left edge comes out with a
// negative width, as a mirrored face would; the face test therefore compares vertices one by one.
FPlace PlaceOf(const FScreenPrimitive& p)
{
    const auto at = [](float v) { return static_cast<std::int32_t>(std::lround(v)); };
    return {at(p.Vertices[0].X), at(p.Vertices[0].Y), at(p.Vertices[3].X - p.Vertices[0].X),
            at(p.Vertices[3].Y - p.Vertices[0].Y)};
}

struct FUv
{
    std::int32_t U = 0;
    std::int32_t V = 0;

    friend bool operator==(const FUv&, const FUv&) = default;
};

std::ostream& operator<<(std::ostream& out, const FUv& uv)
{
    return out << "uv(" << uv.U << ", " << uv.V << ")";
}

// Vertex 0 by default, so the result is the texel shown at the quad's top-left corner, which tells
// which picture, frame or band a quad reads from.
FUv UvOf(const FScreenPrimitive& p, std::size_t vertex = 0)
{
    return {static_cast<std::int32_t>(std::lround(p.Vertices[vertex].U)),
            static_cast<std::int32_t>(std::lround(p.Vertices[vertex].V))};
}

// The texture block as (page x, page y, depth, blend, CLUT x, CLUT y).
struct FTexture
{
    std::int32_t PageX = 0;
    std::int32_t PageY = 0;
    std::int32_t Depth = 0;
    std::int32_t Blend = 0;
    std::int32_t ClutX = 0;
    std::int32_t ClutY = 0;

    friend bool operator==(const FTexture&, const FTexture&) = default;
};

std::ostream& operator<<(std::ostream& out, const FTexture& t)
{
    return out << "texture(" << t.PageX << ", " << t.PageY << ", " << t.Depth << ", " << t.Blend << ", "
               << t.ClutX << ", " << t.ClutY << ")";
}

// Flattens the nested page and palette records into one comparable value, so that a test can check
// a whole texture setting in a single line and see all six numbers when it fails.
FTexture TextureOf(const FScreenPrimitive& p)
{
    const FScreenTextureAttributes& t = p.Texture;
    return {t.Page.X, t.Page.Y, t.Page.ColourDepth, t.Page.BlendMode, t.Palette.X, t.Palette.Y};
}

bool SemiTransparent(const FScreenPrimitive& p)
{
    // Any flag above the low byte counts as translucent. The blend mode itself is asked for
    // separately through GetBlendMode, so a quad can carry a mode and still be opaque.
    return (GetBlendFlags(p) >> 8) != 0;
}

// What a primitive of a window is, by its texture: the box is the only flat one.
std::string KindOf(const FScreenPrimitive& p)
{
    // Has to come before the texture is looked at: a flat quad has no texture, so its page and
    // palette would say nothing about it.
    if (p.Textured == 0)
        return "box";
    // The textured kinds are told apart by colour depth and palette row. The rows tested here,
    // 240, 244 and 246, must agree with those the drawing uses; if a palette moves, every test
    // that sorts by kind is affected.
    const FTexture t = TextureOf(p);
    if (t.Depth == ColourDepthIndex8)
        return "face";
    if (t.ClutY == 244)
        return "frame";
    // The cursor and the arrow share the palette row, so width is the one thing left to part them.
    // It works because MakeTables gives the cursor 8 x 12 and the arrow 12 x 8; other sizes there
    // would need another rule here.
    if (t.ClutY == 246)
        return PlaceOf(p).Width == 12 ? "arrow" : "cursor"; // the arrow is 12 wide, the cursor 8
    if (t.ClutY == 240)
        return "text";
    // An unknown quad keeps a visible kind of its own, so that it turns up in a Summary and fails
    // the comparison instead of vanishing.
    return "?";
}

// The kinds of a layer in order, each run of one kind once.
std::string Summary(const FFieldLayer& layer)
{
    // For the window of Open, the 40 frame tiles shrink to one word "frame". Only neighbours are
    // joined: a kind that returns after another is written again, so frame, text, frame reads as
    // three words and a broken drawing order shows.
    std::string out;
    std::string last;
    for (const FScreenPrimitive& p : layer)
    {
        const std::string kind = KindOf(p);
        if (kind == last)
            continue;
        out += (out.empty() ? "" : " ") + kind;
        last = kind;
    }
    return out;
}

// The pointers lead into the given layer, so the layer must outlive the result and must not grow
// meanwhile. Keep the layer in a variable and don't pass the result of Draw directly if the quads
// are to be read afterwards.
std::vector<const FScreenPrimitive*> OfKind(const FFieldLayer& layer, const std::string& kind)
{
    std::vector<const FScreenPrimitive*> found;
    for (const FScreenPrimitive& p : layer)
        if (KindOf(p) == kind)
            found.push_back(&p);
    return found;
}

// --- The windows' scene ---------------------------------------------------------------------------------

FTypedGlyph Glyph(char character, std::int16_t x)
{
    // The lookup's result is dereferenced without a check, so the character must be one that the
    // map knows. LineOf leaves out spaces before it gets here.
    const FGlyphCode code = *CharacterToGlyphCode(character);
    return {code.Lead, code.Code, x, 0};
}

// A line of glyphs from a text, one glyph every `advance` units from `x`; the line's width is the x after
// its last glyph.
FMessageLine LineOf(const std::string& text, std::int16_t x = 0, std::int16_t advance = 3)
{
    FMessageLine line;
    for (const char c : text)
    {
        // A space makes no glyph but still moves the pen on, so "Go on" has four glyphs and the
        // width of five.
        if (c != ' ')
            line.Glyphs.push_back(Glyph(c, x));
        x = static_cast<std::int16_t>(x + advance);
    }
    line.X = x;
    return line;
}

// The drawing tables of these tests: 16 x 16 frame pieces cut from one 48 x 48 frame picture at the page's
// origin, the cursor's and the arrow's five frames side by side, a portrait origin per slot, and text
// areas whose positions are not page-aligned.
FFieldDrawingTables MakeTables()
{
    FFieldDrawingTables tables;
    // The index is the piece number used throughout these tests: 0 top-left, 1 right, 2 top-right,
    // 3 left, 4 bottom-left, 5 top, 6 bottom-right, 7 bottom. The middle square of the 3 x 3 grid,
    // at (16, 16), is used by none.
    tables.WindowFramePieces = {{{0, 0, 16, 16},
                                 {32, 16, 16, 16},
                                 {32, 0, 16, 16},
                                 {0, 16, 16, 16},
                                 {0, 32, 16, 16},
                                 {16, 0, 16, 16},
                                 {32, 32, 16, 16},
                                 {16, 32, 16, 16}}};
    // Frame s starts at u = 64 + 16s, right of the 48 texels of the frame picture, so frame 4 lies
    // at u 128. The cursor takes rows 0 to 11 and the arrow rows 16 to 23, hence the two never
    // share texels, and u alone names the frame.
    for (std::int16_t s = 0; s < 5; ++s)
    {
        tables.CursorRectangles[static_cast<std::size_t>(s)] = {static_cast<std::int16_t>(64 + 16 * s), 0, 8,
                                                                12};
        tables.WaitArrowRectangles[static_cast<std::size_t>(s)] = {static_cast<std::int16_t>(64 + 16 * s), 16,
                                                                   12, 8};
    }
    // Both coordinates differ from slot to slot, (48, 12) for slot 3, so a wrong slot shows in u
    // and in v. Portraits of 64 x 64 would overlap at these origins, which matters only when more
    // than one is uploaded; the picture test uploads one.
    for (std::uint8_t k = 0; k < 8; ++k)
        tables.PortraitTextureOrigins[k] = {static_cast<std::uint8_t>(16 * k),
                                            static_cast<std::uint8_t>(4 * k)};
    // Positions are in video memory words, and a texture page starts every 64 words across and
    // every 256 rows down. Window 0 at (330, 270) thus lies 10 words and 14 rows inside the page
    // (320, 256), which makes the drawing work out a real offset.
    tables.WindowTextPositions = {{{330, 270}, {448, 300}, {512, 20}, {600, 140}}};
    return tables;
}

// Ties a field state, the tables and the button records together for one test. Open fills in a
// window, the test changes what it is about, and then Draw or DrawText builds a new layer from the
// state as it stands at that moment.
struct FWindowScene
{
    // The font decides how glyph positions and line widths are read: with this one they are units
    // of 4 pixels. Tests that need pixel positions put ProportionalWindowFont in its place before
    // they draw.
    FWindowScene() : Tables(MakeTables()) { State().TextOptions.Font = &Support::WindowFont(); }

    FFieldState& State() { return *Fixture.State; }
    FFieldMessageWindow& Window(std::int32_t k)
    {
        // Unchecked, so k must be the index of an existing window; a negative one would turn into
        // a huge index. Tests of numbers out of range hand them to Draw, which passes them on
        // without coming through here.
        return State().MessageWindows[static_cast<std::size_t>(k)];
    }

    // Window k fully open at (40, 120), 240 x 72, with the face on the left, a choice cursor, the wait
    // arrow and a text window of 57 units and `textLines` lines, of which the first `lines` hold text.
    FFieldMessageWindow& Open(std::int32_t k, std::int32_t lines = 3, std::int32_t textLines = 4)
    {
        FFieldMessageWindow& w = Window(k);
        w.InUse = true;
        w.Order = 0;
        // Bit 0x40 is clear here, which is what lets the box and the frame be drawn.
        w.Flags = 0x01;
        // Zero means that opening is over. Any count above it, even 1, holds the text back while
        // the other parts are already drawn.
        w.OpenFrames = 0;
        w.X = 40;
        w.Y = 120;
        w.BoxWidth = 240;
        w.BoxHeight = 72;
        // Box is the rectangle at this moment, while BoxWidth and BoxHeight are the size the
        // window will reach. They agree because the window is fully open; tests of a growing
        // window change Box alone.
        w.Box = {40, 120, 240, 72};
        w.TextX = 40 + 8 + 68;
        w.TextY = 128;
        w.FaceShown = true;
        w.FaceSlot = 3;
        // The order is left, right, top, bottom, not x, y, width, height: a square of 64 x 64 from
        // (43, 124) to (107, 188).
        w.FaceArea = {43, 107, 124, 188};
        w.CursorShown = true;
        w.CursorX = 130;
        w.CursorY = 142;
        w.WaitArrowShown = true;
        w.WaitArrowX = 200;
        w.WaitArrowY = 176;
        // Replaces any text window left from an earlier Open, and with it the lines, the highlight
        // and the line count. The lines must be there before the loop below writes to them, and
        // `lines` must not exceed `textLines`.
        w.Text.emplace(57, textLines);
        for (std::int32_t i = 0; i < lines; ++i)
            w.Text->ShownLines[static_cast<std::size_t>(i)] = LineOf("line " + std::to_string(i));
        return w;
    }

    // Each call starts with an empty layer, so two calls can be compared. Extras belongs to the
    // scene instead and is handed over only on request; records from several calls add up in it,
    // and without the request the drawing gets a null list.
    FFieldLayer Draw(std::int32_t k, bool collectButtons = false)
    {
        FFieldLayer layer;
        FWindowDrawContext context{State(), Tables, layer, collectButtons ? &Extras : nullptr, &Buttons};
        DrawMessageWindow(context, k);
        return layer;
    }

    // Draws the text quads alone, so that they start at index 0 of the layer. The button records
    // refer to quads by index, which makes the numbers in the tests easy to follow.
    FFieldLayer DrawText(std::int32_t k, bool collectButtons = false)
    {
        FFieldLayer layer;
        FWindowDrawContext context{State(), Tables, layer, collectButtons ? &Extras : nullptr, &Buttons};
        DrawMessageWindowText(context, k);
        return layer;
    }

    Support::FFieldStateFixture Fixture;
    FFieldDrawingTables Tables;
    std::vector<FOverlayExtra> Extras;
    FButtonLine Buttons;
};

// --- The listing ----------------------------------------------------------------------------------------

TEST(MessageWindowOrderTest, ListsThePinnedWindowsFirstThenTheOthersFromTheNewest)
{
    struct FWindowCase
    {
        bool InUse;
        bool Pinned;
        std::int16_t Order;
    };
    struct FCase
    {
        const char* Name;
        std::array<FWindowCase, 4> Windows;
        std::vector<std::uint8_t> Expected;
    };
    // Take "pinned first in index order": windows 1 and 3 are pinned and come first as 1, 3,
    // although their orders 3 and 2 would sort them the other way. The rest follow by order,
    // window 0 with 0 and window 2 with 1, which gives 1, 3, 0, 2.
    const FCase cases[] = {
        {"none in use",
         {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {false, false, -1}}},
         {}},
        {"by age", {{{true, false, 2}, {true, false, 0}, {false, false, -1}, {true, false, 1}}}, {1, 3, 0}},
        {"pinned first in index order",
         {{{true, false, 0}, {true, true, 3}, {true, false, 1}, {true, true, 2}}},
         {1, 3, 0, 2}},
        {"window 0 pinned lies on top",
         {{{true, true, 1}, {true, false, 0}, {false, false, -1}, {false, false, -1}}},
         {0, 1}},
        {"equal ages in index order",
         {{{false, false, -1}, {true, false, 1}, {true, false, 0}, {true, false, 1}}},
         {2, 1, 3}},
        {"a free window is not listed, pinned or not",
         {{{false, true, 0}, {false, false, 0}, {true, false, 0}, {false, false, -1}}},
         {2}},
        {"an age outside 0-3 is listed only when pinned",
         {{{true, false, -1}, {true, false, 4}, {true, true, 7}, {true, false, 3}}},
         {2, 3}},
    };
    for (const FCase& c : cases)
    {
        std::array<FFieldMessageWindow, FieldMessageWindowCount> windows{};
        for (std::size_t k = 0; k < 4; ++k)
        {
            windows[k].InUse = c.Windows[k].InUse;
            windows[k].Pinned = c.Windows[k].Pinned;
            windows[k].Order = c.Windows[k].Order;
        }
        // Compares the first Count entries; what the array holds behind them is not part of the
        // result and isn't looked at.
        const FWindowOrder order = OrderMessageWindows(windows);
        EXPECT_EQ(std::vector<std::uint8_t>(order.Windows.begin(), order.Windows.begin() + order.Count),
                  c.Expected)
            << c.Name;
    }
}

// --- One window -----------------------------------------------------------------------------------------

TEST(MessageWindowDrawingTest, DrawsBoxCursorFaceFrameArrowAndTextAsTheWindowAsks)
{
    struct FCase
    {
        const char* Name;
        // A plain function pointer is enough, since the lambdas below capture nothing. Each one
        // gets the window that Open has just filled in and changes what its case is about.
        void (*Change)(FFieldMessageWindow&);
        const char* Expected;
    };
    // The expected strings give the order in the layer as well as the parts present: the text is
    // last, after the frame and the arrow. The flag values 0x41 and 0xE1 differ in other bits, so
    // the pair shows that 0x40 alone decides about box and frame.
    const FCase cases[] = {
        {"open and framed", [](FFieldMessageWindow&) {}, "box cursor face frame arrow text"},
        {"bit 0x40: no box and no frame", [](FFieldMessageWindow& w) { w.Flags = 0x41; },
         "cursor face arrow text"},
        {"bit 0x40 with the other bits", [](FFieldMessageWindow& w) { w.Flags = 0xE1; },
         "cursor face arrow text"},
        {"still opening: no text", [](FFieldMessageWindow& w) { w.OpenFrames = 3; },
         "box cursor face frame arrow"},
        {"the last opening frame still shows no text", [](FFieldMessageWindow& w) { w.OpenFrames = 1; },
         "box cursor face frame arrow"},
        {"no text window", [](FFieldMessageWindow& w) { w.Text.reset(); }, "box cursor face frame arrow"},
        {"no face, cursor or arrow",
         [](FFieldMessageWindow& w)
         {
             w.FaceShown = false;
             w.CursorShown = false;
             w.WaitArrowShown = false;
         },
         "box frame text"},
        {"bit 0x40 with nothing shown but the text",
         [](FFieldMessageWindow& w)
         {
             w.Flags = 0x41;
             w.FaceShown = false;
             w.CursorShown = false;
             w.WaitArrowShown = false;
         },
         "text"},
    };
    for (const FCase& c : cases)
    {
        // A new scene for each case, so that no change from an earlier case is carried over.
        FWindowScene scene;
        c.Change(scene.Open(1));
        EXPECT_EQ(Summary(scene.Draw(1)), c.Expected) << c.Name;
    }
}

TEST(MessageWindowDrawingTest, TheBoxIsAFlatQuadThatDarkensThePictureBehind)
{
    FWindowScene scene;
    scene.Open(0).Box = {50, 100, 200, 60};
    const FFieldLayer layer = scene.Draw(0);
    ASSERT_FALSE(layer.empty());
    const FScreenPrimitive& box = layer.front();
    EXPECT_EQ(box.Textured, 0);
    // The quad is one pixel short of the box at the top and at the bottom: y 100 becomes 101, and
    // the height 60 becomes 58. Left and right edges stay where they are.
    EXPECT_EQ(PlaceOf(box), (FPlace{50, 101, 200, 58}));
    for (const FScreenVertex& v : box.Vertices)
        EXPECT_EQ((FRgb{v.Red, v.Green, v.Blue}), (FRgb{136, 118, 84}));
    EXPECT_TRUE(SemiTransparent(box));
    // Mode 2 subtracts the quad's colour from what lies behind. With (136, 118, 84) red loses most
    // and blue least, so the picture behind gets darker and a little bluer.
    EXPECT_EQ(GetBlendMode(box), 2);
    // The clip rectangle is the whole of video memory, that is, the window's box is not clipped to
    // anything smaller.
    EXPECT_EQ(GetClipRect(box), (FScreenClipRect{0, 0, 1024, 512}));
}

TEST(MessageWindowDrawingTest, InterpolationIdsNameTheWindowThePieceAndTheTile)
{
    for (std::int32_t k = 0; k < 4; ++k)
    {
        FWindowScene scene;
        scene.Open(k);
        const FFieldLayer layer = scene.Draw(k);
        // The window's number is raised by one, so that window 0 doesn't run into 0, the value of
        // a quad without an id. Window 2 has the base 0x30000, its box 0x30001, its face 0x30002,
        // and tile 3 of its top edge (piece 5) 0x30603.
        const std::uint32_t base = static_cast<std::uint32_t>(k + 1) << 16;
        std::vector<std::uint32_t> frameIds;
        for (const FScreenPrimitive& p : layer)
        {
            const std::string kind = KindOf(p);
            if (kind == "box")
                EXPECT_EQ(p.InterpolationId, base + 1) << k;
            else if (kind == "face")
                EXPECT_EQ(p.InterpolationId, base + 2) << k;
            else if (kind == "frame")
                frameIds.push_back(p.InterpolationId);
            else
                EXPECT_EQ(p.InterpolationId, 0u) << kind << " of window " << k;
        }
        // Pieces 7 down to 0, each with its tiles counted from 0: the 224-pixel top and bottom edges take 14
        // tiles, the 54-pixel sides 4 (periods of 16), the corners one.
        std::vector<std::uint32_t> expected;
        // Indexed by piece number. An incomplete last period still takes a tile: 54 pixels hold
        // three periods of 16 and 6 pixels more, so the sides need 4.
        const std::uint32_t tiles[8] = {1, 4, 1, 4, 1, 14, 1, 14};
        // Counts down with an unsigned number: the test sees the value before the step, the body
        // the value after it. It therefore runs from 7 to 0 and stops without ever using the
        // wrapped value.
        for (std::uint32_t piece = 8; piece-- > 0;)
            for (std::uint32_t t = 0; t < tiles[piece]; ++t)
                expected.push_back((base + ((piece + 1) << 8)) | t);
        EXPECT_EQ(frameIds, expected) << k;
    }
}

// The smallest rectangle around a piece's tiles of non-zero size.
FPlace PieceBounds(const FFieldLayer& layer, std::int32_t window, std::int32_t piece)
{
    const auto id = static_cast<std::uint32_t>(((window + 1) << 16) + ((piece + 1) << 8));
    std::optional<FPlace> bounds;
    for (const FScreenPrimitive& p : layer)
    {
        // Clears the low byte, the tile's number, so that all tiles of the piece match one id.
        if (KindOf(p) != "frame" || (p.InterpolationId & ~0xFFu) != id)
            continue;
        const FPlace t = PlaceOf(p);
        if (t.Width == 0 || t.Height == 0)
            continue;
        if (!bounds)
        {
            bounds = t;
            continue;
        }
        // The right and bottom ends must be worked out before X and Y are lowered, because the old
        // width and height still count from the old corner. Swapping the steps would move the far
        // edge along with the near one.
        const std::int32_t right = std::max(bounds->X + bounds->Width, t.X + t.Width);
        const std::int32_t bottom = std::max(bounds->Y + bounds->Height, t.Y + t.Height);
        bounds->X = std::min(bounds->X, t.X);
        bounds->Y = std::min(bounds->Y, t.Y);
        bounds->Width = right - bounds->X;
        bounds->Height = bottom - bounds->Y;
    }
    // A piece without visible tiles yields a place of zeros, which differs from any real piece and
    // so fails the comparison instead of ending the test.
    return bounds.value_or(FPlace{});
}

TEST(MessageWindowDrawingTest, TheEightFramePiecesLieAroundTheBox)
{
    FWindowScene scene;
    scene.Open(0).Box = {40, 120, 240, 72};
    const FFieldLayer layer = scene.Draw(0);
    // X, Y, W, H = 40, 120, 240, 72; every picture 16 x 16.
    const FPlace expected[8] = {
        {32, 113, 16, 16},  // top-left: X - 8, Y - 7
        {272, 129, 16, 54}, // right: X + W - 8, Y + 9, H - 18 high
        {272, 113, 16, 16}, // top-right
        {32, 129, 16, 54},  // left
        {32, 183, 16, 16},  // bottom-left: Y + H - 9
        {48, 113, 224, 16}, // top: X + 8, W - 16 wide
        {272, 183, 16, 16}, // bottom-right
        {48, 183, 224, 16}, // bottom
    };
    for (std::int32_t piece = 0; piece < 8; ++piece)
        EXPECT_EQ(PieceBounds(layer, 0, piece), expected[piece]) << "piece " << piece;
    // Each piece is drawn with its own picture: the first tile of the top-right corner starts at (32, 0).
    for (const FScreenPrimitive& p : layer)
        if (p.InterpolationId == (1 << 16) + (3 << 8))
        {
            // The id in the condition is window 0 (1 << 16), piece 2 (3 << 8) and tile 0. That
            // such a tile exists has been shown by the bounds compared above, so this check can't
            // be passed over unnoticed.
            EXPECT_EQ(UvOf(p), (FUv{32, 0}));
        }
}

TEST(MessageWindowDrawingTest, AGrowingWindowKeepsItsFrameTilesWithZeroSizeBeyondItsBox)
{
    FWindowScene scene;
    FFieldMessageWindow& window = scene.Open(0);
    const FFieldLayer open = scene.Draw(0);
    // Six frames are left, and Box shrinks while BoxWidth and BoxHeight keep 240 and 72. The
    // number of tiles follows that final size, the tiles' visible sizes follow Box.
    window.OpenFrames = 6;
    window.Box = {152, 148, 16, 16}; // the opening box, centred on the final one
    const FFieldLayer opening = scene.Draw(0);

    const auto frameIds = [](const FFieldLayer& layer)
    {
        std::vector<std::uint32_t> ids;
        for (const FScreenPrimitive& p : layer)
            if (KindOf(p) == "frame")
                ids.push_back(p.InterpolationId);
        return ids;
    };
    // The same ids in the same order in both layers: each tile of the small window has its partner
    // in the open one, so interpolating between two drawings can match them by id while the window
    // grows.
    EXPECT_EQ(frameIds(opening), frameIds(open));
    // The top edge has no width yet: all its 14 tiles sit at X + 8 with width 0; the sides have no height.
    for (const FScreenPrimitive& p : opening)
    {
        // Undoes the id's layout: bits 8 to 15 hold the piece number plus one. The box and the
        // face have 0 there and come out as -1, so they match no piece.
        const std::int32_t piece = static_cast<std::int32_t>((p.InterpolationId >> 8) & 0xFF) - 1;
        if (KindOf(p) != "frame" || (piece != 5 && piece != 1))
            continue;
        const FPlace t = PlaceOf(p);
        // With the box at (152, 148) and 16 x 16, the top edge starts at 152 + 8 = 160 and is 16 -
        // 16 = 0 wide. The right side starts at y 148 + 9 = 157, and its height 16 - 18 = -2
        // counts as 0.
        EXPECT_EQ(t, (piece == 5 ? FPlace{160, 141, 0, 16} : FPlace{160, 157, 16, 0})) << "piece " << piece;
    }
    // A box smaller than its corners counts its edges as 0, also without a final size to grow to.
    window.Box = {100, 100, 10, 10};
    // The final size has to shrink too. With 10 x 10 both the current and the final edges are
    // negative, so there are no tiles to keep; left at 240 x 72, the edges would still be listed
    // with zero size.
    window.BoxWidth = 10;
    window.BoxHeight = 10;
    const FFieldLayer tiny = scene.Draw(0);
    EXPECT_EQ(frameIds(tiny).size(), 4u) << "only the four corners";
}

TEST(MessageWindowDrawingTest, TheCursorAndTheWaitArrowShowTheBlinkPhasesFrame)
{
    // The phase is read within 0 to 4.
    const std::pair<std::int32_t, std::int32_t> phases[] = {{0, 0}, {1, 1},  {2, 2},   {4, 4},
                                                            {5, 4}, {-3, 0}, {1000, 4}};
    for (const auto& [phase, frame] : phases)
    {
        FWindowScene scene;
        scene.Open(0);
        // The phase belongs to the field state and not to the window, so one value drives the
        // cursor and the arrow together. Values below 0 show frame 0 and values above 4 show frame
        // 4.
        scene.State().WindowBlinkPhase = phase;
        const FFieldLayer layer = scene.Draw(0);
        const std::vector<const FScreenPrimitive*> cursor = OfKind(layer, "cursor");
        const std::vector<const FScreenPrimitive*> arrow = OfKind(layer, "arrow");
        // ASSERT leaves the test here if the mark is missing; with EXPECT the lines below would
        // read element 0 of an empty vector.
        ASSERT_EQ(cursor.size(), 1u) << phase;
        ASSERT_EQ(arrow.size(), 1u) << phase;
        EXPECT_EQ(PlaceOf(*cursor[0]), (FPlace{130, 142, 8, 12})) << phase;
        EXPECT_EQ(UvOf(*cursor[0]), (FUv{64 + 16 * frame, 0})) << phase;
        EXPECT_EQ(PlaceOf(*arrow[0]), (FPlace{200, 176, 12, 8})) << phase;
        EXPECT_EQ(UvOf(*arrow[0]), (FUv{64 + 16 * frame, 16})) << phase;
        for (const FScreenPrimitive* mark : {cursor[0], arrow[0]})
        {
            EXPECT_EQ(TextureOf(*mark), (FTexture{640, 256, 0, 0, 256, 246}));
            EXPECT_FALSE(SemiTransparent(*mark));
        }
    }
}

TEST(MessageWindowDrawingTest, TheFaceShowsItsSlotsPortraitMirroredWhenItsAreaRunsRightToLeft)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t FaceSlot;
        std::array<std::int16_t, 4> Area; // left, right, top, bottom
        // The slot after masking, from which the expected v and the palette row follow: 0xFB AND 7
        // is 3, so that case expects the same numbers as slot 3 itself.
        std::int32_t Slot;
        std::int32_t U; // of the left edge's vertices
    };
    // Slot k's origin is (16k, 4k).
    const FCase cases[] = {
        {"on the left", 3, {43, 107, 124, 188}, 3, 48},
        {"on the right, mirrored", 2, {276, 212, 124, 188}, 2, 33},
        {"a slot past 7 is taken AND 7", 0xFB, {43, 107, 124, 188}, 3, 48},
        {"a small opening box", 1, {43, 51, 124, 132}, 1, 16},
    };
    for (const FCase& c : cases)
    {
        FWindowScene scene;
        FFieldMessageWindow& window = scene.Open(2);
        window.FaceSlot = c.FaceSlot;
        window.FaceArea = c.Area;
        const FFieldLayer layer = scene.Draw(2);
        const std::vector<const FScreenPrimitive*> faces = OfKind(layer, "face");
        ASSERT_EQ(faces.size(), 1u) << c.Name;
        const FScreenPrimitive& face = *faces[0];
        const std::int32_t v = 4 * c.Slot;
        // Corners as x, y, u, v in vertex order: top-left, top-right, bottom-left, bottom-right.
        // For the first case they are (43, 124, 48, 12), (107, 124, 112, 12), (43, 188, 48, 76)
        // and (107, 188, 112, 76).
        const std::array<std::array<std::int32_t, 4>, 4> corners = {{
            {c.Area[0], c.Area[2], c.U, v},
            {c.Area[1], c.Area[2], c.U + 64, v},
            {c.Area[0], c.Area[3], c.U, v + 64},
            {c.Area[1], c.Area[3], c.U + 64, v + 64},
        }};
        for (std::size_t i = 0; i < 4; ++i)
        {
            const FScreenVertex& vertex = face.Vertices[i];
            EXPECT_EQ((std::array<std::int32_t, 4>{
                          static_cast<std::int32_t>(vertex.X), static_cast<std::int32_t>(vertex.Y),
                          static_cast<std::int32_t>(vertex.U), static_cast<std::int32_t>(vertex.V)}),
                      corners[i])
                << c.Name << ", vertex " << i;
            EXPECT_EQ((FRgb{vertex.Red, vertex.Green, vertex.Blue}), (FRgb{128, 128, 128}));
        }
        // Every slot has a palette row of its own, 224 + slot, and the page holds 8-bit texels.
        // These rows, 224 to 231, stay clear of the rows 240, 244 and 246 of the text, the frame
        // and the marks.
        EXPECT_EQ(TextureOf(face), (FTexture{704, 256, 1, 0, 0, 224 + c.Slot})) << c.Name;
        EXPECT_FALSE(SemiTransparent(face));
        EXPECT_EQ(face.InterpolationId, (3u << 16) + 2);
    }
}

TEST(MessageWindowDrawingTest, AWindowPastTheFourOrWithAHugeBoxStaysBounded)
{
    FWindowScene scene;
    scene.Open(0);
    // The window number itself is out of range, one too high and one negative. Drawing must return
    // before it indexes the windows and leave the layer empty.
    EXPECT_TRUE(scene.Draw(4).empty());
    EXPECT_TRUE(scene.Draw(-1).empty());

    // A box as large as the 16-bit fields hold: each frame piece is held to the screen and a frame.
    FFieldMessageWindow& window = scene.Open(3);
    window.Box = {0, 0, 32767, 32767};
    window.BoxWidth = 32767;
    window.BoxHeight = 32767;
    const FFieldLayer layer = scene.Draw(3);
    // Edges: 336 / 16 = 21 tiles; sides 240 / 16 = 15; corners 1.
    EXPECT_EQ(OfKind(layer, "frame").size(), 4u + 2 * 21 + 2 * 15);
}

// --- Tiled pictures -------------------------------------------------------------------------------------

struct FTile
{
    FPlace Place;
    FUv Uv;

    friend bool operator==(const FTile&, const FTile&) = default;
};

std::ostream& operator<<(std::ostream& out, const FTile& t)
{
    return out << t.Place << " " << t.Uv;
}

// Keeps the layer's order, so the expected lists below also fix that tiles run left to right
// within a row and that rows run from top to bottom.
std::vector<FTile> TilesOf(const FFieldLayer& layer)
{
    std::vector<FTile> tiles;
    for (const FScreenPrimitive& p : layer)
        tiles.push_back({PlaceOf(p), UvOf(p)});
    return tiles;
}

TEST(TiledPictureTest, APictureRepeatsWithTheLowestBitOfItsTextureWindowMask)
{
    struct FCase
    {
        const char* Name;
        FTableRectangle Picture;
        // Width and Height are what is visible now; FinalWidth and FinalHeight set how many tiles
        // there are. Most cases pass the same size twice, and the two about kept tiles pass
        // different ones.
        std::int32_t Width, Height, FinalWidth, FinalHeight;
        std::vector<FTile> Expected;
    };
    // The mask of a 24-texel side is E8, whose lowest bit is 8, so a tile covers 8 texels. At r =
    // 16 the sprite's v is 208; the mask's bits drop out, 16 remains, and 64 + 16 gives row 80.
    // Across it is the same: column 16 reads 40 + 16 = 56. In the 28-wide case 28 / 8 rounds up to
    // 4 tiles; with 12 pixels visible they are 8, 4, 0 and 0 wide, the empty ones waiting at x 10
    // + 12 = 22.
    const FCase cases[] = {
        {"16 x 16 at (32, 64): one tile", {32, 64, 16, 16}, 16, 16, 16, 16, {{{10, 20, 16, 16}, {32, 64}}}},
        {"24 texels high repeats every 8 rows, not 24",
         {32, 64, 16, 24},
         16,
         20,
         16,
         20,
         // The mask E8 keeps bit 4 of the sprite's v = 192 + r: from r = 16 on the rows come from v 80.
         {{{10, 20, 16, 8}, {32, 64}}, {{10, 28, 16, 8}, {32, 64}}, {{10, 36, 16, 4}, {32, 80}}}},
        {"24 texels wide repeats every 8 columns",
         {40, 0, 24, 8},
         20,
         8,
         20,
         8,
         {{{10, 20, 8, 8}, {40, 0}}, {{18, 20, 8, 8}, {40, 0}}, {{26, 20, 4, 8}, {56, 0}}}},
        {"a 128-wide picture repeats every 128",
         {128, 0, 128, 8},
         200,
         8,
         200,
         8,
         {{{10, 20, 128, 8}, {128, 0}}, {{138, 20, 72, 8}, {128, 0}}}},
        {"no mask: the sprite's own coordinates from (128, 192), wrapping at 256",
         {0, 0, 256, 256},
         160,
         100,
         160,
         100,
         {{{10, 20, 128, 64}, {128, 192}},
          {{138, 20, 32, 64}, {0, 192}},
          {{10, 84, 128, 36}, {128, 0}},
          {{138, 84, 32, 36}, {0, 0}}}},
        {"tiles past the current size are kept with zero width",
         {0, 0, 8, 8},
         12,
         8,
         28,
         8,
         {{{10, 20, 8, 8}, {0, 0}},
          {{18, 20, 4, 8}, {0, 0}},
          {{22, 20, 0, 8}, {0, 0}},
          {{22, 20, 0, 8}, {0, 0}}}},
        {"and with zero height",
         {0, 0, 8, 8},
         8,
         0,
         8,
         16,
         {{{10, 20, 8, 0}, {0, 0}}, {{10, 20, 8, 0}, {0, 0}}}},
        {"nothing without a size", {0, 0, 8, 8}, 0, 0, 0, 0, {}},
        {"a negative size counts as none", {0, 0, 8, 8}, -20, 8, -4, 8, {}},
    };
    for (const FCase& c : cases)
    {
        FFieldLayer layer;
        // Every case starts at (10, 20), with a plain texture and no id base, so the lists above
        // hold places and texels only.
        DrawTiledPicture(c.Picture, 10, 20, c.Width, c.Height, c.FinalWidth, c.FinalHeight, {}, 0, layer);
        EXPECT_EQ(TilesOf(layer), c.Expected) << c.Name;
    }
}

TEST(TiledPictureTest, AModsOversizedBoxIsHeldToTheScreenAndAFrame)
{
    // 65,535 x 65,535 of an 8 x 8 picture would be 67 million tiles; held to 336 x 240, 42 x 30.
    FFieldLayer layer;
    DrawTiledPicture({0, 0, 8, 8}, -8, -8, 65535, 65535, 65535, 65535, {}, 0, layer);
    ASSERT_EQ(layer.size(), 42u * 30u);
    const FPlace last = PlaceOf(layer.back());
    // The last tile is column 41 and row 29, so it lies 41 * 8 = 328 and 29 * 8 = 232 pixels from
    // the start. It still has its full size, as 336 and 240 are whole multiples of 8.
    EXPECT_EQ(last, (FPlace{-8 + 328, -8 + 232, 8, 8}));

    // The final size alone is held too: tiles beyond a small current size stop at 336 x 240.
    layer.clear();
    // The count comes from the final size even though a single tile is visible, so a limit on the
    // current size alone would leave this loop practically endless.
    DrawTiledPicture({0, 0, 8, 8}, 0, 0, 8, 8, 1 << 30, 1 << 30, {}, 0, layer);
    EXPECT_EQ(layer.size(), 42u * 30u);
}

TEST(TiledPictureTest, TilesCarryTheTextureAndTheirNumberedIds)
{
    FTiledPictureTexture texture;
    texture.Attributes.Page = {640, 256, ColourDepthIndex4, 2};
    texture.Attributes.Palette = {256, 244};
    texture.SemiTransparent = true;
    FFieldLayer layer;
    // The base has its low byte free for the tile's number, in the layout that frame pieces use:
    // 0x30500 stands for window 2, piece 4. At a period of 8, 24 pixels make three tiles, 0x30500
    // to 0x30502.
    DrawTiledPicture({0, 0, 8, 8}, 0, 0, 24, 8, 24, 8, texture, 0x30500, layer);
    ASSERT_EQ(layer.size(), 3u);
    for (std::size_t t = 0; t < layer.size(); ++t)
    {
        const FScreenPrimitive& tile = layer[t];
        EXPECT_EQ(tile.InterpolationId, 0x30500u | static_cast<std::uint32_t>(t));
        EXPECT_EQ(TextureOf(tile), (FTexture{640, 256, 0, 2, 256, 244}));
        EXPECT_TRUE(SemiTransparent(tile));
        // The blend mode is taken from the page attributes given above; whether the quad blends at
        // all comes from the separate SemiTransparent switch, which the second half of the test
        // turns off.
        EXPECT_EQ(GetBlendMode(tile), 2);
        EXPECT_TRUE(GetTintMark(tile));
        EXPECT_EQ(tile.Vertices[3].Red, 128);
    }

    texture.SemiTransparent = false;
    layer.clear();
    DrawTiledPicture({0, 0, 8, 8}, 0, 0, 16, 8, 16, 8, texture, 0, layer);
    ASSERT_EQ(layer.size(), 2u);
    for (const FScreenPrimitive& tile : layer)
    {
        // The second tile matters here: simply joining base 0 and the tile number would give it id
        // 1, which would look like a real id.
        EXPECT_EQ(tile.InterpolationId, 0u) << "no base, no id";
        EXPECT_FALSE(SemiTransparent(tile));
    }
}

// --- The text quads -------------------------------------------------------------------------------------

TEST(MessageWindowTextTest, ALineIsSplitIntoTwoQuadsPast256Pixels)
{
    struct FCase
    {
        const char* Name;
        bool Proportional;
        std::int16_t LineX;
        std::vector<std::int32_t> Widths;
    };
    // Without a proportional font a line's X counts units of 4 pixels: 64 gives exactly 256 and
    // one quad, 65 gives 260 and a second quad of 4. With the proportional font X is already in
    // pixels, so 257 leaves a single pixel for the second quad.
    const FCase cases[] = {
        {"256 pixels of units: one quad", false, 64, {256}},
        {"260 pixels of units: two", false, 65, {256, 4}},
        {"256 pixels: one quad", true, 256, {256}},
        {"257 pixels: a second one pixel wide", true, 257, {256, 1}},
        {"a short line", false, 3, {12}},
        {"an empty line: nothing", false, 0, {}},
        {"a negative width: nothing", true, -40, {}},
    };
    for (const FCase& c : cases)
    {
        FWindowScene scene;
        if (c.Proportional)
            scene.State().TextOptions.Font = &Support::ProportionalWindowFont();
        FFieldMessageWindow& window = scene.Open(0, 0);
        // Only the width is set and no glyph is added: the quads follow from the line's X, not
        // from what the line contains. The window's other lines have no width and add nothing.
        window.Text->ShownLines[0].X = c.LineX;
        const FFieldLayer layer = scene.DrawText(0);
        std::vector<std::int32_t> widths;
        for (const FScreenPrimitive& quad : layer)
            widths.push_back(PlaceOf(quad).Width);
        EXPECT_EQ(widths, c.Widths) << c.Name;
        if (layer.size() != 2)
            continue;
        // Window 0's text lies at (330, 270): the page (320, 256), u = 1,320 AND 255 = 40, v = 14.
        EXPECT_EQ(PlaceOf(layer[1]).X, window.TextX + 256) << c.Name;
        EXPECT_EQ(PlaceOf(layer[1]).Y, window.TextY) << c.Name;
        EXPECT_EQ(UvOf(layer[0]), (FUv{40, 14})) << c.Name;
        EXPECT_EQ(UvOf(layer[1]), (FUv{40, 14})) << c.Name;
        EXPECT_EQ(TextureOf(layer[0]), (FTexture{320, 256, 0, 0, 256, 240})) << c.Name;
        EXPECT_EQ(TextureOf(layer[1]), (FTexture{384, 256, 0, 0, 256, 240})) << c.Name;
    }
}

TEST(MessageWindowTextTest, TwoLinesShareABandAndThePaletteShowsTheLinesBits)
{
    for (const std::int32_t lines : {1, 3, 4})
    {
        FWindowScene scene;
        // The window has four text lines in every round, of which the first `lines` are filled;
        // the size check below thus also shows that empty lines yield no quad.
        FFieldMessageWindow& window = scene.Open(2, lines);
        const FFieldLayer layer = scene.DrawText(2);
        ASSERT_EQ(layer.size(), static_cast<std::size_t>(lines));
        for (std::int32_t i = 0; i < lines; ++i)
        {
            const FScreenPrimitive& quad = layer[static_cast<std::size_t>(i)];
            // Window 2's text lies at (512, 20): page (512, 0), u = 0, v = 20 + 13 for each band.
            EXPECT_EQ(PlaceOf(quad), (FPlace{window.TextX, window.TextY + 14 * i, 12 * 6, 13}))
                << lines << " lines, line " << i;
            EXPECT_EQ(UvOf(quad), (FUv{0, 20 + 13 * (i / 2)})) << lines << " lines, line " << i;
            EXPECT_EQ(TextureOf(quad), (FTexture{512, 0, 0, 0, i % 2 == 0 ? 256 : 272, 240}))
                << lines << " lines, line " << i;
            EXPECT_EQ(quad.InterpolationId, 0u);
            EXPECT_FALSE(SemiTransparent(quad));
        }
    }
}

TEST(MessageWindowTextTest, TheHighlightedLineTakesTheHighlightColourAndItsMark)
{
    FWindowScene scene;
    FFieldMessageWindow& window = scene.Open(1, 4);
    // The highlight counts lines from 0, so 2 is the third line. ChoiceTag supplies its colour,
    // while other lines keep the plain 128 in every channel.
    window.Text->Highlight = 2;
    window.Text->ChoiceTag = {239, 30, 240};
    const FFieldLayer layer = scene.DrawText(1);
    ASSERT_EQ(layer.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        const FScreenVertex& v = layer[i].Vertices[0];
        EXPECT_EQ((FRgb{v.Red, v.Green, v.Blue}), (i == 2 ? FRgb{239, 30, 240} : FRgb{128, 128, 128})) << i;
        EXPECT_EQ(GetTintMark(layer[i]), i == 2) << i;
    }

    // 255 is no highlighted line, also in a window of more lines than that.
    FFieldMessageWindow& tall = scene.Open(3, 0);
    tall.Text.emplace(57, 300);
    tall.Text->ShownLines[255] = LineOf("x");
    tall.Text->Highlight = 255;
    const FFieldLayer tallLayer = scene.DrawText(3);
    ASSERT_EQ(tallLayer.size(), 1u);
    EXPECT_FALSE(GetTintMark(tallLayer[0]));
}

TEST(MessageWindowTextTest, LinesPastTheTextWindowsOwnAreNotRead)
{
    FWindowScene scene;
    FFieldMessageWindow& window = scene.Open(0, 4);
    // The count and the lines are stored apart and can disagree. Drawing must go by the smaller of
    // the two, and a negative count must come out as no lines instead of being turned into a large
    // unsigned number.
    window.Text->LineCount = 40; // a save state's count, past the four lines the window holds
    EXPECT_EQ(scene.DrawText(0).size(), 4u);
    window.Text->LineCount = -2;
    EXPECT_TRUE(scene.DrawText(0).empty());
}

TEST(MessageWindowTextTest, ButtonPicturesOnlyOnTheMapsThatNameButtonsAndOnlyWithAList)
{
    // The test font's picture of code 110 is the circle button's. Line 0 shows it at 8 pixels; line 1 at
    // 280 pixels, inside its second quad.
    struct FCase
    {
        std::int32_t Map;
        bool Collect;
        bool Expected;
    };
    // The first eight maps are the ones that collect buttons. Then come two neighbours of listed
    // maps and map 0, which don't, and last a listed map drawn without a list to fill.
    const FCase cases[] = {{237, true, true},  {275, true, true}, {277, true, true},  {281, true, true},
                           {283, true, true},  {580, true, true}, {720, true, true},  {723, true, true},
                           {238, true, false}, {0, true, false},  {721, true, false}, {237, false, false}};
    for (const FCase& c : cases)
    {
        FWindowScene scene;
        scene.State().MapNumber = c.Map;
        FFieldMessageWindow& window = scene.Open(0, 0);
        FMessageLine& first = window.Text->ShownLines[0];
        // The glyph stands at unit 2, pixel 8, in a line of 10 units, or 40 pixels: one quad. The
        // second line's glyph stands at unit 70, pixel 280, in a line of 320 pixels: two quads of
        // 256 and 64. Hence the three quads expected below.
        first.Glyphs = {{0, 110, 2, 0}};
        first.X = 10;
        FMessageLine& second = window.Text->ShownLines[1];
        second.Glyphs = {{0, 110, 70, 0}};
        second.X = 80;
        scene.Extras.push_back({}); // the list is the layer's: kept records stay
        const FFieldLayer layer = scene.DrawText(0, c.Collect);
        // Three quads whether or not buttons are collected: the records are an addition and don't
        // change the text quads themselves.
        ASSERT_EQ(layer.size(), 3u) << c.Map;
        if (!c.Expected)
        {
            EXPECT_EQ(scene.Extras.size(), 1u) << c.Map;
            continue;
        }
        ASSERT_EQ(scene.Extras.size(), 3u) << c.Map;
        const FOverlayExtra& onFirst = scene.Extras[1];
        // Entry is the index in the layer of the quad that holds the button, and X counts from
        // that quad's left edge. OwnerValue is the layer's size once the line is done: 1 after the
        // first line, 3 after the second.
        EXPECT_EQ(onFirst.Entry, 0) << c.Map;
        EXPECT_EQ(onFirst.X, 8) << c.Map;
        EXPECT_EQ(onFirst.Button, EPadButton::Circle) << c.Map;
        EXPECT_EQ(onFirst.OwnerValue, 1) << "drawn after the line's one quad";
        const FOverlayExtra& onSecond = scene.Extras[2];
        EXPECT_EQ(onSecond.Entry, 2) << "the second quad of line 1";
        EXPECT_EQ(onSecond.X, 280 - 256) << c.Map;
        EXPECT_EQ(onSecond.OwnerValue, 3) << "drawn after both quads of the line";
        EXPECT_EQ(scene.Extras[0], FOverlayExtra{}) << "an earlier record is left alone";
    }
}

// --- The text in video memory ---------------------------------------------------------------------------

std::uint16_t Word(const FVram& vram, std::int32_t x, std::int32_t y)
{
    // Video memory is stored row by row, VramWidth words each. Neither coordinate is checked or
    // wrapped, so both must lie inside it.
    return vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)];
}

// The rectangle and the words around it filled with a mark, so that what the writing leaves shows.
void Mark(FVram& vram, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    // Reaches one word beyond the rectangle on every side, so the rectangle must not touch the
    // border of video memory. The mark is needed because clearing a word to 0 would otherwise look
    // the same as not writing it.
    for (std::int32_t r = y - 1; r <= y + height; ++r)
        for (std::int32_t c = x - 1; c <= x + width; ++c)
            vram.Texels[static_cast<std::size_t>(r) * VramWidth + static_cast<std::size_t>(c)] = 0xFFFF;
}

// What DrawGlyphToVram draws of the lines into bands of a stride wide enough that nothing reaches the next
// row: band b's rows, `words` wide.
std::vector<std::uint16_t> ExpectedBands(const FMesFont& font, const FMessageWindow& text, std::int32_t lines,
                                         std::int32_t words)
{
    // The 16 spare words take whatever a glyph draws past the band. They are cut off when the rows
    // are copied out, so the result shows a glyph clipped at the right edge and nothing wrapped
    // into the next row.
    const std::int32_t stride = words + 16;
    // Rounds up, so an odd last line gets a band to itself: 3 lines need 2 bands.
    const std::int32_t bands = (lines + 1) / 2;
    std::vector<std::uint16_t> out;
    for (std::int32_t b = 0; b < bands; ++b)
    {
        std::vector<std::uint16_t> scratch(static_cast<std::size_t>(stride) * 13);
        // j is the line's place within its band and goes to DrawGlyphToVram, where it picks the
        // pair of bits. Both lines draw into the same scratch; the second condition ends an odd
        // last band after one line.
        for (std::int32_t j = 0; j < 2 && 2 * b + j < lines; ++j)
            for (const FTypedGlyph& glyph : text.GetLine(2 * b + j).Glyphs)
                DrawGlyphToVram(&font, glyph.Code().FontValue(), scratch, static_cast<std::uint32_t>(stride),
                                glyph.X, j, glyph.Order);
        for (std::int32_t r = 0; r < 13; ++r)
            out.insert(out.end(), scratch.begin() + stride * r, scratch.begin() + stride * r + words);
    }
    return out;
}

// Bands of one window lie directly below each other, 13 rows each, so they can be read as one
// block. The words come out in the order of ExpectedBands, and the two vectors compare directly.
std::vector<std::uint16_t> ReadBands(const FVram& vram, std::int32_t x, std::int32_t y, std::int32_t bands,
                                     std::int32_t words)
{
    std::vector<std::uint16_t> out;
    for (std::int32_t row = 0; row < 13 * bands; ++row)
        for (std::int32_t c = 0; c < words; ++c)
            out.push_back(Word(vram, x + c, y + row));
    return out;
}

TEST(MessageTextVramTest, EachBandHoldsTwoLinesInTheLowAndHighBitsOfItsTexels)
{
    struct FCase
    {
        std::int32_t Lines;
        bool Proportional;
    };
    for (const FCase c : {FCase{1, false}, FCase{2, false}, FCase{3, false}, FCase{4, false}, FCase{1, true},
                          FCase{3, true}, FCase{4, true}})
    {
        FWindowScene scene;
        const FMesFont& font = c.Proportional ? Support::ProportionalWindowFont() : Support::WindowFont();
        scene.State().TextOptions.Font = &font;
        FFieldMessageWindow& window = scene.Open(1, c.Lines, c.Lines);
        if (c.Proportional)
            for (FMessageLine& line : window.Text->ShownLines)
                for (FTypedGlyph& glyph : line.Glyphs)
                    glyph.X = static_cast<std::int16_t>(glyph.X * 3); // pixels, 9 apart
        // Window 1's text lies at (448, 300); its text window is 57 words wide: bands of 60 words.
        const std::int32_t bands = (c.Lines + 1) / 2;
        FVram vram;
        // Marks room for two bands even when one is expected, so that a band too many would show.
        Mark(vram, 448, 300, 60, 13 * 2);
        WriteMessageTextToVram(scene.State(), scene.Tables, vram);

        const std::vector<std::uint16_t> written = ReadBands(vram, 448, 300, bands, 60);
        EXPECT_EQ(written, ExpectedBands(font, *window.Text, c.Lines, 60)) << c.Lines << " lines";
        // A word holds four texels of 4 bits. 0x3333 picks bits 0-1 of each, where the first line
        // of a band lies, and 0xCCCC picks bits 2-3, where the second lies. The check keeps a
        // blank result from agreeing with an equally blank expectation.
        const bool anyLow =
            std::any_of(written.begin(), written.end(), [](std::uint16_t w) { return (w & 0x3333) != 0; });
        EXPECT_TRUE(anyLow);
        if (c.Lines == 1)
        {
            EXPECT_TRUE(std::all_of(written.begin(), written.end(),
                                    [](std::uint16_t w) { return (w & 0xCCCC) == 0; }))
                << "one line leaves bits 2-3 clear";
        }
        // Nothing is written beside the bands, nor below the last.
        for (std::int32_t row = 299; row <= 300 + 13 * 2; ++row)
        {
            // Columns 447 and 508 are the words just left and right of the band, 448 + 60 = 508.
            // Column 460 lies within its width and is tested above the first band and below the
            // last; with one line, that includes the unused second band.
            const bool inBand = row >= 300 && row < 300 + 13 * bands;
            EXPECT_EQ(Word(vram, 447, row), 0xFFFF) << row;
            EXPECT_EQ(Word(vram, 508, row), 0xFFFF) << row;
            if (!inBand)
            {
                EXPECT_EQ(Word(vram, 460, row), 0xFFFF) << c.Lines << " lines, row " << row;
            }
        }
    }
}

TEST(MessageTextVramTest, GlyphsStopAtTheBandsRightEdgeAndNeverReachTheNextRow)
{
    // A window 5 words wide: bands of 8 words, 32 pixels.
    struct FCase
    {
        const char* Name;
        bool Proportional;
        std::int16_t X;
        std::optional<bool> Drawn; // whether anything shows in the band, where the glyph decides it
    };
    // One unit is one word of video memory, so unit 7 is the last of the 8 words and unit 8 the
    // first behind them. At pixel 31 or 28 a glyph shows just its first column or columns, which
    // may be blank, so there the comparison with ExpectedBands decides instead.
    const FCase cases[] = {
        {"units: a glyph whose first 4 pixels lie in the last word", false, 7, true},
        {"units: a glyph past the band", false, 8, false},
        {"units: a glyph left of the band", false, -3, false},
        {"pixels: a glyph from the last pixel", true, 31, std::nullopt},
        {"pixels: a glyph from the band's last word", true, 28, std::nullopt},
        {"pixels: a glyph at the band's end", true, 32, false},
    };
    for (const FCase& c : cases)
    {
        FWindowScene scene;
        const FMesFont& font = c.Proportional ? Support::ProportionalWindowFont() : Support::WindowFont();
        scene.State().TextOptions.Font = &font;
        FFieldMessageWindow& window = scene.Open(0, 0);
        window.Text.emplace(5, 2);
        // Two different letters at the same place, so that a mix-up of the two lines' bits would
        // change the words.
        window.Text->ShownLines[0].Glyphs = {Glyph('W', c.X)};
        window.Text->ShownLines[1].Glyphs = {Glyph('M', c.X)};
        FVram vram;
        Mark(vram, 330, 270, 8, 13);
        WriteMessageTextToVram(scene.State(), scene.Tables, vram);

        const std::vector<std::uint16_t> written = ReadBands(vram, 330, 270, 1, 8);
        const bool any = std::any_of(written.begin(), written.end(), [](std::uint16_t w) { return w != 0; });
        if (c.Drawn)
        {
            EXPECT_EQ(any, *c.Drawn) << c.Name;
        }
        if (c.Proportional)
        {
            EXPECT_EQ(written, ExpectedBands(font, *window.Text, 2, 8)) << c.Name;
        }
        else if (c.X == 7)
        {
            // Only the band's last word holds the glyph's first four columns, in both lines' bits.
            const FGlyphOutline w = font.GlyphOutline(Glyph('W', 0).Code().FontValue());
            const FGlyphOutline m = font.GlyphOutline(Glyph('M', 0).Code().FontValue());
            for (std::int32_t r = 0; r < 13; ++r)
                for (std::int32_t word = 0; word < 8; ++word)
                {
                    // Each word takes four texels, the leftmost in its lowest bits. Texel p has
                    // the first line's value at bit 4p and the second line's at bit 4p + 2: for p
                    // = 1, the values 3 and 1 give 0x30 and 0x40, together 0x70. Words 0 to 6 must
                    // be 0, which also shows that the old marks are cleared.
                    std::uint16_t expected = 0;
                    if (word == 7)
                        for (std::int32_t p = 0; p < 4; ++p)
                            expected = static_cast<std::uint16_t>(expected | (w[r * 12 + p] << (4 * p)) |
                                                                  (m[r * 12 + p] << (2 + 4 * p)));
                    EXPECT_EQ(written[static_cast<std::size_t>(8 * r + word)], expected)
                        << c.Name << ", row " << r << ", word " << word;
                }
        }
        // The first word behind the band must keep its mark, so the upload isn't wider than the
        // band.
        EXPECT_EQ(Word(vram, 338, 270), 0xFFFF) << c.Name;
    }
}

TEST(MessageTextVramTest, OnlyOpenWindowsWithATextWindowAreWrittenOneUploadABand)
{
    FWindowScene scene;
    scene.Open(0, 3, 3); // two bands
    // Windows 1 and 2 each miss one condition: the first still has its text but isn't in use, the
    // second is in use but has no text window.
    scene.Open(1, 1).InUse = false;
    scene.Open(2, 1).Text.reset();
    scene.Open(3, 1, 1);                  // one band
    scene.Window(3).Text->LineCount = 40; // a save state's count past the one line it holds adds none
    FVram vram;
    vram.Recording = true;
    WriteMessageTextToVram(scene.State(), scene.Tables, vram);
    // Uploads come window by window and, within a window, band by band: window 0's three lines
    // take rows 270 and 283, window 3's one line takes (600, 140). Each rectangle covers a whole
    // band and not single glyphs.
    const std::vector<FVramRect> expected = {{330, 270, 60, 13}, {330, 283, 60, 13}, {600, 140, 60, 13}};
    ASSERT_EQ(vram.RecordedRects.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(vram.RecordedRects[i].X, expected[i].X) << i;
        EXPECT_EQ(vram.RecordedRects[i].Y, expected[i].Y) << i;
        EXPECT_EQ(vram.RecordedRects[i].Width, expected[i].Width) << i;
        EXPECT_EQ(vram.RecordedRects[i].Height, expected[i].Height) << i;
    }
}

TEST(MessageTextVramTest, AModsWidthIsHeldToTheVideoMemorysWidth)
{
    FWindowScene scene;
    // Changes the width after the text window was made. The upload must stop at 1,024 words, the
    // width of video memory, however wide the text window claims to be.
    scene.Open(0, 1, 1).Text->Width = FMessageWindow::MaxWidth;
    FVram vram;
    vram.Recording = true;
    WriteMessageTextToVram(scene.State(), scene.Tables, vram);
    ASSERT_EQ(vram.RecordedRects.size(), 1u);
    EXPECT_EQ(vram.RecordedRects[0].Width, 1024);
    EXPECT_EQ(vram.RecordedRects[0].Height, 13);

    // A band above the last row wraps into the top rows, as the console's video memory does.
    scene.Tables.WindowTextPositions[0] = {0, 505};
    // A new text window brings the width back to 57, so that this half is about rows only. Four
    // lines make two bands: the first begins at row 505, the second at 518, which is row 6 after
    // wrapping at 512.
    scene.Window(0).Text.emplace(57, 4);
    for (std::size_t i = 0; i < 4; ++i)
        scene.Window(0).Text->ShownLines[i] = LineOf("ab");
    vram.RecordedRects.clear();
    WriteMessageTextToVram(scene.State(), scene.Tables, vram);
    ASSERT_EQ(vram.RecordedRects.size(), 2u);
    EXPECT_EQ(vram.RecordedRects[1].Y, (505 + 13) % 512);
}

// --- A picture ------------------------------------------------------------------------------------------

std::uint16_t Rgb15(int r, int g, int b, bool semiTransparent = false)
{
    // Red takes the lowest five bits, then green, then blue, and bit 15 marks the colour as
    // translucent. Channels must lie between 0 and 31, as a larger value would run into its
    // neighbour; (31, 0, 31) gives 0x7C1F.
    return static_cast<std::uint16_t>(r | (g << 5) | (b << 10) | (semiTransparent ? 0x8000 : 0));
}

void UploadUnits(FVram& vram, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 std::vector<std::uint16_t> units)
{
    // Position and size count words, not texels, so callers divide by 4 for 4-bit pictures and by
    // 2 for 8-bit ones. `units` must hold width * height words, row by row.
    FVramImage image;
    image.X = static_cast<std::uint16_t>(x);
    image.Y = static_cast<std::uint16_t>(y);
    image.Width = static_cast<std::int16_t>(width);
    image.Height = static_cast<std::int16_t>(height);
    image.Units = std::move(units);
    vram.Upload(image);
}

// 4-bit texels, row by row, into a page at (u, v).
void Upload4Bit(FVram& vram, std::int32_t pageX, std::int32_t pageY, std::int32_t u, std::int32_t v,
                std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& texels)
{
    // Four texels share a word, the leftmost in the lowest bits: 1, 2, 0, 0 become 0x0021. Both u
    // and the width must be multiples of 4, since the upload starts and ends on whole words, and
    // each texel must be below 16 or it would spill into the next.
    std::vector<std::uint16_t> units(static_cast<std::size_t>(width / 4 * height));
    for (std::int32_t r = 0; r < height; ++r)
        for (std::int32_t c = 0; c < width; ++c)
            units[static_cast<std::size_t>(r * (width / 4) + c / 4)] |=
                static_cast<std::uint16_t>(texels[static_cast<std::size_t>(r * width + c)] << (4 * (c % 4)));
    UploadUnits(vram, pageX + u / 4, pageY + v, width / 4, height, std::move(units));
}

// The frame picture: a rounded rectangle's outline whose edges lie at x 8 and 40, y 7 and 41 of 48 x 48
// texels, where the pieces find the box's edges: a bright line (1) with a translucent shade on both sides
// (2).
std::vector<std::uint8_t> FramePicture()
{
    std::vector<std::uint8_t> texels(48 * 48);
    const double radius = 5;
    for (int r = 0; r < 48; ++r)
        for (int c = 0; c < 48; ++c)
        {
            const double px = c + 0.5, py = r + 0.5;
            // d is the distance to the outline, negative inside. Half sizes of 16 and 17 around
            // the centre (24, 24) put the edges at x 8 and 40 and y 7 and 41. In row 24, column 8
            // has qx = 15.5 - 11 = 4.5 and so d = -0.5, part of the line; column 9 has d = -1.5
            // and falls into the inner shade.
            const double qx = std::abs(px - 24.0) - (16.0 - radius);
            const double qy = std::abs(py - 24.0) - (17.0 - radius);
            const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
            const double d = outside + std::min(std::max(qx, qy), 0.0) - radius;
            std::uint8_t value = 0;
            if (d >= -1.0 && d < 1.5)
                value = 1;
            else if ((d >= 1.5 && d < 3.0) || (d >= -2.5 && d < -1.0))
                value = 2;
            texels[static_cast<std::size_t>(r * 48 + c)] = value;
        }
    return texels;
}

// The cursor's frame s: a triangle pointing right, s pixels further right; the arrow's: one pointing down,
// s pixels lower.
std::vector<std::uint8_t> CursorPicture(int s)
{
    // The array is 16 wide although the cursor is 8, because frames stand 16 texels apart and the
    // upload needs whole words. Columns 8 to 15 stay 0.
    std::vector<std::uint8_t> texels(16 * 12);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 8; ++c)
        {
            const int reach = 6 - std::abs(2 * r - 11) / 2; // 1 at the tips, 6 in the middle rows
            // Whole-number division: for s from 0 to 4 the shift comes out as 0, 0, 1, 0, 0
            // pixels. Column 0 of a shifted frame has x = -1 and stays empty.
            const int x = c - (s > 2 ? 4 - s : s) / 2;
            if (x >= 0 && x < reach)
                texels[static_cast<std::size_t>(r * 16 + c)] = x == reach - 1 || x == 0 ? 2 : 1;
        }
    return texels;
}

std::vector<std::uint8_t> ArrowPicture(int s)
{
    std::vector<std::uint8_t> texels(16 * 8);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 12; ++c)
        {
            const int y = r - (s > 2 ? 4 - s : s) / 2;
            // Row y is 2 * (6 - y) pixels wide: 12 at the top, 2 in row 5 and none from row 6 on,
            // where `half` is no longer positive. The shift per frame is the cursor's, applied to
            // rows.
            const int half = 6 - y;
            if (y >= 0 && std::abs(2 * c - 11) / 2 < half - 0)
                texels[static_cast<std::size_t>(r * 16 + c)] =
                    y == 0 || std::abs(2 * c - 11) / 2 == half - 1 ? 2 : 1;
        }
    return texels;
}

// A face of 64 x 64 8-bit texels: a round head of shaded skin on a plain ground, two eyes and a mouth.
std::vector<std::uint16_t> FaceUnits()
{
    std::vector<std::uint8_t> texels(64 * 64);
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c)
        {
            const double dx = c + 0.5 - 32.0, dy = r + 0.5 - 34.0;
            // Below 1 inside an ellipse 48 wide and 56 high around (32, 34). The same number
            // shades the skin from 16 in the middle to 31 at the rim; the cap of 15 keeps the
            // index within the palette's skin entries.
            const double d = std::hypot(dx / 24.0, dy / 28.0);
            std::uint8_t value = static_cast<std::uint8_t>(1 + r / 8); // the ground, 1-8
            if (d < 1.0)
                value = static_cast<std::uint8_t>(16 + std::min(15.0, d * 16.0)); // skin, 16-31
            const bool eye = (std::hypot(c + 0.5 - 22.0, r + 0.5 - 28.0) < 3.5) ||
                             (std::hypot(c + 0.5 - 42.0, r + 0.5 - 28.0) < 3.5);
            // The part below row 40 of a ring 3 texels thick and 14 in radius around the head's
            // centre: an arc that curves up at its ends. Eyes and mouth are set after the skin and
            // overwrite it.
            const bool mouth = std::abs(std::hypot(c + 0.5 - 32.0, r + 0.5 - 34.0) - 14.0) < 1.5 && r > 40;
            if (eye || mouth)
                value = 40;
            texels[static_cast<std::size_t>(r * 64 + c)] = value;
        }
    std::vector<std::uint16_t> units(32 * 64);
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<std::uint16_t>(texels[2 * i] | (texels[2 * i + 1] << 8));
    return units;
}

TEST(MessageWindowPictureTest, AWindowWithAFaceACursorAndThreeLinesMatchesItsReviewedPicture)
{
    FWindowScene scene;
    // Moves the text to the start of a page at the top of video memory, clear of the pictures and
    // palettes uploaded below.
    scene.Tables.WindowTextPositions[0] = {320, 0};
    scene.State().WindowBlinkPhase = 2;
    // Opened without text, because the text window of the helper is replaced by a narrower one of
    // three lines further down. Anything not set again, such as the shown arrow and cursor, stays
    // as Open left it.
    FFieldMessageWindow& window = scene.Open(0, 0);
    // The window at (24, 150), 272 x 58 (three lines), the face on the left, the choice on lines 1 and 2
    // with the cursor on line 2, which takes the highlight colour.
    window.Box = {24, 150, 272, 58};
    window.BoxWidth = 272;
    window.BoxHeight = 58;
    window.TextX = 24 + 8 + 68;
    window.TextY = 158;
    window.FaceSlot = 3;
    window.FaceArea = {27, 91, 154, 204};
    window.CursorX = 24 + 90;
    window.CursorY = 158 + 28;
    window.WaitArrowX = 272;
    window.WaitArrowY = 158 + 14 * 3 + 4 - 10;
    window.Text.emplace(48, 3);
    window.Text->ShownLines[0] = LineOf("Where to?");
    window.Text->ShownLines[1] = LineOf("Go on", 6);
    window.Text->ShownLines[2] = LineOf("Stay here", 6);
    window.Text->Highlight = 2;
    window.Text->ChoiceTag = {239, 30, 240};

    FVram vram;
    // The text palettes: the even lines' glyphs white, the odd lines' pale yellow, both outlined in dark
    // blue; each shows only its line's two bits.
    std::vector<std::uint16_t> even(16), odd(16);
    const std::uint16_t textColours[2][4] = {{0, Rgb15(31, 31, 31), Rgb15(2, 3, 10), Rgb15(31, 31, 31)},
                                             {0, Rgb15(31, 29, 18), Rgb15(2, 3, 10), Rgb15(31, 29, 18)}};
    for (std::size_t i = 0; i < 16; ++i)
    {
        // A texel carries both lines of its band, so each palette ignores the other line's bits.
        // Texel 6 is binary 01 10: the even palette sees 2, the dark outline, and the odd one sees
        // 1, the pale glyph colour. Where a line's bits are 0 its palette gives 0, which is drawn
        // as nothing.
        even[i] = textColours[0][i & 3];
        odd[i] = textColours[1][(i >> 2) & 3];
    }
    UploadUnits(vram, 256, 240, 16, 1, even);
    UploadUnits(vram, 272, 240, 16, 1, odd);
    // The frame: a gold line, its shade translucent (subtracting: it darkens what lies behind).
    std::vector<std::uint16_t> frameClut(16, 0);
    frameClut[1] = Rgb15(30, 24, 10);
    // The translucency bit is set for the shade alone. In a blended quad just the texels whose
    // colour has that bit are blended, so the gold line stays solid while the shade darkens.
    frameClut[2] = Rgb15(12, 12, 12, true);
    UploadUnits(vram, 256, 244, 16, 1, frameClut);
    // The cursor and the arrow: red, outlined in white.
    std::vector<std::uint16_t> markClut(16, 0);
    markClut[1] = Rgb15(31, 6, 4);
    markClut[2] = Rgb15(31, 31, 31);
    UploadUnits(vram, 256, 246, 16, 1, markClut);
    // Slot 3's face palette: a blue ground, warm skin, dark features.
    std::vector<std::uint16_t> faceClut(256, Rgb15(31, 0, 31));
    for (int i = 1; i <= 8; ++i)
        faceClut[static_cast<std::size_t>(i)] = Rgb15(4, 6, 12 + i);
    for (int i = 16; i < 32; ++i)
        faceClut[static_cast<std::size_t>(i)] =
            Rgb15(30 - (i - 16) / 2, 22 - (i - 16) / 2, 16 - (i - 16) / 2);
    faceClut[40] = Rgb15(6, 3, 2);
    // The row must match the face slot: slot 3 reads its palette from row 227.
    UploadUnits(vram, 0, 224 + 3, 256, 1, faceClut);

    Upload4Bit(vram, 640, 256, 0, 0, 48, 48, FramePicture());
    for (int s = 0; s < 5; ++s)
    {
        Upload4Bit(vram, 640, 256, 64 + 16 * s, 0, 16, 12, CursorPicture(s));
        Upload4Bit(vram, 640, 256, 64 + 16 * s, 16, 16, 8, ArrowPicture(s));
    }
    const FTextureOrigin face = scene.Tables.PortraitTextureOrigins[3];
    // A word holds two 8-bit texels, so u 48 is 24 words into the page: x 728, and y 256 + 12 =
    // 268.
    UploadUnits(vram, 704 + face.U / 2, 256 + face.V, 32, 64, FaceUnits());

    // Has to come before the layer is rasterised: the text quads only refer to video memory, and
    // without this step they would show whatever is there.
    WriteMessageTextToVram(scene.State(), scene.Tables, vram);
    const FFieldLayer layer = scene.Draw(0);

    // A bright ground, so that the box's and the shades' darkening shows.
    Support::FSoftwareRasteriser raster(320, 240);
    Support::FRasterState ground;
    ground.Gouraud = true;
    // Drawn before the layer, since the subtracting box and shades need something behind them; on
    // black, subtraction would leave nothing to see. Gouraud blends the four corner colours across
    // the screen.
    raster.DrawQuad(
        vram, ground,
        {Support::FRasterVertex{0, 0, 250, 210, 120}, Support::FRasterVertex{320, 0, 120, 200, 250},
         Support::FRasterVertex{0, 240, 90, 220, 140}, Support::FRasterVertex{320, 240, 240, 150, 200}});
    Support::RasteriseLayer(layer, vram, raster);

    const FOptionalError difference = Support::CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "message-window.png",
        "message-window", testing::TempDir());
    // A filled result is an error, so the test passes when it is empty. The message is read only
    // when the expectation fails, which keeps the empty result from being dereferenced.
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
