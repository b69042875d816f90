/*
 * Checks how the battle HUD turns message bytes and numbers into VRAM images and sprite quads.
 * Every test builds an FHudFixture, calls an FBattleHudState over its data, and compares the
 * outcome with texts drawn by DrawReference, with literal values or with a stored picture.
 * Outcomes are read from the Fault field, from the VRAM words and packets, and from the uploads an
 * FRecordingListener collects. The loops that provoke several faults on one state set Fault back
 * to 0 before each call, and a listener has to be attached before the calls whose uploads it
 * should count.
 */
#include "core/battlehud/BattleHudState.h"
#include "core/text/MessageTable.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListProbe.h"
#include "tests/support/graphics/SoftwareRasteriser.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Test
{
namespace
{

TEST(HudText, MessagesOfTheTableSetAndTheMissingOnes)
{
    FHudFixture hud;
    FBattleHudState& state = hud.State();
    const FByteSpan digit = state.GetHudMessage(18, 3);
    EXPECT_EQ(state.Fault, 0);
    // The begin and end iterators come from separate calls, so this relies on GetMessage returning
    // views of the same stored bytes and not a fresh copy each time.
    EXPECT_EQ(FBytes(digit.begin(), digit.end()), FBytes(hud.Font->NameTables().GetMessage(18, 3).begin(),
                                                         hud.Font->NameTables().GetMessage(18, 3).end()));
    // The label texts end at message 21 + 10 = 31, so 32 is the first index past them. The first
    // element spells out std::pair because the bare braces after it take their type from it.
    for (const auto& [table, message] : {std::pair{18, 32}, {18, -1}, {200, 0}})
    {
        // Without the reset, the fault left by one pair would satisfy the check for the next.
        state.Fault = 0;
        EXPECT_TRUE(state.GetHudMessage(table, message).empty());
        EXPECT_EQ(state.Fault, HudFault::MissingMessage) << table << ", " << message;
    }

    // A HUD without message tables finds none.
    FBattleHudState bare(hud.Data, FHudTextLinks{}, hud.Vram);
    // Message 0 exists in the fixture's table 18, so only the empty links can make it missing
    // here.
    EXPECT_TRUE(bare.GetHudMessage(18, 0).empty());
    EXPECT_EQ(bare.Fault, HudFault::MissingMessage);
}

TEST(HudText, LabelsShareTheirImagesByPlane)
{
    FHudFixture hud;
    FBattleHudState& state = hud.State();
    FRecordingListener listener;
    state.Listener = &listener;
    state.BuildHudLabels();
    EXPECT_EQ(state.Fault, 0);

    const FMessageTableSet& tables = hud.Font->NameTables();
    // One pass covers two labels: label i has message i + 10 and label 11 + i has message i + 21.
    // Both texts are drawn into one block of 30 x 13 words, the first in plane 0 and the second in
    // plane 1.
    for (std::int32_t i = 0; i <= 10; ++i)
    {
        const FDrawnTexts expected =
            DrawReference(state, 27, 30, {tables.GetMessage(18, i + 10), tables.GetMessage(18, i + 21)});
        ASSERT_GT(expected.Widths[0], 0);
        // The label's u and v count from the texture page at (960, 256), with four 4-bit texels to
        // a word. The block at x 990 gives u = (990 - 960) * 4 = 120, and label 0's block at y 269
        // gives v = 269 - 256 = 13. Label 10 ends the column at v 143.
        const auto v = static_cast<std::uint8_t>(13 + 13 * i);
        EXPECT_EQ(state.Labels[static_cast<std::size_t>(i)],
                  (FHudLabel{static_cast<std::uint8_t>(expected.Widths[0]), 0, 120, v}))
            << i;
        EXPECT_EQ(state.Labels[static_cast<std::size_t>(11 + i)],
                  (FHudLabel{static_cast<std::uint8_t>(expected.Widths[1]), 1, 120, v}))
            << i;
        EXPECT_EQ(ReadVramBlock(hud.Vram, 990, 269 + 13 * i, 30, 13), expected.Units) << i;
    }
    // Ten digit images and eleven label images. The 22 labels need only eleven because each image
    // serves two of them.
    ASSERT_EQ(listener.Uploads.size(), 21u);
    for (const FVramImage& upload : listener.Uploads)
        EXPECT_EQ(upload.Tag, HudUploadTag::Text);

    // Label 11 differs from label 0 only in its plane and so in its CLUT.
    FGpuPacket first;
    FGpuPacket second;
    state.SetLabelQuad(first, 50, 60, state.Labels[0]);
    state.SetLabelQuad(second, 50, 60, state.Labels[11]);
    const std::int32_t w = state.Labels[0].Width;
    // Corners run top-left, top-right, bottom-left, bottom-right, so the even ones are at the left
    // edge. A quad is as wide as its own label's text and 13 lines high, at one texel per pixel.
    const std::int32_t xs[] = {50, 50 + w, 50, 50 + w};
    const std::int32_t ys[] = {60, 60, 73, 73};
    const std::int32_t us[] = {120, 120 + w, 120, 120 + w};
    const std::int32_t vs[] = {13, 13, 26, 26};
    for (std::size_t corner = 0; corner < 4; ++corner)
    {
        EXPECT_EQ(first.Vertices[corner].X, xs[corner]);
        EXPECT_EQ(first.Vertices[corner].Y, ys[corner]);
        EXPECT_EQ(first.Vertices[corner].U, us[corner]);
        EXPECT_EQ(first.Vertices[corner].V, vs[corner]);
        EXPECT_EQ(second.Vertices[corner].Y, first.Vertices[corner].Y);
        EXPECT_EQ(second.Vertices[corner].V, first.Vertices[corner].V);
        // The two texts may differ in width, so the right-hand corners follow label 11's own width
        // and not label 0's.
        EXPECT_EQ(second.Vertices[corner].X, corner % 2 == 0 ? 50 : 50 + state.Labels[11].Width);
        EXPECT_EQ(second.Vertices[corner].U, corner % 2 == 0 ? 120 : 120 + state.Labels[11].Width);
    }
    EXPECT_EQ(first.Clut, FBattleHudState::FirstTextClut);
    EXPECT_EQ(second.Clut, FBattleHudState::SecondTextClut);
}

TEST(HudText, MissingLabelStaysBlank)
{
    // A table 18 of the digits and the first labels only: labels 0 to 4 have texts, the rest none.
    FHudFixture hud;
    std::vector<std::string> texts;
    // Messages 0 to 9 are the digits and 10 to 14 are labels 0 to 4. Label 5 would need message
    // 15, and label 11 would need message 21.
    for (int i = 0; i < 15; ++i)
        texts.push_back(i < 10 ? std::to_string(i) : "L" + std::to_string(i));
    std::vector<FBytes> tables = MakeTestNameTableList();
    tables[18] = MakeHudMessageTable(texts);
    TResult<FMessageTableSet> set = FMessageTableSet::Parse(BuildNameTableSet(tables));
    ASSERT_TRUE(set) << set.ErrorText();
    FBattleHudState state(hud.Data, FHudTextLinks{&*hud.Font, &*set, nullptr}, hud.Vram);
    state.BuildHudLabels();
    EXPECT_EQ(state.Fault, HudFault::MissingMessage);
    EXPECT_GT(state.Labels[4].Width, 0);
    // A missing text costs a label only its width: plane, u and v are still filled in, here v = 13
    // + 13 * 5 = 78.
    EXPECT_EQ(state.Labels[5], (FHudLabel{0, 0, 120, 78}));
    // Label 11 is blank although label 0, which shares its image, has a text. The two planes
    // succeed or fail separately.
    EXPECT_EQ(state.Labels[11], (FHudLabel{0, 1, 120, 13}));
    EXPECT_EQ(ReadVramBlock(hud.Vram, 990, 269 + 13 * 5, 30, 13), std::vector<std::uint16_t>(390, 0));
}

TEST(HudText, DigitImagesAndTheirPlaces)
{
    FHudFixture hud;
    FBattleHudState& state = hud.State();
    const FMessageTableSet& tables = hud.Font->NameTables();
    std::vector<std::vector<std::uint16_t>> expected;
    for (std::int32_t i = 0; i < 10; ++i)
    {
        expected.push_back(DrawReference(state, 2, 6, {tables.GetMessage(18, i)}).Units);
        // The digit images are already there before this test calls BuildHudLabels, which is what
        // copies them to VRAM.
        const FVramImage& digit = state.Digits[static_cast<std::size_t>(i)];
        EXPECT_EQ(digit.Width, 6);
        EXPECT_EQ(digit.Height, 13);
        EXPECT_EQ(digit.Units, expected.back()) << i;
        // Guards the comparison above: two blank images would be equal as well.
        EXPECT_NE(digit.Units, std::vector<std::uint16_t>(78, 0)) << i;
    }
    EXPECT_EQ(state.BlankDigit.Width, 6);
    EXPECT_EQ(state.BlankDigit.Units, std::vector<std::uint16_t>(78, 0));

    state.BuildHudLabels();
    // Digit j at (990 + 2 j, 256): each keeps its first two words, the last all six.
    for (std::int32_t j = 0; j < 10; ++j)
    {
        // Images are 6 words wide but stand only 2 words apart, so each upload covers the
        // right-hand part of the one before. Digit 0 fills x 990 to 995, then digit 1 starts at
        // 992. This result depends on placing the digits in ascending order; digit 9 has no
        // successor and keeps x 1008 to 1013.
        const std::int32_t width = j == 9 ? 6 : 2;
        std::vector<std::uint16_t> shown;
        for (std::int32_t row = 0; row < 13; ++row)
            for (std::int32_t column = 0; column < width; ++column)
                shown.push_back(
                    expected[static_cast<std::size_t>(j)][static_cast<std::size_t>(row * 6 + column)]);
        EXPECT_EQ(ReadVramBlock(hud.Vram, 990 + 2 * j, 256, width, 13), shown) << j;
    }

    // The blank image over a place of list digits clears its 6 x 13 words.
    state.PlaceDigit(state.Digits[8], 900, 300);
    EXPECT_EQ(ReadVramBlock(hud.Vram, 900, 300, 6, 13), expected[8]);
    state.PlaceDigit(state.BlankDigit, 900, 300);
    EXPECT_EQ(ReadVramBlock(hud.Vram, 900, 300, 6, 13), std::vector<std::uint16_t>(78, 0));
    EXPECT_EQ(state.Fault, 0);
}

TEST(HudText, ImageCopiesTakeTheirNewSize)
{
    FHudFixture hud;
    FBattleHudState& state = hud.State();
    FRecordingListener listener;
    state.Listener = &listener;
    FVramImage image;
    image.X = 5;
    image.Y = 6;
    image.Width = 3;
    image.Height = 2;
    image.Units = {1, 2, 3, 4, 5, 6};

    // The words are copied as one run and not row by row. The six source words fill a 4 x 3 block
    // as 1 2 3 4, then 5 6 0 0, then a row of zeros. The image's own X and Y play no part in the
    // destination.
    state.PlaceImageCopy(image, 100, 300, 4, 3);
    EXPECT_EQ(ReadVramBlock(hud.Vram, 100, 300, 4, 3),
              (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}));
    // Shrinking also takes the leading words of the run: 1 2 3 4, not the left two columns 1 2 4
    // 5.
    state.PlaceImageCopy(image, 200, 300, 2, 2);
    EXPECT_EQ(ReadVramBlock(hud.Vram, 200, 300, 2, 2), (std::vector<std::uint16_t>{1, 2, 3, 4}));
    ASSERT_EQ(listener.Uploads.size(), 2u);
    EXPECT_EQ(listener.Uploads[0].Tag, HudUploadTag::Text);
    // The resizing happens on a copy, so the caller's image keeps all six words.
    EXPECT_EQ(image.Units.size(), 6u);
    EXPECT_EQ(state.Fault, 0);

    // Each side has its own limits: zero and negative sizes fail, and so do 1025 and 513, one past
    // 1024 and 512. The last pair multiplies to 2^60, which does not fit 32 bits, so a check on
    // the product alone could be fooled by wrapping.
    for (const auto& [width, height] : {std::pair{0, 3}, {4, -1}, {1025, 1}, {1, 513}, {1 << 30, 1 << 30}})
    {
        state.Fault = 0;
        state.PlaceImageCopy(image, 100, 300, width, height);
        EXPECT_EQ(state.Fault, HudFault::OutOfRange) << width << " x " << height;
    }
    // The refused sizes have added no upload to the two made above.
    EXPECT_EQ(listener.Uploads.size(), 2u);
}

TEST(HudText, NumbersAsDigitFrames)
{
    struct FCase
    {
        std::uint32_t Value;
        // Index of the leftmost place shown, out of nine places numbered 0 to 8 with the units at
        // 8. A digit in place p stands at x = 8 * (p - FirstDigit) unless blanks are skipped. 1234
        // from 6 loses its 1 and shows 2, 3, 4 at 0, 8, 16; from 2 its digits take places 5 to 8,
        // so x starts at 24.
        std::int32_t FirstDigit;
        // When set, leading blank places take up no width and the first drawn digit moves to x 0.
        // Zeros inside a number are still drawn, and the value 0 shows a single 0.
        bool SkipBlanks;
        std::vector<std::pair<std::int32_t, std::int32_t>> Frames; // digit and its x from 100
    };
    const FCase cases[] = {
        {0, 6, false, {{0, 16}}},
        {0, 6, true, {{0, 0}}},
        {1234, 6, false, {{2, 0}, {3, 8}, {4, 16}}},
        {5, 6, true, {{5, 0}}},
        {5, 7, false, {{5, 8}}},
        {1234, 2, false, {{1, 24}, {2, 32}, {3, 40}, {4, 48}}},
        {1234, 2, true, {{1, 0}, {2, 8}, {3, 16}, {4, 24}}},
        {100020003,
         0,
         false,
         {{1, 0}, {0, 8}, {0, 16}, {0, 24}, {2, 32}, {0, 40}, {0, 48}, {0, 56}, {3, 64}}},
        {907, 9, false, {}},
        {907, -3, true, {{9, 0}, {0, 8}, {7, 16}}},
    };
    for (const FCase& c : cases)
    {
        FHudFixture hud;
        FBattleHudState& state = hud.State();
        // Two entries count as used beforehand, to show that frames are appended after them. The
        // longest case adds nine, which leaves entry 11 for the check that nothing follows the
        // last frame.
        FHudSpriteList<12> list;
        list.Count = 2;
        std::int32_t count = 2;
        state.AppendNumberFrames(list.Ref(), count, c.Value, c.FirstDigit, 100, 50, c.SkipBlanks);
        const std::string name = std::to_string(c.Value) + " from " + std::to_string(c.FirstDigit);
        EXPECT_EQ(count, 2 + static_cast<std::int32_t>(c.Frames.size())) << name;
        EXPECT_EQ(list.Count, count) << name;
        EXPECT_EQ(state.Fault, 0) << name;
        for (std::size_t i = 0; i < c.Frames.size(); ++i)
        {
            const FGpuPacket& packet = list.Entries[2 + i][state.Parity];
            // The sheet's frame number for a digit is the digit itself.
            const FSheetPart part = HudFixturePart(c.Frames[i].first);
            EXPECT_EQ(packet.Vertices[0].X, 100 + c.Frames[i].second) << name << " digit " << i;
            EXPECT_EQ(packet.Vertices[0].Y, 50) << name;
            EXPECT_EQ(packet.Vertices[0].U, part.U) << name << " digit " << i;
            EXPECT_EQ(packet.Vertices[0].V, part.V) << name;
        }
        // A Code of 0 marks a packet that was not written, so no extra frame went in behind the
        // number.
        EXPECT_EQ(list.Entries[2 + c.Frames.size()][state.Parity].Code, 0) << name;
    }
}

TEST(HudText, NumbersCountTheirListOnce)
{
    FHudFixture hud;
    FBattleHudState& state = hud.State();
    // The list's own count as the count argument.
    FHudSpriteList<8> list;
    // The count parameter and the list's count are the same variable here. Advancing both for each
    // frame would give 6 instead of 3.
    state.AppendNumberFrames(list.Ref(), list.Count, 1234, 6, 0, 0, false);
    EXPECT_EQ(list.Count, 3);
    state.AppendNumberFrames(list.Ref(), list.Count, 56, 7, 0, 20, false);
    EXPECT_EQ(list.Count, 5);
    EXPECT_EQ(state.Fault, 0);

    // A list too short: the frames that fit, fault 1.
    FHudSpriteList<2> shortList;
    std::int32_t count = 0;
    // The places from 6 on hold 2, 3 and 4. The first two fill the list and 4 is dropped, so entry
    // 1 shows digit 3 and both counts stop at 2.
    state.AppendNumberFrames(shortList.Ref(), count, 1234, 6, 0, 0, false);
    EXPECT_EQ(state.Fault, HudFault::ListFull);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(shortList.Count, 2);
    EXPECT_EQ(shortList.Entries[1][state.Parity].Vertices[0].U, HudFixturePart(3).U);
}

TEST(HudText, HelpLinesOfEachTable)
{
    FHudFixture hud;
    FBattleHudState& state = hud.State();
    const std::pair<std::int32_t, const FBytes*> tables[] = {
        {0, &hud.Data.EthersHelp},
        {1, &hud.Data.GearEthersHelp},
        {2, &hud.Data.SpecialsHelp},
        {3, &hud.Data.ItemsHelp},
    };
    for (const auto& [table, bytes] : tables)
    {
        const TResult<FMessageTable> help = FMessageTable::Parse(*bytes);
        ASSERT_TRUE(help) << help.ErrorText();
        const FDrawnTexts expected = DrawReference(state, 57, 60, {help->GetMessage(0), help->GetMessage(1)});
        // Draws the given message and the one after it as two lines sharing one block of 60 x 13
        // words. Every table uses the same place at (960, 0), so the block has to be compared
        // before the next pass overwrites it.
        const std::array<std::int32_t, 2> widths = state.DrawHelpLines(table, 0);
        EXPECT_EQ(state.Fault, 0);
        EXPECT_GT(widths[0], 0);
        EXPECT_EQ(widths[0], expected.Widths[0]) << table;
        EXPECT_EQ(widths[1], expected.Widths[1]) << table;
        EXPECT_EQ(ReadVramBlock(hud.Vram, 960, 0, 60, 13), expected.Units) << table;
    }
}

TEST(HudText, HelpLinesThatCannotBeDrawnUploadNothing)
{
    struct FCase
    {
        std::string Name;
        std::int32_t Table;
        std::int32_t First;
        // Installed as the help bytes of table 0. The last two cases pass a good table, so only
        // their table number can cause the fault.
        FBytes EthersHelp;
        std::uint8_t Fault;
    };
    const FCase cases[] = {
        {"a help table that does not parse", 0, 0, FBytes{1}, HudFault::MissingMessage},
        {"no help table", 0, 0, FBytes{}, HudFault::MissingMessage},
        {"messages past the table", 0, 2, MakeHudMessageTable({"A", "B"}), HudFault::MissingMessage},
        {"the second message missing", 0, 0, MakeHudMessageTable({"A"}), HudFault::MissingMessage},
        {"an empty message", 0, 0, MakeHudMessageTable({"A", ""}), HudFault::MissingMessage},
        {"a negative message", 0, -2, MakeHudMessageTable({"A", "B"}), HudFault::MissingMessage},
        {"a table past the four", 4, 0, MakeHudMessageTable({"A", "B"}), HudFault::OutOfRange},
        {"a negative table", -1, 0, MakeHudMessageTable({"A", "B"}), HudFault::OutOfRange},
    };
    for (const FCase& c : cases)
    {
        FHudFixture hud;
        hud.Data.EthersHelp = c.EthersHelp;
        FBattleHudState& state = hud.State();
        FRecordingListener listener;
        state.Listener = &listener;
        const std::array<std::int32_t, 2> widths = state.DrawHelpLines(c.Table, c.First);
        EXPECT_EQ(state.Fault, c.Fault) << c.Name;
        // The two lines are drawn together or not at all: with only "A" in the table, the first
        // line's width is 0 too.
        EXPECT_EQ(widths, (std::array<std::int32_t, 2>{})) << c.Name;
        EXPECT_TRUE(listener.Uploads.empty()) << c.Name;
    }
}

// The 22 labels drawn from text area 2 through the two text CLUTs over a dark blue screen: "Label 0" to
// "Label 10" down the left column (plane 0) and "Other 0" to "Other 10" down the right (plane 1), one
// row every 14 pixels. The test font's glyphs are speckled white-and-grey blocks, so the words are not
// legible: the two columns show different glyph patterns, each row's last glyph differs from the row
// above, and the last rows are one glyph wider ("10"); no row shows the other plane's text.
TEST(HudText, LabelPicture)
{
    FHudFixture hud;
    FBattleHudState& state = hud.State();
    state.BuildHudLabels();
    // Stops here on a fault, since a picture of incomplete labels would only hide the cause.
    ASSERT_EQ(state.Fault, 0);

    // Text palettes that show one plane each: white glyphs and a grey outline, transparent elsewhere.
    FVramImage cluts;
    cluts.X = 0;
    cluts.Y = 496;
    cluts.Width = 32;
    cluts.Height = 1;
    constexpr std::array<std::uint16_t, 4> Shades{0, 0x7FFF, 0x4210, 0x7FFF};
    // Two 16-entry palettes side by side. The first picks a shade by the low two bits of a texel
    // and the second by the high two bits. Texel 6 (binary 0110) is therefore grey through the
    // first, with index 2, and white through the second, with index 1.
    for (std::size_t i = 0; i < 32; ++i)
        cluts.Units.push_back(Shades[i < 16 ? (i & 3) : ((i - 16) >> 2)]);
    hud.Vram.Upload(cluts);

    FSoftwareRasteriser raster(256, 160);
    raster.Clear(0x2800);
    for (std::size_t i = 0; i < FBattleHudState::LabelCount; ++i)
    {
        const FHudLabel& label = state.Labels[i];
        FGpuPacket packet;
        // Labels i and 11 + i stand in the same row, 128 pixels apart. The last row starts at y 4
        // + 14 * 10 = 144 and ends at 157, inside the 160 lines.
        state.SetLabelQuad(packet, label.Plane == 0 ? 4 : 132, static_cast<std::int32_t>(4 + 14 * (i % 11)),
                           label);
        FRasterState drawState;
        drawState.Textured = true;
        drawState.RawTexture = true;
        drawState.Page = {960, 256, ColourDepthIndex4, 0};
        // The packet's CLUT word holds x / 16 in its low six bits and y above them: 31745 unpacks
        // to x 16, y 496.
        drawState.Clut = {(packet.Clut & 63) * 16, packet.Clut >> 6};
        std::array<FRasterVertex, 4> corners;
        for (std::size_t k = 0; k < 4; ++k)
        {
            const FGpuVertex& v = packet.Vertices[k];
            corners[k] = {v.X, v.Y, 128, 128, 128, v.U, v.V};
        }
        raster.DrawQuad(hud.Vram, drawState, corners);
    }
    const FOptionalError compared = CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "hud-labels.png", "hud-labels",
        testing::TempDir());
    // The comparison returns an error only when it fails, so an empty result is a pass.
    EXPECT_FALSE(compared) << compared.ErrorText();
}

} // namespace
} // namespace Varnoth::Test
