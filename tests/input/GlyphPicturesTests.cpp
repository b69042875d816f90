/*
 * Checks how key and pad button names become pictures, in rising steps: labels and name lookups,
 * single drawing operations, whole pictures from MakePadGlyphPicture, size limits, and stored
 * reference sheets. Expected results are either masks of '#' and '.' stamped from glyph rows
 * written out here and compared with one colour's pixels through Ink, or pictures put together by
 * calling the drawing functions directly. The tests keep no state between them apart from the list
 * that Sheets builds once. The order of that list and of AllKinds matters to the sheet tests at
 * the end.
 */
#include "core/input/ControlSettings.h"
#include "core/input/GlyphDrawing.h"
#include "core/input/GlyphNames.h"
#include "core/input/GlyphPictures.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/graphics/SoftwareRasteriser.h"
#include "tests/support/graphics/VramPng.h"
#include "tests/support/input/GlyphPictureSheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Rows = std::vector<std::string>;

constexpr EGlyphStyle Keyboard = EGlyphStyle::Keyboard;
constexpr EGlyphStyle Xbox = EGlyphStyle::Xbox;
constexpr EGlyphStyle PlayStation = EGlyphStyle::PlayStation;
constexpr EGlyphStyle Nintendo = EGlyphStyle::Nintendo;
constexpr EGlyphStyle SteamDeck = EGlyphStyle::SteamDeck;
constexpr EGlyphStyle AllStyles[] = {Keyboard, Xbox, PlayStation, Nintendo, SteamDeck};

constexpr EGlyphPictureKind Square = EGlyphPictureKind::Square;
constexpr EGlyphPictureKind WideKey = EGlyphPictureKind::WideKey;
constexpr EGlyphPictureKind LargeFace = EGlyphPictureKind::LargeFace;
constexpr EGlyphPictureKind FaceDiamond = EGlyphPictureKind::FaceDiamond;
// This order is also the column order of the reference sheets, so moving or adding a kind changes
// each sheet's layout.
constexpr EGlyphPictureKind AllKinds[] = {Square, WideKey, LargeFace, FaceDiamond};

// n is the level of all three channels, from 0 for black to 31 for white. The drawing functions
// take the unpacked colour from GlyphGrey, while finished pictures hold the packed 16 bits that
// this returns.
std::uint16_t Grey(std::int32_t n)
{
    return PackGlyphColour(GlyphGrey(n));
}

std::uint16_t Colour(std::int32_t r, std::int32_t g, std::int32_t b)
{
    return PackGlyphColour({r, g, b});
}

// Pixels are stored row by row. at() throws only for an index outside the whole vector, so an x
// equal to the width would quietly read the next row; callers keep x below the width.
std::uint16_t PixelAt(const FGlyphPicture& picture, std::int32_t x, std::int32_t y)
{
    return picture.Pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width) +
                             static_cast<std::size_t>(x));
}

