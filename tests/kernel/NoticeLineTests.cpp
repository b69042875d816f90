#include "core/kernel/NoticeLine.h"
#include "core/text/GlyphCharacterMap.h"
#include "core/text/MesFont.h"
#include "tests/support/kernel/ConsoleFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

std::uint16_t FontCodeOf(char character)
{
    return CharacterToGlyphCode(character).value().FontValue();
}

std::uint16_t TexelAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    return vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)];
}

TEST(NoticeLineTest, GlyphsLandInTheOutlineAndLetterImagesAtTheirAdvances)
{
    const FMesFont font = Support::MakeOverlayFont();
    FNoticeLine line;
    const std::int32_t width = line.Render("AB", font);
    const std::int32_t advanceA = 4 * font.GlyphWidthClass(FontCodeOf('A'));
    const std::int32_t advanceB = 4 * font.GlyphWidthClass(FontCodeOf('B'));
    EXPECT_EQ(width, advanceA + advanceB + 12);
    EXPECT_EQ(line.Width, width);

    // Each image is the union of the glyphs' cells at their x: every cell for the outline, the ink for the
    // letters; nothing else is set.
    std::vector<std::uint16_t> outline(320 * 13, 0);
    std::vector<std::uint16_t> letters(320 * 13, 0);
    const struct
    {
        char Character;
        std::int32_t X;
    } glyphs[] = {{'A', 0}, {'B', advanceA}};
    for (const auto& glyph : glyphs)
    {
        const FGlyphOutline mask = font.GlyphOutline(FontCodeOf(glyph.Character));
        for (std::size_t row = 0; row < 13; ++row)
            for (std::size_t column = 0; column < 12; ++column)
            {
                const std::uint8_t cell = mask[row * 12 + column];
                const std::size_t at = row * 320 + static_cast<std::size_t>(glyph.X) + column;
                if (cell != 0)
                    outline[at] = 0xFFFF;
                if ((cell & 1) != 0)
                    letters[at] = 0xFFFF;
            }
    }
    std::size_t lit = 0;
    for (std::int32_t y = 0; y < 13; ++y)
        for (std::int32_t x = 0; x < 320; ++x)
        {
            ASSERT_EQ(TexelAt(line.Image, x, y), outline[static_cast<std::size_t>(y * 320 + x)])
                << x << "," << y;
            ASSERT_EQ(TexelAt(line.Image, x, 16 + y), letters[static_cast<std::size_t>(y * 320 + x)])
                << x << "," << y;
            lit += letters[static_cast<std::size_t>(y * 320 + x)] != 0;
        }
    EXPECT_GT(lit, 0u);
}

TEST(NoticeLineTest, TheSameTextIsNotDrawnAgain)
{
    const FMesFont font = Support::MakeOverlayFont();
    FNoticeLine line;
    const std::int32_t width = line.Render("Saved to slot 1.", font);
    const std::uint32_t writes = line.Image.WriteCount;
    EXPECT_EQ(line.Render("Saved to slot 1.", font), width);
    EXPECT_EQ(line.Image.WriteCount, writes);
    line.Render("Loaded slot 1.", font);
    EXPECT_GT(line.Image.WriteCount, writes);
    // An empty text is drawn every time.
    EXPECT_EQ(line.Render("", font), 12);
    const std::uint32_t empty = line.Image.WriteCount;
    EXPECT_EQ(line.Render("", font), 12);
    EXPECT_GT(line.Image.WriteCount, empty);
}

TEST(NoticeLineTest, ALongTextStopsAtTheLastGlyphThatFits)
{
    const FMesFont font = Support::MakeOverlayFont();
    FNoticeLine line;
    const std::string text(60, 'W');
    const std::int32_t advance = 4 * font.GlyphWidthClass(FontCodeOf('W'));
    const std::int32_t fitting = (320 - 12) / advance + 1; // glyphs whose x + 12 stays within 320
    EXPECT_EQ(line.Render(text, font), std::min(320, fitting * advance + 12));
    // Nothing lies past the last glyph's cell.
    for (std::int32_t y = 0; y < 13; ++y)
        for (std::int32_t x = (fitting - 1) * advance + 12; x < 320; ++x)
            ASSERT_EQ(TexelAt(line.Image, x, y), 0) << x;
}

