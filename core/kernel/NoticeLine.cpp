/*
 * Renders a line of text into an outline image and a letter image in the line's own video memory,
 * and draws them as blended quads. Render must come before Draw, which uses the stored width and
 * images and appends nothing while the width is 0. Both images share one layout, so the same strip
 * routine serves them with a different texture row and blend.
 */
#include "core/kernel/NoticeLine.h"

#include "core/base/ConsoleMath.h"
#include "core/text/GlyphCharacterMap.h"
#include "core/text/MesFont.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

FVramImage MakeLineImage(std::int32_t row, std::vector<std::uint16_t> units)
{
    FVramImage image;
    image.X = 0;
    image.Y = static_cast<std::uint16_t>(row);
    image.Width = NoticeLineWidth;
    image.Height = NoticeLineHeight;
    image.Units = std::move(units);
    return image;
}

} // namespace

std::int32_t FNoticeLine::Render(std::string_view text, const FMesFont& font)
{
    // An empty text is always rendered: a new line also holds one, but with width 0, where
    // rendering gives 12.
    if (!text.empty() && text == Text)
        return Width;
    Text.assign(text);

    const std::size_t texels = static_cast<std::size_t>(NoticeLineWidth) * NoticeLineHeight;
    std::vector<std::uint16_t> outline(texels, 0);
    std::vector<std::uint16_t> letters(texels, 0);
    // Characters without a glyph are drawn as a space.
    const FGlyphCode blank = CharacterToGlyphCode(' ').value_or(FGlyphCode{});
    // 64-bit: a font sheet's widths are the player's, and a wide or negative one must not wrap.
    std::int64_t x = 0;
    for (const char character : text)
    {
        const std::uint16_t code = CharacterToGlyphCode(character).value_or(blank).FontValue();
        // A font that is not proportional counts its widths in fours: class 3 advances 12 pixels.
        const std::int64_t advance =
            font.IsProportional() ? font.GlyphWidthClass(code) : std::int64_t{4} * font.GlyphWidthClass(code);
        // The whole cell has to fit: a glyph at 308 ends at 320 and is drawn, one at 309 ends the
        // line.
        if (x + NoticeGlyphCell > NoticeLineWidth)
            break;
        const FGlyphOutline mask = font.GlyphOutline(code);
        for (std::size_t row = 0; row < OutlineRowCount; ++row)
            for (std::size_t column = 0; column < GlyphColumnCount; ++column)
            {
                const std::uint8_t cell = mask[row * GlyphColumnCount + column];
                const std::int64_t at = x + static_cast<std::int64_t>(column);
                // A negative width can move x left of the image, so both edges are checked for
                // each texel.
                if (cell == 0 || at < 0 || at >= NoticeLineWidth)
                    continue;
                const std::size_t texel = row * NoticeLineWidth + static_cast<std::size_t>(at);
                outline[texel] = NoticeLitTexel;
                // Any cell but 0 lights the outline, and an odd one the letter too: 2 gives
                // outline only, 3 gives both.
                if ((cell & 1) != 0)
                    letters[texel] = NoticeLitTexel;
            }
        x += advance;
    }
    Image.Upload(MakeLineImage(0, std::move(outline)));
    Image.Upload(MakeLineImage(NoticeLetterRow, std::move(letters)));
    // One cell is added past the last advance: two glyphs of advance 8 give 16 + 12 = 28.
    Width = static_cast<std::int32_t>(std::clamp<std::int64_t>(x + NoticeGlyphCell, 0, NoticeLineWidth));
    return Width;
}

void FNoticeLine::Draw(std::int32_t x, std::int32_t y, std::int32_t brightness, const FScreenClipRect& clip,
                       std::vector<FScreenPrimitive>& list) const
{
    // Clamped before narrowing, since 300 would otherwise wrap to 44.
    const auto colour = static_cast<std::uint8_t>(Clamp(brightness, 0, 255));
    // Letter texels are lit in the outline image too, so the subtraction goes first; afterwards it
    // would darken the letters.
    DrawNoticeStrips(x, y, Width, 0, colour, NoticeOutlineBlend, clip, list);
    DrawNoticeStrips(x, y, Width, NoticeLetterRow, colour, NoticeLetterBlend, clip, list);
}

void DrawNoticeStrips(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t textureRow,
                      std::uint8_t brightness, std::uint8_t blend, const FScreenClipRect& clip,
                      std::vector<FScreenPrimitive>& list)
{
    for (std::int32_t offset = 0; offset < width; offset += NoticeStripWidth)
    {
        FScreenTextureAttributes attributes;
        // The page starts at the strip's own offset, so each strip's texture column starts at 0. A
        // width of 300 gives strips of 256 and 44.
        attributes.Page = {offset, 0, ColourDepthDirect, blend};
        FScreenPrimitive& strip = list.emplace_back();
        InitScreenQuad(strip, Add32(x, offset), y, std::min(NoticeStripWidth, width - offset),
                       NoticeLineHeight, attributes, 0, static_cast<std::uint8_t>(textureRow),
                       {brightness, brightness, brightness});
        SetBlendFlags(strip, SemiTransparentBlendFlags);
        SetBlendMode(strip, blend);
        SetClipRect(strip, clip);
    }
}

} // namespace Varnoth