// The glyphs the checks below draw, as the font's rows.
const Rows SmallS = {".......", ".......", ".......", "#.....#", "#######"};
const Rows SmallP = {"##.", "#.#", "##.", "#..", "#.."};
const Rows SmallG = {".##", "#..", "#.#", "#.#", ".##"};
const Rows SmallD = {"##.", "#.#", "#.#", "#.#", "##."};
// Glyphs differ in width: N has four columns where P, G and D have three, which makes "PGDN" 3 + 3
// + 3 + 4 pixels plus three gaps, 16 in all.
const Rows SmallN = {"#..#", "##.#", "#.##", "#..#", "#..#"};
const Rows SmallL = {"#..", "#..", "#..", "#..", "###"};
const Rows SmallB = {"##.", "#.#", "##.", "#.#", "##."};
const Rows SmallA = {".#.", "#.#", "###", "#.#", "#.#"};
const Rows SmallPlus = {"...", ".#.", "###", ".#.", "..."};
// The large font's letters are 5 by 7, against five rows in the small font. At scale 3 this B
// covers 15 by 21 pixels.
const Rows LargeB = {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."};

// A width by height mask of '.', with glyphs stamped into it.
Rows BlankMask(std::int32_t width, std::int32_t height)
{
    return Rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
}

// Turns each '#' of the glyph into a block of scale by scale pixels and cuts off what falls
// outside the mask. A '.' leaves the mask alone, so repeated stamps add up, which the outline test
// uses to build a border.
void Stamp(Rows& mask, const Rows& glyph, std::int32_t x, std::int32_t y, std::int32_t scale)
{
    for (std::size_t row = 0; row < glyph.size(); ++row)
        for (std::size_t column = 0; column < glyph[row].size(); ++column)
            if (glyph[row][column] == '#')
                for (std::int32_t by = 0; by < scale; ++by)
                    for (std::int32_t bx = 0; bx < scale; ++bx)
                    {
                        // Computed in 64 bits, so a large position or scale cannot overflow before
                        // the bounds test.
                        const std::int64_t px = x + scale * static_cast<std::int64_t>(column) + bx;
                        const std::int64_t py = y + scale * static_cast<std::int64_t>(row) + by;
                        // The test on py comes first for a reason: it proves that the mask has a
                        // row before mask[0] is read.
                        if (py >= 0 && py < static_cast<std::int64_t>(mask.size()) && px >= 0 &&
                            px < static_cast<std::int64_t>(mask[0].size()))
                            mask[static_cast<std::size_t>(py)][static_cast<std::size_t>(px)] = '#';
                    }
}

// The mask without the other's pixels.
Rows Without(Rows mask, const Rows& other)
{
    // The other mask must be at least as large as this one, since it is read at the same
    // coordinates without a check. The mask itself is a copy, so the caller's stays whole.
    for (std::size_t y = 0; y < mask.size(); ++y)
        for (std::size_t x = 0; x < mask[y].size(); ++x)
            if (other[y][x] == '#')
                mask[y][x] = '.';
    return mask;
}

// A text's glyphs side by side, one pixel (times the scale) apart.
void StampText(Rows& mask, const std::vector<const Rows*>& glyphs, std::int32_t x, std::int32_t y,
               std::int32_t scale)
{
    // x is the function's own copy and serves as the cursor. Three-pixel letters at scale 2 step
    // by 2 x (3 + 1) = 8, so an "LB" starting at 5 has its B at 13.
    for (const Rows* glyph : glyphs)
    {
        Stamp(mask, *glyph, x, y, scale);
        x += scale * (static_cast<std::int32_t>((*glyph)[0].size()) + 1);
    }
}

// A '#' marks a pixel of exactly this packed colour, so a shade one step off counts as empty and
// the text, its shadow and the background can be compared one at a time.
Rows Ink(const FGlyphPicture& picture, std::uint16_t colour)
{
    return Support::GlyphPictureInk(picture, colour, 0, 0, picture.Width, picture.Height);
}

// The pixel count is checked beside the sides because PixelAt relies on the vector holding exactly
// width times height entries.
void ExpectSize(const FGlyphPicture& picture, std::int32_t width, std::int32_t height)
{
    EXPECT_EQ(picture.Width, width);
    EXPECT_EQ(picture.Height, height);
    EXPECT_EQ(picture.Pixels.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

// Colour is packed; 0 stands for a pixel on which nothing was drawn.
struct FPixelCase
{
    std::int32_t X;
    std::int32_t Y;
    std::uint16_t Colour;
};

void ExpectPixels(const FGlyphPicture& picture, const std::vector<FPixelCase>& cases)
{
    // EXPECT and not ASSERT, so that one run reports all the wrong pixels of a picture.
    for (const FPixelCase& pixel : cases)
        EXPECT_EQ(PixelAt(picture, pixel.X, pixel.Y), pixel.Colour)
            << "pixel (" << pixel.X << ", " << pixel.Y << ")";
}

// ---- Labels and widths ----

TEST(GlyphLabelTest, KeyCapLabelsFollowTheTableThenTheArrowsThenTheNumberPadThenTheName)
{
    // Lower-case letters in a label are codes for symbol glyphs, not letters: "s" is the space bar
    // and "u" and "r" are arrows. Names that reach the last rule are turned to capitals, lose
    // everything but letters and digits, and are cut to six, so "Page-Up_" gives "PAGEUP" and a
    // lone "+" gives nothing. A '|' splits the name first; each part is labelled by itself and the
    // labels are joined, with empty parts adding nothing.
    const struct
    {
        std::string_view Name;
        std::string_view Label;
    } cases[] = {
        {"Space", "s"},
        {"Esc", "ESC"},
        {"Backspace", "b"},
        {"RightCommand", "k"},
        {"PageDown", "PGDN"},
        {"Tilde", "`"},
        {"Backslash", "\\"},
        {"Apostrophe", "'"},
        {"MouseWheel", "zud"},
        {"ThumbMouseButton2", "M5"},
        {"Up", "u"},
        {"Right", "r"},
        {"NumPadSeven", "NUM7"},
        {"NumPadZero", "NUM0"},
        {"NumPadTen", "NUMPAD"}, // not a digit: the name's first six letters
        {"abc1def23", "ABC1DE"}, // nine letters and digits keep their first six
        {"F12", "F12"},
        {"Page-Up_", "PAGEUP"},
        {"SpaceBar", "SPACEB"}, // the engine's name is not the display name
        {"+", ""},
        {"", ""},
        {"\xff\x80z", "Z"},
        {"LeftShift|Up", "hu"}, // each part labelled as a key of its own
        {"A||NumPadOne|", "ANUM1"},
        {"|", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyboardKeyLabel(c.Name), c.Label) << c.Name;
}

TEST(GlyphLabelTest, PadButtonLabelsFollowTheTableThenTheSticksThenTheName)
{
    // Pad labels may have seven characters where key caps have six, so "DPad_Sideways" becomes
    // "DPADSID". A stick name gives "LS" or "RS" plus the arrow code of its direction; an unknown
    // direction such as "Forward", or an empty one, adds no arrow and does not fall back to the
    // spelled-out name.
    const struct
    {
        std::string_view Name;
        std::string_view Label;
    } cases[] = {
        {"Minus", "-"},
        {"Plus", "+"},
        {"LeftStick", "LS"},
        {"Options", "OPTIONS"},
        {"Special_Left", "SELECT"},
        {"Special_Right", "START"},
        {"LeftStick_Up", "LSu"},
        {"RightStick_Left", "RSl"},
        {"RightStick_Forward", "RS"},
        {"LeftStick_", "LS"},
        {"lt", "LT"},
        {"L1", "L1"},
        {"Auxiliary_C", "AUXILIA"}, // cut to seven
        {"DPad_Sideways", "DPADSID"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PadButtonLabel(c.Name), c.Label) << c.Name;
}

TEST(GlyphLabelTest, LabelPictureWidthRoundsTheLabelsRoomDownToEven)
{
    // Each glyph counts with a gap of one pixel behind it, the last one too, and 6 pixels of
    // margin are added. "LB" needs 4 + 4 + 6 = 14 and so gives way to the base of 24, while "s" is
    // 7 wide and gives 7 + 1 + 6 = 14 over a base of 0.
    const struct
    {
        std::string_view Label;
        std::int32_t Base;
        std::int32_t Width;
    } cases[] = {
        {"", 0, 6},                                                 // 7 for an empty label, made even
        {"", 24, 24},       {"N", 0, 10},                           // 5 + 6 = 11
        {"M", 0, 12},       {"LB", 24, 24},    {"OPTIONS", 32, 34}, // 29 + 6 = 35
        {"OPTIONS", 0, 34}, {"START", 24, 26}, {"q", 0, 6}, // a character without a glyph takes one pixel
        {"s", 0, 14},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabelPictureWidth(c.Label, c.Base), c.Width) << c.Label << " " << c.Base;
}

TEST(GlyphLabelTest, LettersSymbolsAndDirectionsAreRecognisedOnlyWhereTheyAreDrawn)
{
    // The colour is given as red, green and blue from 0 to 31. Xbox has a colour of its own for
    // each letter, while the Nintendo and SteamDeck letters checked here share the light grey of
    // 29.
    EXPECT_EQ(GetLetterButtonColour(Xbox, "A"), (FLetterButton{'A', {9, 25, 7}}));
    EXPECT_EQ(GetLetterButtonColour(Xbox, "B"), (FLetterButton{'B', {29, 7, 6}}));
    EXPECT_EQ(GetLetterButtonColour(Xbox, "X"), (FLetterButton{'X', {7, 15, 31}}));
    EXPECT_EQ(GetLetterButtonColour(Xbox, "Y"), (FLetterButton{'Y', {31, 26, 5}}));
    EXPECT_EQ(GetLetterButtonColour(Nintendo, "Y"), (FLetterButton{'Y', {29, 29, 29}}));
    EXPECT_EQ(GetLetterButtonColour(SteamDeck, "A"), (FLetterButton{'A', {29, 29, 29}}));
    // Only the first element spells out std::pair; the list's type is deduced from it and the
    // braced elements take it over. The PlayStation row finds nothing because that style has
    // symbols in place of letters, and the Xbox rows show that the name must be exactly one of the
    // four capitals.
    for (const auto& [style, name] :
         {std::pair{Keyboard, "A"}, {PlayStation, "A"}, {Xbox, "C"}, {Xbox, "a"}, {Xbox, "AB"}, {Xbox, ""}})
        EXPECT_FALSE(GetLetterButtonColour(style, name)) << static_cast<int>(style) << " " << name;

    for (const char* name : {"Cross", "Circle", "Triangle", "Square"})
    {
        EXPECT_TRUE(IsPlayStationSymbolName(PlayStation, name)) << name;
        EXPECT_FALSE(IsPlayStationSymbolName(Xbox, name)) << name;
    }
    EXPECT_FALSE(IsPlayStationSymbolName(PlayStation, "circle"));

    // The returned letter is the code that DrawDPadIcon takes and that stands for an arrow in
    // labels. A name that is no direction gives an empty result, and case counts.
    EXPECT_EQ(DPadDirectionCode("Up"), 'u');
    EXPECT_EQ(DPadDirectionCode("Down"), 'd');
    EXPECT_EQ(DPadDirectionCode("Left"), 'l');
    EXPECT_EQ(DPadDirectionCode("Right"), 'r');
    EXPECT_FALSE(DPadDirectionCode("up"));
    EXPECT_FALSE(DPadDirectionCode(""));
}

// ---- Drawing operations ----

TEST(PixelTextTest, MissingCharactersAdvanceOnePixelPerScaleUnitAndTheShadowLiesBeneath)
{
    FGlyphPicture picture = MakeBlankGlyphPicture(24, 12);
    // At scale 2 the first "A" starts at 1 and moves the cursor by 2 x (3 + 1) = 8; the unknown
    // 'c' moves it by 2 more, so the second "A" starts at 11. The last argument is the shadow's
    // offset in real pixels: it stays 1 and does not grow with the scale.
    DrawPixelText(picture, "AcA", 1, 0, 2, EPixelFont::Small, GlyphGrey(31), GlyphGrey(3), 1);
    Rows white = BlankMask(24, 12);
    Stamp(white, SmallA, 1, 0, 2);
    Stamp(white, SmallA, 1 + 2 * 4 + 2, 0, 2); // 'c' has no glyph: it moves the cursor by 2 only
    EXPECT_EQ(Ink(picture, Grey(31)), white);
    Rows shadow = BlankMask(24, 12);
    Stamp(shadow, SmallA, 2, 1, 2);
    Stamp(shadow, SmallA, 2 + 2 * 4 + 2, 1, 2);
    // The shadow is visible only where no white lies on it. Taking the white away from the full
    // shadow mask also proves that the second letter's shadow does not cover the first letter.
    EXPECT_EQ(Ink(picture, Grey(3)), Without(shadow, white));
}

TEST(PixelTextTest, DrawingIsClippedPixelByPixelAtEveryEdge)
{
    // The picture is smaller than one glyph, so the "B" is cut at the left and at the top in a
    // single call.
    FGlyphPicture picture = MakeBlankGlyphPicture(3, 3);
    DrawPixelText(picture, "B", -1, -2, 1, EPixelFont::Small, GlyphGrey(31), GlyphGrey(3), 0);
    EXPECT_EQ(Ink(picture, Grey(31)),
              (Rows{"#..", ".#.", "#.."})); // rows 2 to 4 of "B", from its second column
    // A text far beyond the right edge, and one longer than any picture, draw nothing past it.
    DrawPixelText(picture, std::string(100000, 'M'), 2, 0, 7, EPixelFont::Small, GlyphGrey(9), GlyphGrey(9),
                  0);
    // At this position each pixel lies far outside, and the shadow offset of -5 is too small to
    // bring any of them back.
    DrawPixelText(picture, "A", 1 << 30, 1 << 30, 3, EPixelFont::Large, GlyphGrey(9), GlyphGrey(9), -5);
    // The "M" starts at x = 2 with blocks of 7 by 7, so its first block alone covers the last
    // column over all three rows, while column 1 keeps the value it had before.
    EXPECT_EQ(PixelAt(picture, 2, 0), Grey(9));
    EXPECT_EQ(PixelAt(picture, 2, 2), Grey(9));
    EXPECT_EQ(PixelAt(picture, 1, 0), 0);
}

TEST(CentredLabelTest, ScaleTwoNeedsTheWidthAndATenPixelBand)
{
    // "LB" is 3 + 1 + 3 = 7 pixels wide and 5 high, doubled to 14 by 10 at scale 2. X centres it
    // in the 24-pixel picture and rounds down: (24 - 7) / 2 = 8. Y is the band's top, 3, plus half
    // of the rows left over: (18 - 10) / 2 = 4 at scale 2 and (18 - 5) / 2 = 6 at scale 1.
    const struct
    {
        std::int32_t Band;
        std::int32_t MaximumWidth;
        std::int32_t Scale;
        std::int32_t X;
        std::int32_t Y;
    } cases[] = {
        {18, 14, 2, 5, 3 + 4}, // "LB" is 14 wide at scale 2
        {10, 14, 2, 5, 3},
        {9, 14, 1, 8, 3 + 2},  // too low a band: 7 wide at scale 1
        {18, 13, 1, 8, 3 + 6}, // too narrow
    };
    for (const auto& c : cases)
    {
        FGlyphPicture picture = MakeBlankGlyphPicture(24, 24);
        DrawCentredLabel(picture, "LB", 3, c.Band, c.MaximumWidth, GlyphGrey(31), GlyphGrey(13));
        Rows white = BlankMask(24, 24);
        StampText(white, {&SmallL, &SmallB}, c.X, c.Y, c.Scale);
        EXPECT_EQ(Ink(picture, Grey(31)), white) << c.Band << " " << c.MaximumWidth;
        // This pixel is in the first row below the letter, where the white no longer reaches but
        // the shadow does.
        EXPECT_EQ(PixelAt(picture, c.X + c.Scale, c.Y + c.Scale + 4 * c.Scale),
                  Grey(13)); // L's foot's shadow
    }
}

TEST(DPadIconTest, EachCodeLightsOneArmInsideItsOutlineOverAShadow)
{
    // One pixel more than the pad's 18 on each side, to make room for the shadow, which falls one
    // pixel to the right and down.
    FGlyphPicture picture = MakeBlankGlyphPicture(19, 19);
    DrawDPadIcon(picture, 'l', 0, 0, 18);
    // Maps packed colours to the letters of the expected rows: outline, lit arm, unlit inside and
    // shadow. Pixels on which nothing was drawn appear as '.'.
    const std::map<std::uint16_t, char> legend = {
        {Grey(2), 'o'}, {Grey(31), 'L'}, {Grey(12), 'g'}, {Grey(3), 's'}};
    // The 18-pixel pad has arms 6 wide, from 6 to 11 with the outline counted. The white fills
    // only the left arm's inside, x = 1 to 5, and stops where the centre block begins at 6.
    EXPECT_EQ(Support::GlyphPictureRows(picture, legend, 0, 0, 19, 19),
              (Rows{
                  "......oooooo.......", "......oggggos......", "......oggggos......", "......oggggos......",
                  "......oggggos......", "......oggggos......", "ooooooggggggoooooo.", "oLLLLLgggggggggggos",
                  "oLLLLLgggggggggggos", "oLLLLLgggggggggggos", "oLLLLLgggggggggggos", "ooooooggggggoooooos",
                  ".sssssoggggosssssss", "......oggggos......", "......oggggos......", "......oggggos......",
                  "......oggggos......", "......oooooos......", ".......ssssss......",
              }));

    // The wide key's 14-pixel pad: t = 4, arms from 5 to 8; 'u' lights the top arm's inside only.
    FGlyphPicture small = MakeBlankGlyphPicture(15, 15);
    DrawDPadIcon(small, 'u', 0, 0, 14);
    EXPECT_EQ(Support::GlyphPictureRows(small, legend, 0, 0, 15, 15), (Rows{
                                                                          ".....oooo......",
                                                                          ".....oLLos.....",
                                                                          ".....oLLos.....",
                                                                          ".....oLLos.....",
                                                                          ".....oLLos.....",
                                                                          "oooooggggooooo.",
                                                                          "oggggggggggggos",
                                                                          "oggggggggggggos",
                                                                          "oooooggggooooos",
                                                                          ".ssssoggossssss",
                                                                          ".....oggos.....",
                                                                          ".....oggos.....",
                                                                          ".....oggos.....",
                                                                          ".....oooos.....",
                                                                          "......ssss.....",
                                                                      }));

    // Every other code lights its own arm; '+' none.
    const struct
    {
        char Code;
        std::int32_t X;
        std::int32_t Y;
    } lit[] = {{'u', 8, 3}, {'d', 8, 14}, {'l', 3, 8}, {'r', 14, 8}};
    // Four probe points, one inside each arm, by five codes. Under '+' all four must stay grey 12,
    // and under a direction only its own point turns white.
    for (const auto& c : lit)
        for (const char code : {'u', 'd', 'l', 'r', '+'})
        {
            // A new picture for each code, since an arm lit in an earlier round would still be
            // white.
            FGlyphPicture pad = MakeBlankGlyphPicture(19, 19);
            DrawDPadIcon(pad, code, 0, 0, 18);
            EXPECT_EQ(PixelAt(pad, c.X, c.Y), code == c.Code ? Grey(31) : Grey(12)) << code << " " << c.Code;
        }
}

TEST(ViewMenuIconTest, TheWindowsAndTheBarsAreDrawnInWhiteOverTheirShadow)
{
    const std::map<std::uint16_t, char> legend = {{Grey(31), '#'}, {Grey(3), 's'}};
    FGlyphPicture view = MakeBlankGlyphPicture(15, 15);
    DrawViewMenuIcon(view, "View", 0, 0, 14);
    // Two frames of 9 by 9 with edges 2 thick, one at the upper right and one at the lower left.
    // The lower one lies in front and also hides what is behind its empty inside: the upper
    // frame's bottom edge would cross columns 5 and 6 of row 8, yet they are blank.
    EXPECT_EQ(Support::GlyphPictureRows(view, legend, 0, 0, 15, 15), (Rows{
                                                                         ".....#########.",
                                                                         ".....#########s",
                                                                         ".....##sssss##s",
                                                                         ".....##s....##s",
                                                                         ".....##s....##s",
                                                                         "#########...##s",
                                                                         "#########s..##s",
                                                                         "##sssss#######s",
                                                                         "##s....#######s",
                                                                         "##s....##ssssss",
                                                                         "##s....##s.....",
                                                                         "##s....##s.....",
                                                                         "#########s.....",
                                                                         "#########s.....",
                                                                         ".sssssssss.....",
                                                                     }));
    FGlyphPicture menu = MakeBlankGlyphPicture(13, 13);
    DrawViewMenuIcon(menu, "Menu", 0, 0, 12);
    // Three bars of 10 by 2, one every three rows. The row between two bars is filled by the
    // shadow of the bar above it.
    EXPECT_EQ(Support::GlyphPictureRows(menu, legend, 0, 0, 13, 13), (Rows{
                                                                         ".............",
                                                                         ".##########..",
                                                                         ".##########s.",
                                                                         "..ssssssssss.",
                                                                         ".##########..",
                                                                         ".##########s.",
                                                                         "..ssssssssss.",
                                                                         ".##########..",
                                                                         ".##########s.",
                                                                         "..ssssssssss.",
                                                                         ".............",
                                                                         ".............",
                                                                         ".............",
                                                                     }));
    // Names that neither function knows, here by case and by word, must leave the picture
    // untouched. The comparison with a new blank picture covers its size and each pixel.
    FGlyphPicture other = MakeBlankGlyphPicture(15, 15);
    DrawViewMenuIcon(other, "view", 0, 0, 14);
    DrawPlayStationSymbol(other, "Star", 0, 0, 14, 2.0f);
    EXPECT_EQ(other, MakeBlankGlyphPicture(15, 15));
}

// ---- Key caps ----

TEST(KeyCapPictureTest, SpaceDrawsTheSpaceBarAtScaleTwoOnTheKeysTopFace)
{
    // The name passed in is the display name, as KeyDisplayName gives it; the engine's "SpaceBar"
    // would be drawn as the letters "SPACEB".
    const FGlyphPicture picture = MakePadGlyphPicture(Keyboard, "Space", Square);
    ExpectSize(picture, 24, 24);
    Rows text = BlankMask(24, 24);
    Stamp(text, SmallS, 5, 5, 2); // 7 wide: (24 - 14) / 2, (19 - 10) / 2 + 1
    // The text is dark grey 4 on a light cap, the reverse of the white text on pad buttons.
    EXPECT_EQ(Ink(picture, Grey(4)), text);
    // The cap: rounded corners of radius 3, a one-pixel outline, the top face and the last four rows' side.
    ExpectPixels(picture, {{0, 0, 0},
                           {1, 0, Grey(2)},
                           {2, 0, Grey(2)},
                           {0, 1, Grey(2)},
                           {1, 1, Grey(2)},
                           {2, 1, Grey(26)},
                           {2, 2, Grey(26)},
                           {23, 23, 0},
                           {22, 22, Grey(2)},
                           {12, 23, Grey(2)},
                           {23, 12, Grey(2)},
                           {12, 19, Grey(26)},
                           {12, 20, Grey(15)},
                           {2, 22, Grey(15)},
                           {21, 21, Grey(15)}});
}

TEST(KeyCapPictureTest, PageDownIsTooWideForScaleTwoAndDrawsAtScaleOne)
{
    const FGlyphPicture picture = MakePadGlyphPicture(Keyboard, "PageDown", Square);
    ExpectSize(picture, 24, 24);
    // The text's place follows the same sums as for the space bar at scale 1: (24 - 16) / 2 = 4
    // across and (19 - 5) / 2 + 1 = 8 down, where 19 is the height that the text is centred in
    // above the cap's side.
    Rows text = BlankMask(24, 24);
    StampText(text, {&SmallP, &SmallG, &SmallD, &SmallN}, 4, 8, 1); // 16 wide, 32 at scale 2 > 24 - 6
    EXPECT_EQ(Ink(picture, Grey(4)), text);
}

TEST(KeyCapPictureTest, TheCapWidensWithItsLabelAndTheWideKeyKeepsTheTextOnItsTopFace)
{
    // The text is centred in the width and in the cap's height less 5, then moved down by 1. On
    // the wide key that height is 18 - 5 = 13, so a scale 2 label stands at (13 - 10) / 2 + 1 = 2
    // and a scale 1 label at (13 - 5) / 2 + 1 = 5. Across, "Space" stands at (32 - 14) / 2 = 9 on
    // the wide key. Scale 2 is taken only when the doubled label still fits into the width less 6.
    const struct
    {
        std::string_view Name;
        EGlyphPictureKind Kind;
        std::int32_t Width;
        std::int32_t Height;
        std::int32_t Scale;
        std::int32_t X;
        std::int32_t Y;
    } cases[] = {
        {"Space", WideKey, 32, 18, 2, 9, 2},
        {"PageDown", WideKey, 32, 18, 1, 8, 5},
        {"Pause", Square, 26, 24, 1, 3, 8}, // 19 wide: 19 + 7 = 26
        {"Pause", WideKey, 32, 18, 1, 6, 5},
        {"NumPadSeven", Square, 24, 24, 1, 3, 8}, // "NUM7" is 18 wide
        {"E", Square, 24, 24, 2, 9, 5},
        {"Backspace", Square, 24, 24, 2, 3, 5}, // 9 wide, 18 at scale 2 = 24 - 6
        {"Gamepad_DPad_Up", Square, 32, 24, 1, 3,
         8}, // a gamepad key in the keyboard style: "GAMEPA", 25 wide
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(static_cast<int>(c.Kind)));
        const FGlyphPicture picture = MakePadGlyphPicture(Keyboard, c.Name, c.Kind);
        ExpectSize(picture, c.Width, c.Height);
        FGlyphPicture expected = MakeBlankGlyphPicture(c.Width, c.Height);
        DrawKeyboardKeyCap(expected);
        // Key cap text has no shadow: the offset is 0 and the shadow colour equals the text
        // colour, so nothing shows beside the letters.
        DrawPixelText(expected, KeyboardKeyLabel(c.Name), c.X, c.Y, c.Scale, EPixelFont::Small, GlyphGrey(4),
                      GlyphGrey(4), 0);
        EXPECT_EQ(picture, expected);
        // These two rows lie on either side of the edge between the top face and the side, which
        // takes the last four rows at both heights.
        EXPECT_EQ(PixelAt(picture, 2, c.Height - 5), Grey(26));
        EXPECT_EQ(PixelAt(picture, 2, c.Height - 4), Grey(15));
    }
}

TEST(KeyCapPictureTest, TheChordsPlusSignStandsAloneOnlyAsASquareKeyboardPicture)
{
    // The sign between the two keys of a chord is drawn at scale 4, 12 by 20 pixels, which puts it
    // at (24 - 12) / 2 = 6 and (24 - 20) / 2 = 2. It is white with a shadow, like pad button text
    // and unlike key cap text.
    const FGlyphPicture plus = MakePadGlyphPicture(Keyboard, "+", Square);
    ExpectSize(plus, 24, 24);
    Rows white = BlankMask(24, 24);
    Stamp(white, SmallPlus, 6, 2, 4);
    EXPECT_EQ(Ink(plus, Grey(31)), white);
    Rows shadow = BlankMask(24, 24);
    Stamp(shadow, SmallPlus, 7, 3, 4);
    EXPECT_EQ(Ink(plus, Grey(3)), Without(shadow, white));

    // The wide kind and the face kinds' fallback draw a key cap with the name's (empty) label.
    FGlyphPicture emptyCap = MakeBlankGlyphPicture(32, 18);
    DrawKeyboardKeyCap(emptyCap);
    EXPECT_EQ(MakePadGlyphPicture(Keyboard, "+", WideKey), emptyCap);
    FGlyphPicture squareCap = MakeBlankGlyphPicture(24, 24);
    DrawKeyboardKeyCap(squareCap);
    EXPECT_EQ(MakePadGlyphPicture(Keyboard, "+", FaceDiamond), squareCap);
}

// ---- Gamepad buttons ----

TEST(PadButtonPictureTest, ANameWithoutAShapeDrawsItsLabelOnARoundedPlate)
{
    // "LB" is neither a letter button nor a symbol, d-pad or menu icon, so it takes the last way
    // out, its label on a plate.
    const FGlyphPicture picture = MakePadGlyphPicture(Xbox, "LB", Square);
    ExpectSize(picture, 24, 24);
    Rows white = BlankMask(24, 24);
    // Centred in the whole picture, since a plate has no side as a key cap has: (24 - 14) / 2 = 5
    // and (24 - 10) / 2 = 7.
    StampText(white, {&SmallL, &SmallB}, 5, 7, 2);
    // The shade sums use pixel centres measured from 12. At (10, 11) the offsets are -1.5 and
    // -0.5, so -0.25 x -2 = 0.5 rounds to 1 and lifts the middle grey of 9 to 10. The last probe,
    // (7, 9), is not plate at all but the shadow beside the L's stem.
    EXPECT_EQ(Ink(picture, Grey(31)), white);
    // The plate: transparent corners, a grey 2 rim, then greys lighter to the top left; the shade -0.25 x
    // (offset sum) rounds half away from zero, as at (10, 11) and (12, 13).
    ExpectPixels(picture, {{0, 0, 0},
                           {1, 0, 0},
                           {1, 1, Grey(2)},
                           {0, 12, Grey(2)},
                           {1, 3, Grey(2)},
                           {2, 2, Grey(13)},
                           {3, 3, Grey(13)},
                           {5, 5, Grey(12)},
                           {7, 7, Grey(11)},
                           {10, 11, Grey(10)},
                           {12, 13, Grey(8)},
                           {20, 20, Grey(6)},
                           {12, 20, Grey(7)},
                           {23, 23, 0},
                           {23, 12, Grey(2)},
                           {7, 9, Grey(13)}});
}

TEST(PadButtonPictureTest, ViewMenuAndTheDPadDrawTheirIconsOnThePlate)
{
    const struct
    {
        EGlyphStyle Style;
        std::string_view Name;
        EGlyphPictureKind Kind;
        // Also chooses the drawing function in the loop below, which works because no direction
        // code is 0.
        char DPad; // 0 for the View and Menu icons
        // The icon's left and top edge alike, (24 - Size) / 2: 5 for the 14-pixel icons and 3 for
        // the 18-pixel d-pad.
        std::int32_t Position;
        std::int32_t Size;
    } cases[] = {
        {Xbox, "View", Square, 0, 5, 14},
        {SteamDeck, "Menu", Square, 0, 5, 14},
        {Xbox, "DPad_Left", Square, 'l', 3, 18},
        {Nintendo, "DPad", Square, '+', 3, 18},
        {PlayStation, "DPad_Down", Square, 'd', 3, 18},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.Name));
        const FGlyphPicture picture = MakePadGlyphPicture(c.Style, c.Name, c.Kind);
        // The plate has to be drawn first, because the icon replaces the pixels it covers.
        FGlyphPicture expected = MakeBlankGlyphPicture(24, 24);
        DrawRoundedPlate(expected);
        if (c.DPad != 0)
            DrawDPadIcon(expected, c.DPad, c.Position, c.Position, c.Size);
        else
            DrawViewMenuIcon(expected, c.Name, c.Position, c.Position, c.Size);
        EXPECT_EQ(picture, expected);
    }
    // The d-pad with its left arm white, placed at (3, 3): the arm's inside from x = 4 to 8.
    const FGlyphPicture left = MakePadGlyphPicture(Xbox, "DPad_Left", Square);
    for (std::int32_t x = 4; x <= 8; ++x)
        EXPECT_EQ(PixelAt(left, x, 12), Grey(31)) << x;
    // x = 3 is the arm's outline and x = 9 the first pixel of the unlit centre, so the white run
    // of 4 to 8 is bounded on both sides.
    EXPECT_EQ(PixelAt(left, 3, 12), Grey(2));
    EXPECT_EQ(PixelAt(left, 9, 12), Grey(12));
    // A "DPad_" name without a direction, and "View" in a name's rest, are labels.
    EXPECT_EQ(MakePadGlyphPicture(Xbox, "DPad_Centre", Square).Width, LabelPictureWidth("DPADCEN", 24));
}

TEST(PadButtonPictureTest, TheWideKindDrawsABevelledKey)
{
    // The base of a wide key is 32, but "OPTIONS" needs 29 + 6 = 35, made even to 34, so this one
    // is wider than the others.
    const FGlyphPicture options = MakePadGlyphPicture(PlayStation, "Options", WideKey);
    ExpectSize(options, 34, 18);
    Rows white = BlankMask(34, 18);
    FGlyphPicture text = MakeBlankGlyphPicture(34, 18);
    DrawPixelText(text, "OPTIONS", 3, 6, 1, EPixelFont::Small, GlyphGrey(31), GlyphGrey(13), 1); // 28 wide
    // The text is compared colour by colour with the same text on a blank picture, because the key
    // behind it fills all the other pixels.
    EXPECT_EQ(Ink(options, Grey(31)), Ink(text, Grey(31)));
    EXPECT_EQ(Ink(options, Grey(13)), Ink(text, Grey(13)));
    // The bevel is two pixels wide, light grey 17 at the top and left and dark grey 1 at the right
    // and bottom, with grey 9 inside. The probes at (32, 0) and (0, 16) fix the two shared
    // corners: the dark edges win there.
    ExpectPixels(options, {{0, 0, Grey(17)},
                           {1, 10, Grey(17)},
                           {20, 1, Grey(17)},
                           {2, 2, Grey(9)},
                           {31, 15, Grey(9)},
                           {32, 0, Grey(1)},
                           {0, 16, Grey(1)},
                           {33, 17, Grey(1)},
                           {1, 17, Grey(1)}});

    // Shapes on the wide key, each centred in it.
    const struct
    {
        EGlyphStyle Style;
        std::string_view Name;
    } shapes[] = {
        {Xbox, "A"}, {PlayStation, "Triangle"}, {Xbox, "DPad_Up"}, {Xbox, "Menu"}, {Nintendo, "LB"}};
    // These names take the different ways of drawing, letter, symbol, d-pad, menu icon and label,
    // and must all keep the bevel's outer corners and the size of 32 by 18.
    for (const auto& c : shapes)
    {
        const FGlyphPicture picture = MakePadGlyphPicture(c.Style, c.Name, WideKey);
        ExpectSize(picture, 32, 18);
        EXPECT_EQ(PixelAt(picture, 0, 0), Grey(17)) << c.Name;
        EXPECT_EQ(PixelAt(picture, 31, 17), Grey(1)) << c.Name;
    }
    FGlyphPicture up = MakeBlankGlyphPicture(32, 18);
    // The d-pad shrinks to 14 pixels on the low key and is centred at (32 - 14) / 2 = 9 and (18 -
    // 14) / 2 = 2.
    DrawDPadIcon(up, 'u', 9, 2, 14);
    const FGlyphPicture wideUp = MakePadGlyphPicture(Xbox, "DPad_Up", WideKey);
    // White and grey 12 can be compared without the key getting in the way, as its own greys are
    // 17, 9 and 1.
    EXPECT_EQ(Ink(wideUp, Grey(31)), Ink(up, Grey(31)));
    EXPECT_EQ(Ink(wideUp, Grey(12)), Ink(up, Grey(12)));
}

TEST(PadButtonPictureTest, LettersAndSymbolsSitOnARoundButton)
{
    // Taking (4, 5) as an example, its centre is 7.5 and 6.5 from the middle, 9.9 away and so
    // inside the rim. The shade is 3 x -14 / -11.7 = 3.6, rounded to 4, which lifts the middle
    // grey of 9 to 13. Its neighbour (4, 4) is 10.6 away and already belongs to the rim.
    const FGlyphPicture a = MakePadGlyphPicture(Xbox, "A", Square);
    ExpectSize(a, 24, 24);
    // A disc of radius 11.7 round (12, 12): rim from 10.5 out, shaded 3 x (dx + dy) / -11.7 inside.
    ExpectPixels(a, {{0, 0, 0},
                     {12, 0, Grey(2)},
                     {12, 1, Grey(2)},
                     {12, 2, Grey(11)},
                     {1, 12, Grey(2)},
                     {2, 12, Grey(11)},
                     {23, 12, Grey(2)},
                     {3, 3, 0},
                     {4, 4, Grey(2)},
                     {4, 5, Grey(13)},
                     {19, 19, Grey(2)},
                     {18, 18, Grey(6)}});
    FGlyphPicture letter = MakeBlankGlyphPicture(24, 24);
    // The large letter at scale 2 is 10 by 14, which puts it at (24 - 10) / 2 = 7 and (24 - 14) /
    // 2 = 5.
    DrawPixelText(letter, "A", 7, 5, 2, EPixelFont::Large, {9, 25, 7}, GlyphGrey(3), 1);
    EXPECT_EQ(Ink(a, Colour(9, 25, 7)), Ink(letter, Colour(9, 25, 7)));
    EXPECT_EQ(Ink(a, Grey(3)), Ink(letter, Grey(3)));

    // A PlayStation symbol of 16 pixels at (4, 4), 2.2 thick, over its shadow.
    const FGlyphPicture square = MakePadGlyphPicture(PlayStation, "Square", Square);
    FGlyphPicture symbol = MakeBlankGlyphPicture(24, 24);
    DrawPlayStationSymbol(symbol, "Square", 4, 4, 16, 1.1f);
    EXPECT_EQ(Ink(square, Colour(24, 12, 25)), Ink(symbol, Colour(24, 12, 25)));
    EXPECT_EQ(Ink(square, Grey(3)), Ink(symbol, Grey(3)));
    // The empty corner and the rim at the top show that the symbol lies on the round button and
    // not on a plate.
    EXPECT_EQ(PixelAt(square, 0, 0), 0);
    EXPECT_EQ(PixelAt(square, 12, 1), Grey(2));
}

// ---- Face-button kinds ----

TEST(FaceButtonPictureTest, TheLargeCircleIsARedRingOverItsShadow)
{
    const FGlyphPicture circle = MakePadGlyphPicture(PlayStation, "Circle", LargeFace);
    ExpectSize(circle, 24, 24);
    // The 22-pixel box at (1, 1): a ring of radius 22 / 2 - 0.16 x 22 = 7.48 round (12, 12), 4.4 thick.
    const auto onRing = [](double cx, double cy)
    {
        // A pixel belongs to the ring when its centre is at most 2.2 from the circle, that is from
        // 5.28 to 9.68 out of the middle. The four limits repeat the box's edges; the ring itself
        // stays inside them, since 12 - 9.68 is 2.32.
        return std::abs(std::hypot(cx - 12.0, cy - 12.0) - 7.48) <= 2.2 && cx > 1 && cy > 1 && cx < 23 &&
               cy < 23;
    };
    for (std::int32_t y = 0; y < 24; ++y)
        for (std::int32_t x = 0; x < 24; ++x)
        {
            // Distances are taken from the middle of the pixel and not from its corner, hence the
            // added half.
            const double cx = x + 0.5;
            const double cy = y + 0.5;
            // The ring is tested first because it lies over its shadow. The shadow is the same
            // shape moved by one pixel right and down, and what neither covers stays empty, as
            // this kind has no button behind it.
            const std::uint16_t expected = onRing(cx, cy)               ? Colour(26, 6, 5)
                                           : onRing(cx - 1.0, cy - 1.0) ? Grey(3)
                                                                        : 0;
            EXPECT_EQ(PixelAt(circle, x, y), expected) << x << ", " << y;
        }
}

TEST(FaceButtonPictureTest, TheLargeLetterHasADarkOutlineAndOtherNamesFallBackToTheSquareKind)
{
    const FGlyphPicture b = MakePadGlyphPicture(Nintendo, "B", LargeFace);
    ExpectSize(b, 24, 24);
    Rows letter = BlankMask(24, 24);
    // At scale 3 the letter is 15 by 21, placed at (24 - 15) / 2 = 4 and (24 - 21) / 2 = 1.
    Stamp(letter, LargeB, 4, 1, 3);
    EXPECT_EQ(Ink(b, Grey(29)), letter);
    Rows outline = BlankMask(24, 24);
    // Builds a border one pixel wide by stamping the letter at all nine places up to one pixel
    // from its own. Removing the letter itself afterwards leaves just the dark rim.
    for (std::int32_t y = 0; y <= 2; ++y)
        for (std::int32_t x = 3; x <= 5; ++x)
            Stamp(outline, LargeB, x, y, 3);
    EXPECT_EQ(Ink(b, Grey(2)), Without(outline, letter));
    // Pixels that are neither letter nor outline must be empty, which shows that the large kind
    // draws no plate or disc behind the letter.
    EXPECT_EQ(std::count(b.Pixels.begin(), b.Pixels.end(), 0),
              24 * 24 - std::count(b.Pixels.begin(), b.Pixels.end(), Grey(29)) -
                  std::count(b.Pixels.begin(), b.Pixels.end(), Grey(2)));
    // Row 1 is the letter's first row, and columns 4 to 6 are its left stroke, one font pixel
    // three wide, in Xbox's yellow.
    EXPECT_EQ(Ink(MakePadGlyphPicture(Xbox, "Y", LargeFace), Colour(31, 26, 5))[1].substr(4, 3), "###");

    // PlayStation draws no letters: "B" falls back to a rounded plate labelled "B" at scale 2.
    const FGlyphPicture plate = MakePadGlyphPicture(PlayStation, "B", LargeFace);
    EXPECT_EQ(plate, MakePadGlyphPicture(PlayStation, "B", Square));
    Rows white = BlankMask(24, 24);
    // A single small letter at scale 2 is 6 by 10, so it stands at (24 - 6) / 2 = 9 and (24 - 10)
    // / 2 = 7.
    Stamp(white, SmallB, 9, 7, 2);
    EXPECT_EQ(Ink(plate, Grey(31)), white);
    EXPECT_EQ(PixelAt(plate, 3, 3), Grey(13));

    // In each pair the name is no face button of that style, whether it is another button, another
    // style's name or a d-pad arm. Both face kinds must then give the same picture as Square.
    for (const auto& [style, name] : {std::pair{Xbox, "LB"},
                                      {PlayStation, "A"},
                                      {Keyboard, "A"},
                                      {Xbox, "Cross"},
                                      {SteamDeck, "DPad_Up"}})
    {
        EXPECT_EQ(MakePadGlyphPicture(style, name, LargeFace), MakePadGlyphPicture(style, name, Square))
            << name;
        EXPECT_EQ(MakePadGlyphPicture(style, name, FaceDiamond), MakePadGlyphPicture(style, name, Square))
            << name;
    }
}

TEST(FaceButtonPictureTest, TheDiamondLightsTheNamedButtonAndDimsTheOthers)
{
    // The lit button is not one flat colour: it is mixed towards white by a share u that grows
    // near a glint at its upper left. The other three keep a flat third of their colour plus 2,
    // with whole-number division, so a channel of 13 gives 4 + 2 = 6.
    const FGlyphPicture circle = MakePadGlyphPicture(PlayStation, "Circle", FaceDiamond);
    ExpectSize(circle, 24, 24);
    ExpectPixels(circle, {
                             {12, 18, Colour(4, 6, 10)}, // Cross (6, 13, 26) dimmed: c / 3 + 2
                             {5, 12, Colour(10, 6, 10)}, // Square
                             {12, 5, Colour(5, 10, 7)},  // Triangle
                             {12, 22, Grey(2)},          // the dim ring from 4 to 5.2
                             {12, 23, Grey(2)},
                             {12, 12, 0},
                             {0, 0, 0},
                             {18, 12, Colour(29, 23, 23)}, // the lit Circle, lighter near (17.2, 10.8)
                             {17, 10, Colour(31, 29, 29)},
                             {20, 14, Colour(27, 13, 12)},
                             {21, 15, Colour(27, 12, 12)}, // u = 0.25 beyond 5.2 of the glint: 11.5 rounds up
                         });
    // The Xbox A lit from the bottom: where u is 0.25, (9, 25, 7) becomes (14.5, 26.5, 13): rounded up.
    const FGlyphPicture a = MakePadGlyphPicture(Xbox, "A", FaceDiamond);
    // The mix is c + u x (31 - c) for each channel: red gives 9 + 0.25 x 22 = 14.5 and becomes 15,
    // green gives 25 + 0.25 x 6 = 26.5 and becomes 27. The second probe is the dimmed B, (29, 7,
    // 6) by the same third plus 2.
    ExpectPixels(a, {{15, 21, Colour(15, 27, 13)}, {18, 12, Colour(29 / 3 + 2, 7 / 3 + 2, 6 / 3 + 2)}});
    // Styles without colours: 29 for all four, and the Nintendo "B" is the bottom button.
    const FGlyphPicture nintendo = MakePadGlyphPicture(Nintendo, "B", FaceDiamond);
    // Dimmed, 29 gives 9 + 2 = 11; lit at u = 0.25 it gives 29 + 0.5, rounded up to 30.
    ExpectPixels(nintendo, {{5, 12, Grey(11)}, {18, 12, Grey(11)}, {12, 5, Grey(11)}, {15, 21, Grey(30)}});
    // Every lit button in every style: exactly one button is not dimmed.
    for (const EGlyphStyle style : {Xbox, PlayStation, Nintendo, SteamDeck})
        for (int button = 1; button <= 4; ++button)
        {
            FGlyphPicture expected = MakeBlankGlyphPicture(24, 24);
            // Takes the button by the numbers LookupGlyphName returns, 1 bottom, 2 right, 3 left
            // and 4 top; the centres below are listed in that order.
            DrawFaceButtonDiamond(expected, style, button);
            const std::int32_t centres[4][2] = {{12, 18}, {18, 12}, {5, 12}, {12, 5}};
            for (int other = 1; other <= 4; ++other)
            {
                const std::uint16_t pixel = PixelAt(expected, centres[other - 1][0], centres[other - 1][1]);
                // Red sits in the lowest five bits of a packed pixel.
                const std::uint32_t red = pixel & 31u;
                // A dimmed red is at most 31 / 3 + 2 = 12, reached by the Xbox Y, hence the limit.
                // Colours with little red, such as the 6 of Cross, pass it when lit because the
                // glint lifts them.
                EXPECT_EQ(red > 12, other == button)
                    << static_cast<int>(style) << " " << button << " " << other;
            }
        }
}

// ---- Bounds ----

TEST(GlyphPictureBoundsTest, AMebibyteBarredNameJoinsItsPartsOnlyWhileTheCapStaysInBounds)
{
    // Ends at exactly 1 << 20 characters, more than half a million parts, so a label that joined
    // them all would ask for a picture far beyond the width limit.
    std::string name;
    while (name.size() < (1u << 20))
        name += "A|";
    // Each "A" takes 4 of the 256 - 6 pixels: 62 of them fit, the 63rd would make the cap 258 wide.
    EXPECT_EQ(KeyboardKeyLabel(name), std::string(62, 'A'));
    const FGlyphPicture picture = MakePadGlyphPicture(Keyboard, name, Square);
    // 62 letters take 62 x 4 = 248 pixels, and the margin of 6 brings the cap to 254.
    ExpectSize(picture, 254, 24);

    std::string wide;
    while (wide.size() < (1u << 20))
        wide += "Backspace|";
    // Here the limit is met exactly: the 25th symbol brings the sum to 250, and a 26th would need
    // 260.
    EXPECT_EQ(KeyboardKeyLabel(wide), std::string(25, 'b')); // 10 each: 250 + 6
    std::string empty(1u << 20, '|');
    EXPECT_EQ(KeyboardKeyLabel(empty), "");
    // A short barred name joins every part as before.
    EXPECT_EQ(KeyboardKeyLabel("LeftControl|LeftAlt|Delete"), "CTRLALTDEL");
    EXPECT_EQ(MakePadGlyphPicture(Keyboard, "LeftControl|LeftAlt|Delete", Square).Width, 46); // 39 + 7
}

TEST(GlyphPictureBoundsTest, UnusualNamesGiveWellFormedPicturesInEveryStyleAndKind)
{
    // A mix of empty parts, prefixes with nothing behind them, huge names and bytes that are not
    // text. The string with the zero byte is given its length of 3, since it would otherwise end
    // before its first character.
    const std::string names[] = {"",
                                 "|",
                                 "DPad_",
                                 "DPad",
                                 "LeftStick_Up",
                                 "NumPad",
                                 std::string(1u << 20, 'M'),
                                 std::string(1u << 16, '|') + std::string(1u << 16, 'W'),
                                 std::string("\0\xff\x7f", 3),
                                 "+",
                                 "Special_Left",
                                 "MMMMMMM|MMMMMMM|MMMMMMM|MMMMMMM|MMMMMMM|MMMMMMM|MMMMMMM|MMMMMMM"};
    // 12 names by 5 styles by 4 kinds, 240 pictures. Only their form is checked: a width between
    // 24 and the maximum, one of the two heights, and a pixel count that fits both.
    for (const std::string& name : names)
        for (const EGlyphStyle style : AllStyles)
            for (const EGlyphPictureKind kind : AllKinds)
            {
                const FGlyphPicture picture = MakePadGlyphPicture(style, name, kind);
                // The name is cut to 40 characters, so that a failure does not print a mebibyte.
                SCOPED_TRACE(name.substr(0, 40) + " " + std::to_string(static_cast<int>(style)) + " " +
                             std::to_string(static_cast<int>(kind)));
                EXPECT_GE(picture.Width, 24);
                EXPECT_LE(picture.Width, MaxGlyphPictureWidth);
                EXPECT_TRUE(picture.Height == 18 || picture.Height == 24);
                EXPECT_EQ(picture.Pixels.size(),
                          static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height));
            }
}

TEST(GlyphPictureBoundsTest, EveryDefaultBindingDrawsInEveryStyleAndKind)
{
    for (std::uint8_t layout = 0; layout < ButtonLayoutCount; ++layout)
    {
        const FControlSettings controls = MakeDefaultControls(layout);
        for (const FKeyList& keys : controls.Keys)
            for (const std::string& binding : keys)
            {
                // A binding of two keys pressed together is split and each key drawn by itself, as
                // a picture shows one key. A plain binding stays as the single part.
                std::vector<std::string> parts = {binding};
                if (const auto chord = SplitKeyCombination(binding))
                    parts = {std::string(chord->first), std::string(chord->second)};
                for (const std::string& key : parts)
                    for (const EGlyphStyle style : AllStyles)
                    {
                        // MakePadGlyphPicture expects display names, so the engine's key name has
                        // to pass through KeyDisplayName in the same style first.
                        const std::string shown = KeyDisplayName(style, key);
                        for (const EGlyphPictureKind kind : AllKinds)
                        {
                            SCOPED_TRACE(key + " as " + shown + " in " +
                                         std::to_string(static_cast<int>(style)) + " kind " +
                                         std::to_string(static_cast<int>(kind)));
                            const FGlyphPicture picture = MakePadGlyphPicture(style, shown, kind);
                            // ASSERT leaves the test at the first bad size, so one broken rule
                            // does not fill the log with a failure for each binding, style and
                            // kind.
                            ASSERT_GE(picture.Width, 24);
                            ASSERT_LE(picture.Width, MaxGlyphPictureWidth);
                            ASSERT_EQ(picture.Pixels.size(), static_cast<std::size_t>(picture.Width) *
                                                                 static_cast<std::size_t>(picture.Height));
                            // Something besides the background shape: a label, letter, symbol or icon.
                            const std::size_t shapeColours = static_cast<std::size_t>(
                                std::count_if(picture.Pixels.begin(), picture.Pixels.end(),
                                              [](std::uint16_t p) {
                                                  // Counts the greys used for text and letters, 4 on
                                                  // key caps, 31 for white and 29 for uncoloured
                                                  // letters, and any colour that is no grey.
                                                  // Multiplying the red by 0x421 copies it into the
                                                  // green and blue fields, so a pixel equals that
                                                  // product exactly when its channels match: 4 x 0x421
                                                  // = 0x1084 is a grey. The mask 0x7FFF leaves the top
                                                  // bit out, and an empty pixel counts as grey.
                                                  return p == Grey(4) || p == Grey(31) || p == Grey(29) ||
                                                         (p & 0x7FFF) != ((p & 31u) * 0x421u);
                                              }));
                            EXPECT_GT(shapeColours, 0u);
                        }
                    }
            }
    }
}

// ---- Reviewed pictures ----

struct FSheet
{
    // The sheet's file name without ".png", also passed on as its name in the comparison.
    const char* Name;
    EGlyphStyle Style;
    // Display names, in the order of the sheet's rows; adding, removing or moving one changes the
    // drawn sheet and needs a matching stored picture.
    std::vector<std::string> Names;
};

const std::vector<FSheet>& Sheets()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The ImageMagick test picks its sheet by position, so a new sheet belongs at the end.
    static const std::vector<FSheet> sheets = {
        {"glyph-pictures-keyboard",
         Keyboard,
         {"Space",       "Enter",     "Esc",      "Tab",          "Backspace",   "LeftShift",
          "LeftCommand", "CapsLock",  "PageDown", "Pause",        "NumPadSeven", "A",
          "F12",         "Up",        "Left",     "MouseLeft",    "MouseWheel",  "Mouse",
          "Tilde",       "Backslash", "+",        "LeftControl|Q"}},
        {"glyph-pictures-xbox",
         Xbox,
         {"A", "B", "X", "Y", "LB", "RT", "View", "Menu", "LS", "LeftStick", "LeftStick_Up", "DPad",
          "DPad_Up", "DPad_Down", "DPad_Left", "DPad_Right", "C"}},
        {"glyph-pictures-playstation",
         PlayStation,
         {"Cross", "Circle", "Square", "Triangle", "L1", "R2", "Create", "Options", "L3", "RightStick",
          "RightStick_Right", "DPad_Left", "View"}},
        {"glyph-pictures-nintendo",
         Nintendo,
         {"B", "A", "Y", "X", "L", "ZR", "Minus", "Plus", "LS", "DPad_Right", "Menu"}},
        {"glyph-pictures-steam-deck",
         SteamDeck,
         {"A", "B", "X", "Y", "L1", "R2", "View", "Menu", "L3", "DPad_Down"}},
    };
    return sheets;
}

