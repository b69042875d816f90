/*
 * Paints pictures of keys and gamepad buttons pixel by pixel, using small bitmap fonts for text
 * and distance tests for round shapes. MakePadGlyphPicture is the way in: it picks a picture by
 * kind and style, and falls back to the square one when a face button picture does not suit the
 * name. Labels are settled first because they can widen the picture, then the blank buffer is
 * made, then the backing is painted and the symbol or text goes on top. Later pixels simply
 * overwrite earlier ones, so this order matters. Drawing ends in SetGlyphPixel, which drops
 * whatever falls outside the picture.
 */
#include "core/input/GlyphPictures.h"

#include "core/input/GlyphDrawing.h"
#include "core/input/GlyphNames.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace Varnoth
{
namespace
{

// The small font: capitals, digits, punctuation and, as lower-case letters, the symbols of the key caps
// (u d l r arrows, e Enter, s space bar, b Backspace, t Tab, h Shift, k Command, m x y z the mouse and
// its marked buttons).
constexpr FPixelGlyph SmallGlyphs[] = {
    {'A', 3, 5, {".#.", "#.#", "###", "#.#", "#.#"}},
    {'B', 3, 5, {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', 3, 5, {".##", "#..", "#..", "#..", ".##"}},
    {'D', 3, 5, {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', 3, 5, {"###", "#..", "##.", "#..", "###"}},
    {'F', 3, 5, {"###", "#..", "##.", "#..", "#.."}},
    {'G', 3, 5, {".##", "#..", "#.#", "#.#", ".##"}},
    {'H', 3, 5, {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', 3, 5, {"###", ".#.", ".#.", ".#.", "###"}},
    {'J', 3, 5, {"..#", "..#", "..#", "#.#", ".#."}},
    {'K', 3, 5, {"#.#", "#.#", "##.", "#.#", "#.#"}},
    {'L', 3, 5, {"#..", "#..", "#..", "#..", "###"}},
    {'M', 5, 5, {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
    {'N', 4, 5, {"#..#", "##.#", "#.##", "#..#", "#..#"}},
    {'O', 3, 5, {".#.", "#.#", "#.#", "#.#", ".#."}},
    {'P', 3, 5, {"##.", "#.#", "##.", "#..", "#.."}},
    {'Q', 3, 5, {".#.", "#.#", "#.#", "##.", ".##"}},
    {'R', 3, 5, {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', 3, 5, {".##", "#..", ".#.", "..#", "##."}},
    {'T', 3, 5, {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', 3, 5, {"#.#", "#.#", "#.#", "#.#", "###"}},
    {'V', 3, 5, {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', 5, 5, {"#...#", "#...#", "#.#.#", "##.##", "#...#"}},
    {'X', 3, 5, {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', 3, 5, {"#.#", "#.#", ".#.", ".#.", ".#."}},
    {'Z', 3, 5, {"###", "..#", ".#.", "#..", "###"}},
    {'0', 3, 5, {"###", "#.#", "#.#", "#.#", "###"}},
    {'1', 3, 5, {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', 3, 5, {"##.", "..#", ".#.", "#..", "###"}},
    {'3', 3, 5, {"##.", "..#", ".#.", "..#", "##."}},
    {'4', 3, 5, {"#.#", "#.#", "###", "..#", "..#"}},
    {'5', 3, 5, {"###", "#..", "##.", "..#", "##."}},
    {'6', 3, 5, {".##", "#..", "###", "#.#", "###"}},
    {'7', 3, 5, {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', 3, 5, {"###", "#.#", "###", "#.#", "###"}},
    {'9', 3, 5, {"###", "#.#", "###", "..#", "##."}},
    {'+', 3, 5, {"...", ".#.", "###", ".#.", "..."}},
    {'-', 3, 5, {"...", "...", "###", "...", "..."}},
    {'*', 3, 5, {"...", "#.#", ".#.", "#.#", "..."}},
    {'/', 3, 5, {"..#", "..#", ".#.", "#..", "#.."}},
    {'\\', 3, 5, {"#..", "#..", ".#.", "..#", "..#"}},
    {'.', 1, 5, {".", ".", ".", ".", "#"}},
    {',', 2, 5, {"..", "..", "..", ".#", "#."}},
    {';', 2, 5, {"..", ".#", "..", ".#", "#."}},
    {':', 1, 5, {".", "#", ".", "#", "."}},
    {'\'', 1, 5, {"#", "#", ".", ".", "."}},
    {'`', 2, 5, {"#.", ".#", "..", "..", ".."}},
    {'=', 3, 5, {"...", "###", "...", "###", "..."}},
    {'[', 2, 5, {"##", "#.", "#.", "#.", "##"}},
    {']', 2, 5, {"##", ".#", ".#", ".#", "##"}},
    {'!', 1, 5, {"#", "#", "#", ".", "#"}},
    {'?', 3, 5, {"##.", "..#", ".#.", "...", ".#."}},
    {' ', 2, 5, {"..", "..", "..", "..", ".."}},
    {'u', 5, 5, {"..#..", ".###.", "#.#.#", "..#..", "..#.."}},
    {'d', 5, 5, {"..#..", "..#..", "#.#.#", ".###.", "..#.."}},
    {'l', 5, 5, {"..#..", ".#...", "#####", ".#...", "..#.."}},
    {'r', 5, 5, {"..#..", "...#.", "#####", "...#.", "..#.."}},
    {'e', 5, 5, {"....#", "....#", ".#..#", "#####", ".#..."}},
    {'s', 7, 5, {".......", ".......", ".......", "#.....#", "#######"}},
    {'b', 9, 5, {"..#......", ".#.......", "#########", ".#.......", "..#......"}},
    {'t', 7, 5, {"...#..#", "....#.#", "#######", "....#.#", "...#..#"}},
    {'h', 5, 5, {"..#..", ".#.#.", "##.##", ".#.#.", ".###."}},
    {'k', 5, 5, {"##.##", "#####", ".#.#.", "#####", "##.##"}},
    {'m', 5, 5, {".#.#.", "#.#.#", "#####", "#...#", ".###."}},
    {'x', 5, 5, {".#.#.", "###.#", "#####", "#...#", ".###."}},
    {'y', 5, 5, {".#.#.", "#.###", "#####", "#...#", ".###."}},
    {'z', 5, 5, {".###.", "#.#.#", "#####", "#...#", ".###."}},
};

// Only the four face letters exist at this size. Any other character drawn in the large font
// leaves a narrow gap and no ink.
constexpr FPixelGlyph LargeGlyphs[] = {
    {'A', 5, 7, {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', 5, 7, {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'X', 5, 7, {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', 5, 7, {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
};

// Label is written in the characters of the small font, where lower-case letters are symbols:
// "zud" draws a mouse, an up arrow and a down arrow.
struct FLabelEntry
{
    std::string_view Name;
    std::string_view Label;
};

// Names are the display names, so the row is "Esc" and not the engine's "Escape". Arrow keys and
// number pad digits are handled in SingleKeyLabel, and names found nowhere are shortened there.
constexpr FLabelEntry KeyboardLabels[] = {
    {"Space", "s"},
    {"Enter", "e"},
    {"Esc", "ESC"},
    {"Tab", "t"},
    {"Backspace", "b"},
    {"CapsLock", "CAPS"},
    {"LeftShift", "h"},
    {"RightShift", "h"},
    {"LeftControl", "CTRL"},
    {"RightControl", "CTRL"},
    {"LeftAlt", "ALT"},
    {"RightAlt", "ALT"},
    {"LeftCommand", "k"},
    {"RightCommand", "k"},
    {"PageUp", "PGUP"},
    {"PageDown", "PGDN"},
    {"Home", "HOME"},
    {"End", "END"},
    {"Insert", "INS"},
    {"Delete", "DEL"},
    {"Pause", "PAUSE"},
    {"ScrollLock", "SCRL"},
    {"NumLock", "NUML"},
    {"Multiply", "*"},
    {"Add", "+"},
    {"Subtract", "-"},
    {"Divide", "/"},
    {"Decimal", "."},
    {"Semicolon", ";"},
    {"Equals", "="},
    {"Comma", ","},
    {"Hyphen", "-"},
    {"Underscore", "-"},
    {"Period", "."},
    {"Slash", "/"},
    {"Tilde", "`"},
    {"LeftBracket", "["},
    {"RightBracket", "]"},
    {"Backslash", "\\"},
    {"Apostrophe", "'"},
    {"MouseLeft", "x"},
    {"MouseRight", "y"},
    {"MouseMiddle", "z"},
    {"MouseWheel", "zud"},
    {"Mouse", "m"},
    {"ThumbMouseButton", "M4"},
    {"ThumbMouseButton2", "M5"},
    {"MouseScrollUp", "zu"},
    {"MouseScrollDown", "zd"},
};

// These rows are consulted before the general rules of PadButtonLabel, which would turn "Minus"
// into the word MINUS instead of a sign.
constexpr FLabelEntry PadLabels[] = {
    {"Minus", "-"},       {"Plus", "+"},          {"LeftStick", "LS"},        {"RightStick", "RS"},
    {"Create", "CREATE"}, {"Options", "OPTIONS"}, {"Special_Left", "SELECT"}, {"Special_Right", "START"},
};

// The position in the array is the digit itself, so the order must not change.
constexpr std::string_view DigitNames[] = {"Zero", "One", "Two",   "Three", "Four",
                                           "Five", "Six", "Seven", "Eight", "Nine"};

namespace Palette
{
// Greys sit on the same 0 to 31 scale as the colour channels, with 31 as white.
constexpr FGlyphColour Outline = GlyphGrey(2);
constexpr FGlyphColour BevelDark = GlyphGrey(1);
constexpr FGlyphColour Shadow = GlyphGrey(3);
constexpr FGlyphColour KeyText = GlyphGrey(4);
constexpr FGlyphColour ButtonFace = GlyphGrey(9);
constexpr FGlyphColour DPad = GlyphGrey(12);
constexpr FGlyphColour LabelShadow = GlyphGrey(13);
constexpr FGlyphColour KeySide = GlyphGrey(15);
constexpr FGlyphColour BevelLight = GlyphGrey(17);
constexpr FGlyphColour KeyTop = GlyphGrey(26);
constexpr FGlyphColour White = GlyphGrey(31);
} // namespace Palette

// The returned view points into the constant table and stays valid. An empty result, as opposed to
// an empty label, tells the caller to apply its own rules for unlisted names.
std::optional<std::string_view> FindLabel(std::span<const FLabelEntry> table, std::string_view name) noexcept
{
    for (const FLabelEntry& entry : table)
        if (entry.Name == name)
            return entry.Label;
    return std::nullopt;
}

// The name's ASCII letters and digits, upper-cased, at most `limit` of them.
std::string UpperAlphanumerics(std::string_view name, std::size_t limit)
{
    std::string out;
    for (const char c : name)
    {
        // Only kept characters count towards the limit: "Paddle_1x" with a limit of 7 gives
        // "PADDLE1", the underscore being skipped for free.
        if (out.size() >= limit)
            break;
        if (c >= 'a' && c <= 'z')
            out.push_back(static_cast<char>(c - 'a' + 'A'));
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out.push_back(c);
    }
    return out;
}

// The sum over the text of (glyph width + 1) at scale 1.
std::int64_t AdvanceWidth(std::string_view text) noexcept
{
    // The sum includes the gap after the last character, so the ink is one narrower: "ESC"
    // advances 12 and is 11 wide. A character without a glyph counts 1, the same step
    // DrawPixelText takes for it. The 64-bit sum leaves room for very long text.
    std::int64_t width = 0;
    for (const char c : text)
        width += GlyphWidth(EPixelFont::Small, c) + 1;
    return width;
}

// The base width is a minimum: pictures grow for long labels but never shrink below it. The result
// is capped so that it fits the 32-bit width.
std::int32_t PictureWidthOfAdvance(std::int64_t advance, std::int32_t baseWidth) noexcept
{
    // The ink is advance - 1 wide; 7 is added and the sum rounded down to an even number, so at
    // least 6 pixels of margin remain. "OPTIONS" advances 29, giving 35 and then 34, which leaves
    // exactly 28 for its 28 pixels of ink. Empty text gives 6.
    const std::int64_t wanted = (advance == 0 ? 7 : advance + 6) & ~std::int64_t{1};
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(baseWidth, wanted),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// A key cap's label for a name without "|".
std::string SingleKeyLabel(std::string_view name)
{
    // The table goes first, so its names are never shortened by the general rule at the end.
    if (const std::optional<std::string_view> label = FindLabel(KeyboardLabels, name))
        return std::string(*label);
    if (name == "Up")
        return "u";
    if (name == "Down")
        return "d";
    if (name == "Left")
        return "l";
    if (name == "Right")
        return "r";
    // The 6 below is the length of "NumPad": "NumPadSeven" leaves "Seven" and gives "NUM7". A rest
    // that is no digit name falls through to the shortening.
    if (name.starts_with("NumPad"))
        for (std::size_t digit = 0; digit < std::size(DigitNames); ++digit)
            if (name.substr(6) == DigitNames[digit])
                return "NUM" + std::string(1, static_cast<char>('0' + digit));
    // Letters and digits only, so "F11" stays as it is and "PrintScreen" becomes "PRINTS".
    return UpperAlphanumerics(name, 6);
}

float Distance(float dx, float dy) noexcept
{
    return std::sqrt(dx * dx + dy * dy);
}

// The distance from the pixel centre (cx, cy) to the rectangle from (left, top) to (right, bottom).
float DistanceToRectangle(float cx, float cy, float left, float top, float right, float bottom) noexcept
{
    // Between the two sides both differences are negative and the 0 wins, so a point inside the
    // rectangle has distance 0. Pixels within a fixed distance of an inset rectangle therefore
    // form a plate with rounded corners.
    const float dx = std::max({left - cx, 0.0f, cx - right});
    const float dy = std::max({top - cy, 0.0f, cy - bottom});
    return Distance(dx, dy);
}

float DistanceToSegment(float px, float py, float ax, float ay, float bx, float by) noexcept
{
    const float vx = bx - ax;
    const float vy = by - ay;
    // The point is projected onto the line, and t is held between 0 and 1 so that beyond the ends
    // the nearest end counts. This rounds the ends of strokes. A segment of length zero keeps t at
    // 0, which avoids dividing by zero and measures to its start point.
    const float length2 = vx * vx + vy * vy;
    float t = 0.0f;
    if (length2 > 0.0f)
        t = std::clamp(((px - ax) * vx + (py - ay) * vy) / length2, 0.0f, 1.0f);
    return Distance(ax + t * vx - px, ay + t * vy - py);
}

// The grey 9 moved by a rounded, clamped shade.
FGlyphColour ShadedFace(float shade) noexcept
{
    // The clamp keeps the result between grey 6 and grey 13 whatever the gradient gives.
    return GlyphGrey(9 + static_cast<std::int32_t>(std::lround(std::clamp(shade, -3.0f, 4.0f))));
}

bool IsEdgePixel(const FGlyphPicture& picture, std::int32_t x, std::int32_t y) noexcept
{
    return x == 0 || y == 0 || x == picture.Width - 1 || y == picture.Height - 1;
}

// Serves as both the colour table and the test for a symbol name: a name without a colour is not a
// PlayStation symbol and is not drawn as one.
std::optional<FGlyphColour> PlayStationSymbolColour(std::string_view name) noexcept
{
    if (name == "Cross")
        return GlyphColours::PlayStationCross;
    if (name == "Circle")
        return GlyphColours::PlayStationCircle;
    if (name == "Triangle")
        return GlyphColours::PlayStationTriangle;
    if (name == "Square")
        return GlyphColours::PlayStationSquare;
    return std::nullopt;
}

// Face button n's colour (1 bottom, 2 right, 3 left, 4 top) in the diamond of a style.
FGlyphColour FaceButtonColour(EGlyphStyle style, int button) noexcept
{
    static constexpr FGlyphColour PlayStation[] = {
        GlyphColours::PlayStationCross, GlyphColours::PlayStationCircle, GlyphColours::PlayStationSquare,
        GlyphColours::PlayStationTriangle};
    static constexpr FGlyphColour Xbox[] = {GlyphColours::XboxA, GlyphColours::XboxB, GlyphColours::XboxX,
                                            GlyphColours::XboxY};
    // The button must be 1 to 4, as the arrays are indexed without a check. Both arrays follow the
    // order bottom, right, left, top; styles without colours of their own use the light letter
    // colour.
    const auto index = static_cast<std::size_t>(button - 1);
    if (style == EGlyphStyle::PlayStation)
        return PlayStation[index];
    if (style == EGlyphStyle::Xbox)
        return Xbox[index];
    return GlyphColours::LightLetter;
}

// The large face letter without a button behind it: outlined in grey 2 by nine copies around it.
void DrawLargeLetter(FGlyphPicture& picture, const FLetterButton& letter)
{
    // A view of the single character inside the caller's letter; it is used only within this call.
    const std::string_view text(&letter.Letter, 1);
    // At scale 3 a letter is 15 by 21 pixels. The copies shift it by up to one pixel each way
    // around (4, 1), so together they cover columns 3 to 19 and rows 0 to 22 and still fit into 24
    // by 24. The coloured letter has to come last, as it covers the middle of the copies and
    // leaves a one-pixel rim.
    for (std::int32_t y = 0; y <= 2; ++y)
        for (std::int32_t x = 3; x <= 5; ++x)
            DrawPixelText(picture, text, x, y, 3, EPixelFont::Large, Palette::Outline, Palette::Outline, 0);
    DrawPixelText(picture, text, 4, 1, 3, EPixelFont::Large, letter.Colour, letter.Colour, 0);
}

void FillBevelledKey(FGlyphPicture& picture)
{
    for (std::int32_t y = 0; y < picture.Height; ++y)
        for (std::int32_t x = 0; x < picture.Width; ++x)
        {
            // Dark is tested before light below, so the top right and bottom left corners, where
            // both hold, turn dark. Each bevel is two pixels wide.
            const bool dark = x >= picture.Width - 2 || y >= picture.Height - 2;
            const bool light = x < 2 || y < 2;
            SetGlyphPixel(picture, x, y,
                          dark    ? Palette::BevelDark
                          : light ? Palette::BevelLight
                                  : Palette::ButtonFace);
        }
}

FGlyphPicture MakeGamepadPicture(EGlyphStyle style, std::string_view name, bool wide, std::int32_t width,
                                 std::int32_t height)
{
    // A letter and a symbol cannot both apply: letters are refused for the PlayStation style, and
    // symbols exist only in it.
    const std::optional<FLetterButton> letter = GetLetterButtonColour(style, name);
    const bool symbol = IsPlayStationSymbolName(style, name);
    // Holds the arm to light. Plain "DPad" uses '+', which lights none, and an unknown direction
    // such as "DPad_X" leaves this empty, so the name is drawn as a text label instead.
    std::optional<char> dpad;
    if (name == "DPad")
        dpad = '+';
    else if (name.starts_with("DPad_"))
        dpad = DPadDirectionCode(name.substr(5));
    const bool icon = !dpad && (name == "View" || name == "Menu");

    std::string label;
    if (!letter && !symbol && !dpad && !icon)
    {
        // Only text labels can widen the picture, and this has to happen before the buffer is
        // made: "Create" becomes "CREATE" with an advance of 24, so a 24-pixel plate grows to 30.
        label = PadButtonLabel(name);
        width = LabelPictureWidth(label, width);
    }

    FGlyphPicture picture = MakeBlankGlyphPicture(width, height);
    // The wide kind has a bevelled key behind whatever is drawn. Otherwise letters and symbols sit
    // on a round button, which relies on the picture still being square, and the rest sits on a
    // plate that can stretch.
    if (wide)
        FillBevelledKey(picture);
    else if (letter || symbol)
        DrawRoundButton(picture);
    else
        DrawRoundedPlate(picture);

    // At scale 2 a large letter is 10 by 14 pixels, hence the two numbers: it starts at (7, 5) on
    // the square picture and at (11, 2) on the wide one.
    if (letter)
        DrawPixelText(picture, std::string_view(&letter->Letter, 1), (width - 10) / 2, (height - 14) / 2, 2,
                      EPixelFont::Large, letter->Colour, Palette::Shadow, 1);
    else if (symbol)
    {
        // The wide key is only 18 pixels high, so 14 leaves two rows above and below, just inside
        // the bevel.
        const std::int32_t size = wide ? 14 : 16;
        DrawPlayStationSymbol(picture, name, (width - size) / 2, (height - size) / 2, size, 1.1f);
    }
    else if (dpad)
    {
        const std::int32_t size = wide ? 14 : 18;
        DrawDPadIcon(picture, *dpad, (width - size) / 2, (height - size) / 2, size);
    }
    else if (icon)
    {
        const std::int32_t size = wide ? 12 : 14;
        DrawViewMenuIcon(picture, name, (width - size) / 2, (height - size) / 2, size);
    }
    else
        DrawCentredLabel(picture, label, wide ? 2 : 3, wide ? 14 : 18, width - 6, Palette::White,
                         Palette::LabelShadow);
    return picture;
}

FGlyphPicture MakeKeyCapPicture(std::string_view name, bool wide, std::int32_t width, std::int32_t height)
{
    const std::string label = KeyboardKeyLabel(name);
    const std::int64_t advance = AdvanceWidth(label);
    // Takes off the gap behind the last character so that the ink itself is centred; an empty
    // label must not become -1.
    const std::int64_t textWidth = advance == 0 ? 0 : advance - 1;
    width = PictureWidthOfAdvance(advance, width);

    FGlyphPicture picture = MakeBlankGlyphPicture(width, height);
    DrawKeyboardKeyCap(picture);
    // Text is doubled when it still leaves 3 pixels on each side. "ESC" is 11 wide: 22 does not
    // fit into the 18 of a square cap, so it stays single there, but it does fit into the 26 of a
    // wide one.
    const std::int32_t scale = 2 * textWidth <= width - 6 ? 2 : 1;
    const std::int32_t textHeight = scale == 2 ? 10 : 5;
    const auto x = static_cast<std::int32_t>((width - scale * textWidth) / 2);
    // Centres the text on the key's top face, not on the whole cap. That face covers rows 1 to 19
    // of a 24-pixel cap and rows 1 to 13 of an 18-pixel one, and the 1 skips the outline row.
    // Doubled text on a square cap starts at (19 - 10) / 2 + 1 = 5.
    const std::int32_t y = ((wide ? 13 : 19) - textHeight) / 2 + 1;
    DrawPixelText(picture, label, x, y, scale, EPixelFont::Small, Palette::KeyText, Palette::KeyText, 0);
    return picture;
}

} // namespace

// The pointer leads into the constant table, so it stays valid and must not be freed; null means
// the font has no such character. Case matters, because lower-case letters are symbols.
const FPixelGlyph* FindSmallGlyph(char character) noexcept
{
    for (const FPixelGlyph& glyph : SmallGlyphs)
        if (glyph.Character == character)
            return &glyph;
    return nullptr;
}

const FPixelGlyph* FindLargeGlyph(char character) noexcept
{
    for (const FPixelGlyph& glyph : LargeGlyphs)
        if (glyph.Character == character)
            return &glyph;
    return nullptr;
}

const FPixelGlyph* FindGlyph(EPixelFont font, char character) noexcept
{
    return font == EPixelFont::Large ? FindLargeGlyph(character) : FindSmallGlyph(character);
}

// An unknown character has width 0, and callers add the usual gap of 1 themselves.
std::int32_t GlyphWidth(EPixelFont font, char character) noexcept
{
    const FPixelGlyph* glyph = FindGlyph(font, character);
    return glyph ? glyph->Width : 0;
}

FGlyphPicture MakeBlankGlyphPicture(std::int32_t width, std::int32_t height)
{
    FGlyphPicture picture;
    // Negative sizes become 0 and give an empty buffer. Pixels then holds exactly Width times
    // Height entries, all starting at 0, and untouched pixels keep that value.
    picture.Width = std::max(width, 0);
    picture.Height = std::max(height, 0);
    picture.Pixels.assign(static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height),
                          0);
    return picture;
}

void SetGlyphPixel(FGlyphPicture& picture, std::int64_t x, std::int64_t y,
                   const FGlyphColour& colour) noexcept
{
    // Clipping happens here, so the drawing functions may let shadows and long text run over the
    // edges. Coordinates are 64-bit so that callers can add offsets without wrapping.
    if (x < 0 || y < 0 || x >= picture.Width || y >= picture.Height)
        return;
    // Rows are stored one after another from the top: in a picture 24 wide, (3, 2) is entry 51.
    const std::size_t index =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width) + static_cast<std::size_t>(x);
    // A second bound for a picture whose Pixels is shorter than its Width and Height promise.
    if (index < picture.Pixels.size())
        picture.Pixels[index] = PackGlyphColour(colour);
}

void DrawPixelText(FGlyphPicture& picture, std::string_view text, std::int32_t x, std::int32_t y,
                   std::int32_t scale, EPixelFont font, const FGlyphColour& colour,
                   const FGlyphColour& shadowColour, std::int32_t shadowOffset)
{
    // A scale of 0 or less draws nothing; the cursor below relies on moving right with each
    // character.
    if (scale < 1)
        return;
    // Draws the whole text once in a single ink, so that the shadow and the text share the same
    // layout.
    const auto pass = [&](std::int64_t left, std::int64_t top, const FGlyphColour& ink)
    {
        std::int64_t cursor = left;
        for (const char c : text)
        {
            // Every later character lies right of the cursor.
            if (cursor >= picture.Width)
                return;
            const FPixelGlyph* glyph = FindGlyph(font, c);
            if (!glyph)
            {
                // One scaled pixel, in step with AdvanceWidth, which counts an unknown character
                // as 1. Were the two to differ, centred labels would drift to one side.
                cursor += scale;
                continue;
            }
            // Each set pixel of the glyph becomes a block of scale by scale pixels.
            for (std::int32_t row = 0; row < glyph->Height; ++row)
                for (std::int32_t column = 0; column < glyph->Width; ++column)
                    if (glyph->IsSet(column, row))
                        for (std::int32_t by = 0; by < scale; ++by)
                            for (std::int32_t bx = 0; bx < scale; ++bx)
                                SetGlyphPixel(picture, cursor + std::int64_t{scale} * column + bx,
                                              top + std::int64_t{scale} * row + by, ink);
            // The extra 1 is the gap between characters, scaled along with them: a glyph 3 wide
            // moves the cursor by 8 at scale 2.
            cursor += std::int64_t{scale} * (glyph->Width + 1);
        }
    };
    // The shadow goes first so that the text covers it where they overlap. An offset of 0 means no
    // shadow, and the shadow colour is then unused.
    if (shadowOffset != 0)
        pass(std::int64_t{x} + shadowOffset, std::int64_t{y} + shadowOffset, shadowColour);
    pass(x, y, colour);
}

void DrawCentredLabel(FGlyphPicture& picture, std::string_view label, std::int32_t top,
                      std::int32_t bandHeight, std::int32_t maximumWidth, const FGlyphColour& colour,
                      const FGlyphColour& shadowColour)
{
    const std::int64_t advance = AdvanceWidth(label);
    // The ink width at scale 2, without the last gap. "LB" advances 8 and needs 14 pixels.
    const std::int64_t widthAtTwo = 2 * advance - 2;
    // Doubled text is 10 pixels high, so the band must have room for that as well as the width.
    // "LB" fits the 18 pixels of a square plate and is doubled; "SELECT" would need 46 and stays
    // single.
    const bool large = widthAtTwo <= maximumWidth && bandHeight >= 10;
    const std::int32_t scale = large ? 2 : 1;
    const std::int32_t textHeight = large ? 10 : 5;
    const std::int64_t drawnWidth = scale * advance - scale;
    constexpr std::int64_t Far = std::int64_t{1} << 30; // far outside any picture, in the int32 range
    // The left edge turns negative when the text is wider than the picture, which trims both ends
    // evenly. The clamp keeps the narrowing to 32 bits below from changing the value.
    const std::int64_t x = std::clamp<std::int64_t>((picture.Width - drawnWidth) / 2, -Far, Far);
    const std::int64_t y =
        std::clamp<std::int64_t>(top + (std::int64_t{bandHeight} - textHeight) / 2, -Far, Far);
    DrawPixelText(picture, label, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), scale,
                  EPixelFont::Small, colour, shadowColour, scale);
}

void DrawRoundedPlate(FGlyphPicture& picture)
{
    const std::int32_t w = picture.Width;
    const std::int32_t h = picture.Height;
    // With both sides at 0 the gradient below would divide by zero.
    if (w == 0 || h == 0)
        return;
    // Light comes from the upper left. At 24 by 24 the slope is -0.25 per pixel, so pixel (5, 5)
    // gets a shade of 3.25 and grey 12, while (18, 18) gets -3.25, is clamped to -3 and ends at
    // grey 6.
    const float gradient = -6.0f / static_cast<float>(std::max(w, h));
    const auto right = static_cast<float>(w - 5);
    const auto bottom = static_cast<float>(h - 5);
    const auto middleX = static_cast<float>(w / 2);
    const auto middleY = static_cast<float>(h / 2);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
        {
            const float cx = static_cast<float>(x) + 0.5f;
            const float cy = static_cast<float>(y) + 0.5f;
            // The rectangle is inset by 5 and pixels up to 5 away belong to the plate, which
            // rounds the corners. The corner pixel lies about 6.4 away and stays blank.
            const float d = DistanceToRectangle(cx, cy, 5.0f, 5.0f, right, bottom);
            if (d > 5.0f)
                continue;
            // On a straight side the outermost pixel centre is 4.5 away and the next one 3.5, so
            // 3.8 gives an outline one pixel thick.
            if (d > 3.8f || IsEdgePixel(picture, x, y))
                SetGlyphPixel(picture, x, y, Palette::Outline);
            else
                SetGlyphPixel(picture, x, y, ShadedFace(gradient * ((cx - middleX) + (cy - middleY))));
        }
}

void DrawRoundButton(FGlyphPicture& picture)
{
    // One centre taken from the width serves both axes, so the picture is expected to be square.
    const auto centre = static_cast<float>(picture.Width / 2);
    // For a width of 24 the centre is 12, the disc ends at 11.7 and the outline starts beyond
    // 10.5.
    const float radius = centre - 0.3f;
    const float rim = centre - 1.5f;
    for (std::int32_t y = 0; y < picture.Height; ++y)
        for (std::int32_t x = 0; x < picture.Width; ++x)
        {
            const float dx = static_cast<float>(x) + 0.5f - centre;
            const float dy = static_cast<float>(y) + 0.5f - centre;
            const float d = Distance(dx, dy);
            if (d > radius)
                continue;
            // Inside the rim the shade below divides by a negative number, so the upper left comes
            // out lighter, as on the plate. At 24 pixels an offset of -6.5 on both axes gives a
            // shade of 3.3 and grey 12.
            if (d > rim)
                SetGlyphPixel(picture, x, y, Palette::Outline);
            else
                SetGlyphPixel(picture, x, y, ShadedFace(3.0f * (dx + dy) / (0.3f - centre)));
        }
}

void DrawKeyboardKeyCap(FGlyphPicture& picture)
{
    const std::int32_t w = picture.Width;
    const std::int32_t h = picture.Height;
    const auto right = static_cast<float>(w - 3);
    const auto bottom = static_cast<float>(h - 3);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
        {
            // Works like the rounded plate with a tighter corner, the inset and the reach both
            // being 3.
            const float d = DistanceToRectangle(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
                                                3.0f, 3.0f, right, bottom);
            if (d > 3.0f)
                continue;
            // The outline is again one pixel thick, as the side pixels lie 2.5 and then 1.5 away.
            // Inside it, the rows from h - 4 down take the darker side colour and make the cap
            // look raised: rows 20 to 22 of a 24-pixel cap.
            if (d > 1.8f || IsEdgePixel(picture, x, y))
                SetGlyphPixel(picture, x, y, Palette::Outline);
            else
                SetGlyphPixel(picture, x, y, y < h - 4 ? Palette::KeyTop : Palette::KeySide);
        }
}

void DrawFaceButtonDiamond(FGlyphPicture& picture, EGlyphStyle style, int lit)
{
    struct FCentre
    {
        float X;
        float Y;
    };
    // Centres for buttons 1 to 4, bottom, right, left and top, laid out for a 24 by 24 picture:
    // the farthest edge is 12 + 6.4 + 5.2 = 23.6.
    const FCentre centres[] = {
        {12.0f, 12.0f + 6.4f}, {12.0f + 6.4f, 12.0f}, {12.0f - 6.4f, 12.0f}, {12.0f, 12.0f - 6.4f}};
    // Neighbouring centres are about 9 apart while the discs are 10.4 across, so they overlap
    // slightly and the later button covers the earlier one. A lit value outside 1 to 4 leaves all
    // four dim.
    for (int button = 1; button <= 4; ++button)
    {
        const FCentre centre = centres[button - 1];
        // An unlit button shows a third of this colour plus 2, so a channel of 31 drops to 12,
        // with an outline ring from 4.0 to 5.2 around it.
        const FGlyphColour colour = FaceButtonColour(style, button);
        for (std::int32_t y = 0; y < picture.Height; ++y)
            for (std::int32_t x = 0; x < picture.Width; ++x)
            {
                const float cx = static_cast<float>(x) + 0.5f;
                const float cy = static_cast<float>(y) + 0.5f;
                const float d = Distance(cx - centre.X, cy - centre.Y);
                if (d > 5.2f)
                    continue;
                // The lit button fills the whole disc without the ring, so it also looks larger
                // than the others.
                if (button == lit)
                {
                    // The highlight sits 1.2 pixels up and left of the centre. There u reaches 1
                    // and the colour turns white; far from it u falls to 0.25, which moves a
                    // channel of 10 only to 15.
                    const float glint = Distance(cx - (centre.X - 1.2f), cy - (centre.Y - 1.2f));
                    const float u = 0.25f + 0.75f * std::clamp(1.0f - glint / 5.2f, 0.0f, 1.0f);
                    const auto lighten = [u](std::int32_t c) {
                        return static_cast<std::int32_t>(
                            std::lround(static_cast<float>(c) + static_cast<float>(31 - c) * u));
                    };
                    SetGlyphPixel(picture, x, y, {lighten(colour.R), lighten(colour.G), lighten(colour.B)});
                }
                else if (d <= 4.0f)
                    SetGlyphPixel(picture, x, y, {colour.R / 3 + 2, colour.G / 3 + 2, colour.B / 3 + 2});
                else
                    SetGlyphPixel(picture, x, y, Palette::Outline);
            }
    }
}

void DrawDPadIcon(FGlyphPicture& picture, char code, std::int32_t x, std::int32_t y, std::int32_t size)
{
    // The cross is split into arm, middle and arm: a size of 18 gives 6, 6 and 6, a size of 14
    // gives 5, 4 and 5. Halving what the middle leaves keeps both arms the same length when that
    // rest is even.
    const std::int32_t t = size / 3;
    const std::int32_t n = (size - t) / 2;
    const std::int32_t e = n + t;
    for (std::int32_t row = 0; row < size; ++row)
        for (std::int32_t column = 0; column < size; ++column)
        {
            const bool inRowArm = row >= n && row < e;          // the horizontal arm
            const bool inColumnArm = column >= n && column < e; // the vertical arm
            if (!inRowArm && !inColumnArm)
                continue;
            // Outlines the ends of the arms and their long sides. The sides count only outside the
            // other arm, so no line crosses the middle square.
            const bool outline = row == 0 || column == 0 || row == size - 1 || column == size - 1 ||
                                 (!inRowArm && (column == n || column == e - 1)) ||
                                 (!inColumnArm && (row == n || row == e - 1));
            // Only the arm itself lights up, without the middle square. Any code other than the
            // four directions, such as '+', leaves the cross unlit.
            bool lit = false;
            switch (code)
            {
            case 'u':
                lit = inColumnArm && row < n;
                break;
            case 'd':
                lit = inColumnArm && row >= e;
                break;
            case 'l':
                lit = inRowArm && column < n;
                break;
            case 'r':
                lit = inRowArm && column >= e;
                break;
            default:
                break;
            }
            const std::int64_t px = std::int64_t{x} + column;
            const std::int64_t py = std::int64_t{y} + row;
            // The shadow falls one pixel right and down. Pixels are visited row by row, so where
            // the cross continues there, that pixel is visited later and covers the shadow; it
            // survives only past the lower and right edges.
            SetGlyphPixel(picture, px + 1, py + 1, Palette::Shadow);
            // The outline takes precedence, so a lit arm keeps its dark border.
            SetGlyphPixel(picture, px, py, outline ? Palette::Outline : lit ? Palette::White : Palette::DPad);
        }
}

void DrawViewMenuIcon(FGlyphPicture& picture, std::string_view name, std::int32_t x, std::int32_t y,
                      std::int32_t size)
{
    const bool view = name == "View";
    // Any other name leaves the picture untouched.
    if (!view && name != "Menu")
        return;
    const auto pass = [&](std::int64_t left, std::int64_t top, const FGlyphColour& colour)
    {
        const auto set = [&](std::int32_t column, std::int32_t row)
        { SetGlyphPixel(picture, left + column, top + row, colour); };
        if (view)
        {
            // The View icon is two overlapping squares of side l, shifted by k: a size of 14 gives
            // 9 and 5. The front one is at the lower left, the other at the upper right, both with
            // borders two pixels thick.
            const std::int32_t l = 2 * size / 3;
            const std::int32_t k = size - l;
            // Covers the whole front square, its hollow inside included. The square behind skips
            // these pixels, otherwise its border would show through.
            const auto inFront = [&](std::int32_t column, std::int32_t row)
            { return row >= k && row <= size - 1 && column >= 0 && column <= l - 1; };
            for (std::int32_t row = k; row < size; ++row)
                for (std::int32_t column = 0; column < l; ++column)
                    if (row < k + 2 || row > size - 3 || column < 2 || column > l - 3)
                        set(column, row);
            for (std::int32_t row = 0; row < l; ++row)
                for (std::int32_t column = k; column < size; ++column)
                    if ((row < 2 || row > l - 3 || column < k + 2 || column > size - 3) &&
                        !inFront(column, row))
                        set(column, row);
        }
        else
        {
            // Three bars of two rows leave size - 6 rows for four gaps. A size of 14 gives gaps of
            // 2 and bars starting at rows 2, 6 and 10; a size of 12 gives gaps of 1 and starts at
            // 1, 4 and 7.
            const std::int32_t g = (size - 6) / 4;
            for (std::int32_t bar = 0; bar < 3; ++bar)
                for (std::int32_t row = g + bar * (g + 2); row <= g + bar * (g + 2) + 1; ++row)
                    for (std::int32_t column = 1; column <= size - 2; ++column)
                        set(column, row);
        }
    };
    // The shadow comes first so that the white icon covers it where they meet.
    pass(std::int64_t{x} + 1, std::int64_t{y} + 1, Palette::Shadow);
    pass(x, y, Palette::White);
}

void DrawPlayStationSymbol(FGlyphPicture& picture, std::string_view name, std::int32_t x, std::int32_t y,
                           std::int32_t size, float halfThickness)
{
    const std::optional<FGlyphColour> colour = PlayStationSymbolColour(name);
    // Past this point the name is one of the four symbols, which lets the distance function treat
    // whatever is left as the square.
    if (!colour || size <= 0)
        return;
    const float s = static_cast<float>(size);
    // The shape keeps a margin of 16 percent on each side, room for the thickness of the stroke.
    // For a size of 16 its lines run between 2.56 and 13.44.
    const float a = 0.16f * s;
    const float b = 0.84f * s;
    const float middle = s / 2.0f;
    // Gives the distance from a point to the centre line of the symbol, so one thickness test can
    // draw every shape.
    const auto distance = [&](float px, float py)
    {
        if (name == "Cross")
            return std::min(DistanceToSegment(px, py, a, a, b, b), DistanceToSegment(px, py, b, a, a, b));
        // The distance to a ring of radius middle - a, 5.44 at size 16. The absolute value makes
        // the stroke grow inwards and outwards alike.
        if (name == "Circle")
            return std::abs(Distance(px - middle, py - middle) - (middle - a));
        // The tip and the two lower corners reach one pixel further out than those of the square.
        if (name == "Triangle")
            return std::min({DistanceToSegment(px, py, middle, a - 1.0f, a - 1.0f, b),
                             DistanceToSegment(px, py, a - 1.0f, b, b + 1.0f, b),
                             DistanceToSegment(px, py, b + 1.0f, b, middle, a - 1.0f)});
        return std::min({DistanceToSegment(px, py, a, a, b, a), DistanceToSegment(px, py, b, a, b, b),
                         DistanceToSegment(px, py, b, b, a, b), DistanceToSegment(px, py, a, b, a, a)});
    };
    const auto pass = [&](std::int64_t left, std::int64_t top, const FGlyphColour& ink)
    {
        // Pixels whose centre lies within halfThickness of the line are inked, so 1.1 makes a
        // stroke about 2.2 pixels wide.
        for (std::int32_t row = 0; row < size; ++row)
            for (std::int32_t column = 0; column < size; ++column)
                if (distance(static_cast<float>(column) + 0.5f, static_cast<float>(row) + 0.5f) <=
                    halfThickness)
                    SetGlyphPixel(picture, left + column, top + row, ink);
    };
    pass(std::int64_t{x} + 1, std::int64_t{y} + 1, Palette::Shadow);
    pass(x, y, *colour);
}

std::optional<FLetterButton> GetLetterButtonColour(EGlyphStyle style, std::string_view name) noexcept
{
    // On the keyboard "A" is an ordinary key and gets a cap, and the PlayStation buttons carry
    // symbols, so neither style has letter buttons. Longer names such as "LB" are turned away by
    // their length.
    if (style == EGlyphStyle::Keyboard || style == EGlyphStyle::PlayStation || name.size() != 1)
        return std::nullopt;
    // Only the Xbox style colours its letters; the other letter styles use one light colour.
    const bool xbox = style == EGlyphStyle::Xbox;
    switch (name[0])
    {
    case 'A':
        return FLetterButton{'A', xbox ? GlyphColours::XboxA : GlyphColours::LightLetter};
    case 'B':
        return FLetterButton{'B', xbox ? GlyphColours::XboxB : GlyphColours::LightLetter};
    case 'X':
        return FLetterButton{'X', xbox ? GlyphColours::XboxX : GlyphColours::LightLetter};
    case 'Y':
        return FLetterButton{'Y', xbox ? GlyphColours::XboxY : GlyphColours::LightLetter};
    default:
        return std::nullopt;
    }
}

bool IsPlayStationSymbolName(EGlyphStyle style, std::string_view name) noexcept
{
    return style == EGlyphStyle::PlayStation && PlayStationSymbolColour(name).has_value();
}

std::optional<char> DPadDirectionCode(std::string_view rest) noexcept
{
    // The codes are also the arrow characters of the small font, so a caller can light an arm with
    // one or append it to a label as an arrow.
    if (rest == "Up")
        return 'u';
    if (rest == "Down")
        return 'd';
    if (rest == "Left")
        return 'l';
    if (rest == "Right")
        return 'r';
    return std::nullopt;
}

std::string PadButtonLabel(std::string_view name)
{
    // The table has to be asked first, or "LeftStick" would reach the last rule and be cut to
    // "LEFTSTI" instead of "LS".
    if (const std::optional<std::string_view> label = FindLabel(PadLabels, name))
        return std::string(*label);
    for (const auto& [prefix, stick] :
         {std::pair<std::string_view, std::string_view>{"LeftStick_", "LS"}, {"RightStick_", "RS"}})
        if (name.starts_with(prefix))
        {
            std::string label(stick);
            // "LeftStick_Up" becomes "LSu", drawn as LS and an up arrow. A rest that names no
            // direction leaves just the stick's letters.
            if (const std::optional<char> direction = DPadDirectionCode(name.substr(prefix.size())))
                label.push_back(*direction);
            return label;
        }
    return UpperAlphanumerics(name, 7);
}

std::string KeyboardKeyLabel(std::string_view name)
{
    if (name.find('|') == std::string_view::npos)
        return SingleKeyLabel(name);
    // The parts one after another, each labelled as a key of its own, while the key cap stays in bounds.
    std::string label;
    // Kept alongside the label so that each round measures only the new part.
    std::int64_t advance = 0;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t bar = name.find('|', start);
        // "W|A|S|D" gives "WASD", with advances 6, 4, 4 and 4 that still fit a 24-pixel cap. An
        // empty part between two bars adds nothing.
        const std::string part = SingleKeyLabel(
            name.substr(start, bar == std::string_view::npos ? name.size() - start : bar - start));
        const std::int64_t partAdvance = AdvanceWidth(part);
        // Tested before the part is added, so a label ends with a whole part and never in the
        // middle of one. The first part that does not fit also ends the loop, and shorter ones
        // after it are left out.
        if (PictureWidthOfAdvance(advance + partAdvance, 0) > MaxGlyphPictureWidth)
            break;
        label += part;
        advance += partAdvance;
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    return label;
}

std::int32_t LabelPictureWidth(std::string_view label, std::int32_t baseWidth) noexcept
{
    // Uses the same width rule as the key caps, so a plate and a cap with the same text and base
    // width come out equally wide.
    return PictureWidthOfAdvance(AdvanceWidth(label), baseWidth);
}

FGlyphPicture MakePadGlyphPicture(EGlyphStyle style, std::string_view name, EGlyphPictureKind kind)
{
    // Comes before the general path, which would put the sign on a key cap. The plus key of the
    // number pad is not caught here, since its name is "Add".
    if (style == EGlyphStyle::Keyboard && name == "+" && kind == EGlyphPictureKind::Square)
    {
        // The plus sign between the two keys of a chord.
        FGlyphPicture picture = MakeBlankGlyphPicture(24, 24);
        // At scale 4 the glyph's cell is 12 by 20 pixels, so starting at (6, 2) centres it in the
        // picture.
        DrawPixelText(picture, "+", 6, 2, 4, EPixelFont::Small, Palette::White, Palette::Shadow, 1);
        return picture;
    }
    if (kind == EGlyphPictureKind::FaceDiamond)
    {
        // The lookup gives 0 for the keyboard and for names that are no face button of the style;
        // those go on as a square picture.
        if (const int button = LookupGlyphName(style, name); button >= 1 && button <= 4)
        {
            FGlyphPicture picture = MakeBlankGlyphPicture(24, 24);
            DrawFaceButtonDiamond(picture, style, button);
            return picture;
        }
        // Changing the kind here lets the name pass the large-face test below and reach the
        // ordinary square path.
        kind = EGlyphPictureKind::Square;
    }
    if (kind == EGlyphPictureKind::LargeFace)
    {
        // Large faces have no button behind them, and only names with a letter or a symbol
        // qualify. Others, "LB" for one, become square pictures.
        if (const std::optional<FLetterButton> letter = GetLetterButtonColour(style, name))
        {
            FGlyphPicture picture = MakeBlankGlyphPicture(24, 24);
            DrawLargeLetter(picture, *letter);
            return picture;
        }
        if (IsPlayStationSymbolName(style, name))
        {
            FGlyphPicture picture = MakeBlankGlyphPicture(24, 24);
            // A size of 22 placed at (1, 1) leaves one pixel on each side, and the stroke is twice
            // as thick as on a button.
            DrawPlayStationSymbol(picture, name, 1, 1, 22, 2.2f);
            return picture;
        }
        kind = EGlyphPictureKind::Square;
    }
    const bool wide = kind == EGlyphPictureKind::WideKey;
    // These are the base sizes: the height is final, while a long label can still increase the
    // width.
    const std::int32_t height = wide ? 18 : 24;
    const std::int32_t width = wide ? 32 : 24;
    if (style != EGlyphStyle::Keyboard)
        return MakeGamepadPicture(style, name, wide, width, height);
    return MakeKeyCapPicture(name, wide, width, height);
}

} // namespace Varnoth