TEST(NoticeLineTest, AProportionalFontAdvancesByItsPixelWidths)
{
    FMesFont font = Support::MakeOverlayFont(true);
    ASSERT_TRUE(font.IsProportional());
    FNoticeLine line;
    const std::int32_t width = line.Render("ii", font);
    EXPECT_EQ(width, 2 * font.GlyphWidthClass(FontCodeOf('i')) + 12);
}

TEST(NoticeLineTest, PlayersWidthsThatRunBackwardsStayInsideTheImages)
{
    FMesFont font = Support::MakeOverlayFont(true);
    font.SetWidthOverride(FontCodeOf('x'), -100);
    font.SetWidthOverride(FontCodeOf('y'), 1 << 30);
    FNoticeLine line;
    EXPECT_EQ(line.Render("xxxxA", font), 0);
    EXPECT_EQ(line.Render("yA", font), 320);
}

TEST(NoticeLineTest, StripsCoverTheWidthInPagesOf256)
{
    struct FCase
    {
        std::int32_t Width;
        std::vector<std::int32_t> Strips;
    };
    const FCase cases[] = {{12, {12}}, {256, {256}}, {300, {256, 44}}, {320, {256, 64}}, {0, {}}};
    for (const FCase& c : cases)
    {
        FNoticeLine line;
        line.Width = c.Width;
        std::vector<FScreenPrimitive> list(1); // appended to, not cleared
        line.Draw(40, 50, 200, ScreenClipRect, list);
        ASSERT_EQ(list.size(), 1 + 2 * c.Strips.size()) << c.Width;
        for (std::size_t image = 0; image < 2; ++image)
            for (std::size_t s = 0; s < c.Strips.size(); ++s)
            {
                const FScreenPrimitive& strip = list[1 + image * c.Strips.size() + s];
                const float left = 40.0f + 256.0f * static_cast<float>(s);
                EXPECT_EQ(strip.Vertices[0].X, left);
                EXPECT_EQ(strip.Vertices[3].X, left + static_cast<float>(c.Strips[s]));
                EXPECT_EQ(strip.Vertices[0].Y, 50.0f);
                EXPECT_EQ(strip.Vertices[3].Y, 63.0f);
                EXPECT_EQ(strip.Vertices[0].U, 0.0f);
                EXPECT_EQ(strip.Vertices[0].V, image == 0 ? 0.0f : 16.0f);
                EXPECT_EQ(strip.Vertices[2].Red, 200);
                FScreenTextureAttributes attributes;
                attributes.Page = {256 * static_cast<std::int32_t>(s), 0, ColourDepthDirect,
                                   static_cast<std::uint8_t>(image == 0 ? 2 : 1)};
                EXPECT_EQ(strip.Texture, attributes);
                EXPECT_EQ(GetBlendMode(strip), image == 0 ? 2 : 1);
                EXPECT_EQ(GetBlendFlags(strip), SemiTransparentBlendFlags);
                EXPECT_EQ(GetClipRect(strip), ScreenClipRect);
            }
    }
}

TEST(NoticeLineTest, TheBrightnessIsClamped)
{
    for (const auto& [given, drawn] : {std::pair{300, 255}, std::pair{-5, 0}, std::pair{128, 128}})
    {
        FNoticeLine line;
        line.Width = 12;
        std::vector<FScreenPrimitive> list;
        line.Draw(0, 0, given, ScreenClipRect, list);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].Vertices[0].Green, drawn) << given;
        EXPECT_EQ(list[1].Vertices[3].Blue, drawn) << given;
    }
}

} // namespace
} // namespace Varnoth