// One row a name, one column a kind (square, wide, large face, diamond).
FRgbaImage DrawSheet(const FSheet& sheet)
{
    std::vector<std::vector<FGlyphPicture>> rows;
    for (const std::string& name : sheet.Names)
    {
        std::vector<FGlyphPicture> row;
        for (const EGlyphPictureKind kind : AllKinds)
            row.push_back(MakePadGlyphPicture(sheet.Style, name, kind));
        // Moves the finished row out, which spares copying four pictures; the next name starts
        // with a new vector.
        rows.push_back(std::move(row));
    }
    return Support::MakeGlyphSheet(rows);
}

TEST(GlyphPictureReviewTest, EveryStyleAndKindMatchesItsReviewedSheet)
{
    for (const FSheet& sheet : Sheets())
    {
        const FOptionalError difference = Support::CompareWithReviewedPicture(
            DrawSheet(sheet),
            std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / (std::string(sheet.Name) + ".png"), sheet.Name,
            testing::TempDir());
        // The message after << is evaluated only when the expectation fails, so the empty result
        // of a match is never dereferenced.
        EXPECT_FALSE(difference) << difference->What();
    }
}

TEST(GlyphPictureReviewTest, ImageMagickReadsTheReviewedSheetAsItIsDrawn)
{
    // A second, independent reader: it shows that the stored file means the same pixels outside
    // the project's own PNG code. Without the tool the test is skipped, not failed.
    const std::optional<Support::FImageMagick> magick = Support::FindImageMagick();
    if (!magick)
        GTEST_SKIP()
            << "ImageMagick is missing: the reviewed sheet was read only by the project's PNG reader";
    // Index 2 is the PlayStation sheet, which has symbols, coloured faces, labels and d-pad arms
    // on one picture.
    const FSheet& sheet = Sheets()[2];
    const FRgbaImage drawn = DrawSheet(sheet);
    const std::filesystem::path path =
        std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / (std::string(sheet.Name) + ".png");
    const Support::FToolRun size = magick->RunIdentify({"-format", "%w %h", path.string()});
    // The later checks make no sense if the tool did not run, so this stops the test and shows the
    // tool's own error text.
    ASSERT_EQ(size.ExitCode, 0) << size.Errors;
    // The comparison is exact, so the format string must give the two numbers with one space and
    // nothing after them.
    EXPECT_EQ(size.Output, std::to_string(drawn.Width) + " " + std::to_string(drawn.Height));
    // "rgba:-" writes bare pixels to the standard output without a header, and the depth of 8
    // gives one byte a channel, the layout that the drawn image's Pixels are compared in.
    const Support::FToolRun run = magick->RunConvert({path.string(), "-depth", "8", "rgba:-"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    // The output is text, whose char may be signed, so it is copied into unsigned bytes first.
    // EXPECT_TRUE on the whole comparison reports just that the pixels differ and does not print
    // them.
    EXPECT_TRUE(std::vector<std::uint8_t>(run.Output.begin(), run.Output.end()) == drawn.Pixels);
}

} // namespace
} // namespace Varnoth
