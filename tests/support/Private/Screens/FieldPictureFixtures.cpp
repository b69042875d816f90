/*
 * Builds a ready-made field picture: it places the scenery, the walker's sprite and the message
 * window in one frame, and paints the line of text into video memory. The caller's texture page
 * and palette go in twice, as separate fields and packed into 16-bit words, and both forms have to
 * name the same place. The text is worked out texel by texel, packed four to a video memory unit
 * and uploaded to the rows that the line's quad samples. Last of all the query is pointed at the
 * fixture's own members.
 */
#include "tests/support/Private/Screens/FieldPictureFixtures.h"

#include "tests/support/fielddraw/FieldSceneFixtures.h"

#include <array>
#include <string_view>

namespace Varnoth::Test
{
namespace
{

// Five-by-seven letters, a row a string from the top.
using FLetter = std::array<std::string_view, 7>;

// The pointer leads to static data and stays valid. Null stands for a character without a picture,
// the space among them, and TextIndexAt turns it into blank texels; a new text with other letters
// needs them added here, or they vanish silently.
const FLetter* LetterOf(char c)
{
    static constexpr FLetter P{"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."};
    static constexpr FLetter R{"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"};
    static constexpr FLetter E{"#####", "#....", "#....", "####.", "#....", "#....", "#####"};
    static constexpr FLetter S{".####", "#....", "#....", ".###.", "....#", "....#", "####."};
    static constexpr FLetter T{"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."};
    static constexpr FLetter O{".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
    static constexpr FLetter G{".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"};
    static constexpr FLetter N{"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"};
    switch (c)
    {
    case 'P':
        return &P;
    case 'R':
        return &R;
    case 'E':
        return &E;
    case 'S':
        return &S;
    case 'T':
        return &T;
    case 'O':
        return &O;
    case 'G':
        return &G;
    case 'N':
        return &N;
    default:
        return nullptr;
    }
}

// The line's texels: "PRESS " from 0, the game's button over 12 texels, then " TO GO ON".
std::uint8_t TextIndexAt(std::int32_t u, std::int32_t v)
{
    if (u >= FieldButtonX && u < FieldButtonX + FieldButtonWidth)
    {
        // Twice the distance from the disc's centre, which lies between two texels, so that whole
        // numbers suffice. The limit of 100 is thus a radius of 5 texels: at u = 49, dx is -9, and
        // 81 + 9 still passes at v = 4 and v = 7, while u = 48 gives 121 and stays transparent.
        const std::int32_t dx = 2 * (u - FieldButtonX) - (FieldButtonWidth - 1);
        const std::int32_t dy = 2 * v - 11;
        return dx * dx + dy * dy <= 100 ? FieldTextButtonInk : 0;
    }
    static constexpr std::string_view before = "PRESS ";
    static constexpr std::string_view after = " TO GO ON";
    char c = ' ';
    std::int32_t column = 0;
    if (u < FieldButtonX)
    {
        // The button starts at 48, six letters of 8 texels, so u / 8 runs from 0 to 5 and the
        // remainder changes nothing. A FieldButtonX beyond the text would repeat it.
        c = before[static_cast<std::size_t>(u / 8) % before.size()];
        column = u % 8;
    }
    else
    {
        // Letters start afresh at the button's right edge, 48 + 12 = 60. The nine characters take
        // 72 of the 76 texels left; in the last four w / 8 is 9, past the end, and c stays a
        // space.
        const std::int32_t w = u - FieldButtonX - FieldButtonWidth;
        if (w / 8 < static_cast<std::int32_t>(after.size()))
            c = after[static_cast<std::size_t>(w / 8)];
        column = w % 8;
    }
    const FLetter* letter = LetterOf(c);
    // A letter fills columns 1 to 5 and rows 2 to 8 of its cell of 8 x 12 texels; the rest is the
    // gap between letters and lines. At u = 9, v = 2 the letter is R, column 1, row 0, a '#', so
    // the ink is returned.
    const std::int32_t row = v - 2;
    if (letter == nullptr || column < 1 || column > 5 || row < 0 || row >= 7)
        return 0;
    return (*letter)[static_cast<std::size_t>(row)][static_cast<std::size_t>(column - 1)] == '#'
               ? FieldTextInk
               : 0;
}

void WriteTextLine(FVram& vram, const FTexturePage& page)
{
    // The width counts 16-bit units of four texels, so the line's width must divide by 4: 136
    // texels are 34 units. The page's position is already in units and rows, and only the text's
    // row is added.
    FVramImage image;
    image.X = static_cast<std::uint16_t>(page.X);
    image.Y = static_cast<std::uint16_t>(page.Y + FieldTextRow);
    image.Width = static_cast<std::int16_t>(FieldTextLine.Width / 4);
    image.Height = FieldTextLine.Height;
    for (std::int32_t v = 0; v < FieldTextLine.Height; ++v)
        for (std::int32_t unit = 0; unit < image.Width; ++unit)
        {
            // The leftmost texel goes into the lowest four bits: ink 10 in the second texel alone
            // gives 0x00A0. An index above 15 would spill into its neighbour.
            std::uint16_t value = 0;
            for (std::int32_t n = 0; n < 4; ++n)
                value = static_cast<std::uint16_t>(value | (TextIndexAt(4 * unit + n, v) << (4 * n)));
            image.Units.push_back(value);
        }
    vram.Upload(image);
}

// The PlayStation's texture page word: X in steps of 64 from bit 0, the lower half of video memory
// in bit 4, the blend mode from bit 5 and the colour depth from bit 7. X 640, Y 256, blend mode 1
// and depth 0 give 0x3A. Nothing is masked, so a value out of range would run into the next field.
std::uint16_t TexpageWord(const FTexturePage& page)
{
    return static_cast<std::uint16_t>((page.X / 64) | (page.Y >= 256 ? 0x10 : 0) | (page.BlendMode << 5) |
                                      (page.ColourDepth << 7));
}

// X in steps of 16 in the low six bits and the row above them: (320, 480) gives 20 + 480 * 64 =
// 0x7814. An X that is no multiple of 16 is rounded down.
std::uint16_t ClutWord(const FClutPosition& clut)
{
    return static_cast<std::uint16_t>((clut.X / 16) | (clut.Y << 6));
}

// The part's views at a place in view space.
void PlacePart(FFieldFrameBuffer& frame, std::size_t part, const std::array<std::int32_t, 3>& at)
{
    // The same place is kept three times, as whole numbers, as floats and as the part's position;
    // they must change together, or code reading one would put the part elsewhere than code
    // reading another.
    FSceneryPartView& view = frame.SceneryOutput.PartViews[part];
    view.View.Translation = {at[0], at[1], at[2]};
    view.FloatView.Translation = {static_cast<float>(at[0]), static_cast<float>(at[1]),
                                  static_cast<float>(at[2])};
    frame.SceneryOutput.PartPositions[part] = FLongVector{at[0], at[1], at[2]};
}

} // namespace

std::unique_ptr<FFieldPictureFixture> MakeFieldPictureFixture(const FScreenTextureAttributes& texture)
{
    auto fixture = std::make_unique<FFieldPictureFixture>();
    const std::uint16_t texpage = TexpageWord(texture.Page);
    const std::uint16_t clut = ClutWord(texture.Palette);

    // The scenery's textured quad on the caller's page.
    fixture->Scenery = MakeSceneFixtureScenery();
    FMdlPrimitive& quad = fixture->Scenery.Models[0][0].Primitives[0];
    quad.Texpage = texpage;
    quad.Clut = clut;
    // The polygon's record repeats what the primitive's two words say.
    fixture->Scenery.Polygons[0].Page = texture.Page;
    fixture->Scenery.Polygons[0].Clut = texture.Palette;

    // At a projection distance of 256, 64 units away: four screen pixels a unit around the screen's
    // centre (160, 112); the quad over (40, 40) to (120, 120), the triangle from (200, 48).
    FFieldFrameBuffer& frame = fixture->Frame;
    frame = MakeSceneFixtureFrame(fixture->Scenery, 2);
    PlacePart(frame, 0, {-20, -8, 64});
    PlacePart(frame, 1, {10, -16, 64});
    // The seam holds the quad's top-right corner, (-10, -18, 64) in view space, where it lies: the quad
    // stays square.
    FSeamEntry& seam = fixture->Scenery.SeamEntries.at(0);
    // Measured from part 1's place: (10, -16, 64) plus (-20, -2, 0) is the corner named above. If
    // part 1 moves, these numbers have to move the other way.
    seam.X = -20.0f;
    seam.Y = -2.0f;
    seam.Z = 0.0f;

    // The walker between them, 64 x 64 pixels over (128, 88) to (192, 152), drawn after the scenery.
    frame.SpriteInstances = {MakeSceneFixtureAnchor(8, {0, 10, 64}, false)};
    // 16 units at four pixels each make the 64 pixels of a side, and the anchor's y of 10 lands at
    // 112 + 40 = 152, the sprite's lower edge.
    FFieldSpritePart sprite = MakeSceneFixtureSprite(0, {0, 10, 64}, 16);
    sprite.Quad.Texpage = texpage;
    sprite.Quad.Clut = clut;
    sprite.Quad.Colour = 0x808080;
    frame.SpriteParts = {sprite};
    frame.DrawOrder.push_back(FDrawOrderEntry{0, DrawOrderKind::SpritePart, 0});

    // The message window over the field.
    FScreenPrimitive border;
    InitGouraudQuad(
        border, FieldWindowFrame,
        {FieldWindowFrameColour, FieldWindowFrameColour, FieldWindowFrameColour, FieldWindowFrameColour});
    FScreenPrimitive panel;
    InitGouraudQuad(
        panel, FieldWindowPanel,
        {FieldWindowPanelColour, FieldWindowPanelColour, FieldWindowPanelColour, FieldWindowPanelColour});
    FScreenPrimitive line;
    InitScreenQuad(line, FieldTextLine.X, FieldTextLine.Y, FieldTextLine.Width, FieldTextLine.Height, texture,
                   0, static_cast<std::uint8_t>(FieldTextRow), {128, 128, 128});
    line.Modulate = 0;
    // The order matters: the panel covers all of the frame but a rim of two pixels, and the line
    // comes after the panel. The line is entry 2, which the button's record below relies on.
    frame.Layer = {border, panel, line};
    frame.LayerResult = static_cast<std::uint32_t>(frame.Layer.size());

    FButtonGlyphPlace place;
    place.Entry = 2;
    // Counted from the line's left edge, not the screen's: 48 here is 32 + 48 = 80 on the screen.
    place.X = FieldButtonX;
    place.Width = FieldButtonWidth;
    place.Button = FieldButton;
    frame.OverlayExtras = {place};

    // This fills rows 64 to 75 of the page, clear of the 32 x 32 texels at its top that the caller
    // fills, so neither overwrites the other.
    WriteTextLine(fixture->Vram, texture.Page);
    fixture->Glyphs.Set(EGlyphStyle::Xbox, {{static_cast<int>(FieldButton), FieldButtonPicture}});
    // These addresses outlast the return, because only the owning pointer moves and the fixture
    // stays where it was allocated.
    fixture->Query.Current = &fixture->Frame;
    fixture->Query.Vram = &fixture->Vram;
    fixture->Query.Scenery = &fixture->Scenery;
    return fixture;
}

} // namespace Varnoth::Test
