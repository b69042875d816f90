// The font sheet's picture as players handle it: the export's font.png written through the PNG layer,
// checked by pngcheck and ImageMagick, scaled and rewritten by ImageMagick in the forms it writes, and
// read back through the PNG layer into the same glyphs at scale 2.

#include "core/assets/PngImage.h"
#include "core/text/MesFontSheet.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
namespace Support = Varnoth::Test;

// The largest sheet a player may make: the export's grid 16 times as large.
constexpr FPngLimits FontSheetLimits{FontSheetWidth * FontSheetMaxScale, FontSheetHeight* FontSheetMaxScale};

class FontSheetPng : public ::testing::Test
{
  protected:
    // Folder comes first because Exported's initialiser uses it.
    Support::FTempFolder Folder;
    fs::path Exported = Folder / "font" / "original" / "font.png";
    FMesFont Font = std::move(*Support::MakeTestFont({}));

    // The write's result is true when it failed, hence ASSERT_FALSE. A fatal failure here keeps
    // the test body from running on a missing picture.
    void SetUp() override { ASSERT_FALSE(WritePngFile(Exported, MakeFontSheetPicture(Font))); }

    // The sheet of a picture file with an empty font.tsv: all 300 cells.
    void ExpectTheFontsGlyphs(const fs::path& path, std::int32_t scale)
    {
        // The bound is 3,072 x 3,344 pixels, 16 times the 192 x 209 sheet each way, so the
        // pictures at scale 1 and 2 lie well inside it.
        const TResult<FRgbaImage> picture = ReadPngFile(path, FontSheetLimits);
        ASSERT_TRUE(picture) << picture.ErrorText();
        const TResult<std::shared_ptr<const FMesFontSheet>> sheet = ReadMesFontSheet("", &*picture, {});
        ASSERT_TRUE(sheet) << sheet.ErrorText();
        // No scale is passed to ReadMesFontSheet; it has to find it from the picture.
        EXPECT_EQ((*sheet)->Scale, scale);
        // This is an ASSERT because the loop below indexes Glyphs up to the cell count.
        ASSERT_EQ((*sheet)->Glyphs.size(), static_cast<std::size_t>(FontSheetCellCount));
        // The rows are compared with the font's own at scale 2 as well, so reading must bring a
        // larger picture back to the font's size.
        for (std::int32_t cell = 0; cell < FontSheetCellCount; ++cell)
            EXPECT_EQ((*sheet)->Glyphs[static_cast<std::size_t>(cell)].Rows,
                      Font.GlyphRows(FontSheetCellCode(cell).FontValue()))
                << "cell " << cell;
    }
};

TEST_F(FontSheetPng, TheExportedPictureReadsBackAsTheSameGlyphs)
{
    ExpectTheFontsGlyphs(Exported, 1);
}

TEST_F(FontSheetPng, PngcheckAndImageMagickReadTheExportedFile)
{
    const std::optional<fs::path> pngcheck = Support::FindTool("pngcheck");
    const std::optional<Support::FImageMagick> magick = Support::FindImageMagick();
    // Each tool is used if it is there, and the skip comes last, so one missing tool doesn't keep
    // the other from checking the file.
    if (pngcheck)
    {
        const Support::FToolRun run = Support::RunTool(*pngcheck, {Exported.string()});
        EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
        EXPECT_NE(run.Output.find("OK: "), std::string::npos) << run.Output;
        EXPECT_NE(run.Output.find("192x209, 32-bit RGB+alpha"), std::string::npos) << run.Output;
    }
    if (magick)
    {
        const Support::FToolRun size = magick->RunIdentify({"-format", "%w %h %A", Exported.string()});
        ASSERT_EQ(size.ExitCode, 0) << size.Errors;
        EXPECT_EQ(size.Output, "192 209 True");
    }
    // The text names one tool: with both missing it is pngcheck.
    if (!pngcheck || !magick)
        GTEST_SKIP() << (pngcheck ? "ImageMagick is missing" : "pngcheck is missing")
                     << ": the file was not read by it";
}

TEST_F(FontSheetPng, ImageMagicksScaledFormsReadAsTheSameGlyphsAtScaleTwo)
{
    const std::optional<Support::FImageMagick> magick = Support::FindImageMagick();
    if (!magick)
        GTEST_SKIP() << "ImageMagick is missing";
    struct FForm
    {
        const char* Name;
        std::vector<std::string> Options;
        std::string Prefix; // of the output's name
    };
    // Options go before the output's name and a prefix is joined to it, as in "PNG8:" followed by
    // the path. The pixels are meant to stay the same while the way they are stored differs.
    const std::vector<FForm> forms = {
        {"its own choice (1-bit grey with a tRNS key)", {}, ""},
        {"a palette", {}, "PNG8:"},
        {"grey with alpha", {"-define", "png:color-type=4"}, ""},
        {"16 bits a sample", {}, "PNG64:"},
        {"interlaced", {"-interlace", "PNG"}, ""},
    };
    for (std::size_t i = 0; i < forms.size(); ++i)
    {
        SCOPED_TRACE(forms[i].Name);
        const fs::path scaled = Folder / ("scaled" + std::to_string(i) + ".png");
        // Sampling repeats pixels without blending them, so 192 x 209 becomes 384 x 418 with each
        // pixel a 2 x 2 block. A smoothing resize would bring in values the font doesn't have.
        std::vector<std::string> arguments = {Exported.string(), "-sample", "200%"};
        arguments.insert(arguments.end(), forms[i].Options.begin(), forms[i].Options.end());
        arguments.push_back(forms[i].Prefix + scaled.string());
        const Support::FToolRun run = magick->RunConvert(arguments);
        // A failed conversion ends the test, while a fatal failure inside ExpectTheFontsGlyphs
        // only leaves that helper, and the loop goes on with the next form.
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        ExpectTheFontsGlyphs(scaled, 2);
    }
}

TEST_F(FontSheetPng, PicturesLargerThanTheLargestSheetAreRefusedBeforeTheirPixels)
{
    // A header that states 3,073 x 1: refused on its header alone.
    FRgbaImage wide;
    // 192 x 16 + 1 = 3,073, one pixel too wide. The height of 1 is far below its own limit, so the
    // width alone causes the refusal.
    wide.Width = FontSheetWidth * FontSheetMaxScale + 1;
    wide.Height = 1;
    wide.Pixels.assign(static_cast<std::size_t>(wide.Width) * 4, 0);
    const fs::path path = Folder / "wide.png";
    // Writing has to succeed: the limits are given to the reader, not to the writer.
    ASSERT_FALSE(WritePngFile(path, wide));
    EXPECT_EQ(ReadPngFile(path, FontSheetLimits).ErrorText(),
              "cannot read the picture " + path.string() +
                  ": the PNG is 3073 x 1 pixels, more than the 3072 x 3344 it "
                  "may be");
}

} // namespace
} // namespace Varnoth
