#include "core/menu/MainMenu.h"

#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/graphics/PacketPainter.h"
#include "tests/support/graphics/SoftwareRasteriser.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Varnoth::Test;

// --- A small menu data of the panels' own ---------------------------------------------------------------
//
// A 4-bit texel page at (640, 256): digit frames 0-9 (8 x 8 at u 8d, v 0), the currency mark frame 16,
// the cursor frame 264 (16 x 16), two decorations (frames 20 and 22, 8 x 8) and the panel frames 331-333
// (200 x 52 at v 16, each slot with a palette of its own in rows 490-492). Every part lies at its frame's
// origin, so a packet's first vertex is where the frame was drawn.

constexpr std::uint16_t PageX = 640;
constexpr std::uint16_t PageY = 256;
constexpr std::int16_t DigitClutY = 494;
constexpr std::int16_t PanelClutY = 490;
constexpr std::int32_t PanelWidth = 200;
constexpr std::int32_t PanelHeight = 52;

FSheetPart MakePart(std::int16_t u, std::int16_t v, std::int16_t width, std::int16_t height,
                    std::int16_t clutY)
{
    FSheetPart part;
    part.U = u;
    part.V = v;
    part.Width = width;
    part.Height = height;
    part.Depth = 0;
    part.ClutX = 0;
    part.ClutY = clutY;
    part.PageX = static_cast<std::int16_t>(PageX);
    part.PageY = static_cast<std::int16_t>(PageY);
    return part;
}

void SetFrame(FMenuData& data, std::int32_t frame, const FSheetPart& part)
{
    std::vector<FSheetPart> parts{part};
    ASSERT_TRUE(data.Sheet.SetFrame(frame, parts));
}

std::unique_ptr<FMenuData> MakePanelMenuData()
{
    auto data = std::make_unique<FMenuData>();
    for (std::int16_t d = 0; d < 10; ++d)
        SetFrame(*data, d, MakePart(static_cast<std::int16_t>(8 * d), 0, 8, 8, DigitClutY));
    SetFrame(*data, 16, MakePart(80, 0, 8, 8, DigitClutY));
    SetFrame(*data, 20, MakePart(88, 0, 8, 8, DigitClutY));
    SetFrame(*data, 22, MakePart(96, 0, 8, 8, DigitClutY));
    SetFrame(*data, 264, MakePart(104, 0, 16, 16, DigitClutY));
    for (std::int16_t s = 0; s < 3; ++s)
        SetFrame(*data, 331 + s,
                 MakePart(0, 16, static_cast<std::int16_t>(PanelWidth),
                          static_cast<std::int16_t>(PanelHeight), static_cast<std::int16_t>(PanelClutY + s)));
    return data;
}

// 3 x 5 glyphs of the digits, the slash (10) and the currency mark (11), a row of three bits each.
constexpr std::array<std::array<std::uint8_t, 5>, 12> Glyphs{{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 3, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 2, 2},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
    {1, 1, 2, 4, 4},
    {2, 7, 6, 3, 2},
}};

constexpr std::uint16_t Colour(std::uint16_t r, std::uint16_t g, std::uint16_t b)
{
    return static_cast<std::uint16_t>(r | g << 5 | b << 10);
}

// The texels and palettes of the panels' sheet, and the name strips in the text page (6) with the text
// planes' palettes in row 465: members 0 and 1 share strip row 0 (planes 0 and 1), member 2 has row 13.
void UploadPanelPictures(FMainMenu& menu)
{
    FMenuArtTexels page(PageX, PageY, 256, 68);
    for (std::size_t d = 0; d < 10; ++d)
        page.Glyph(Glyphs[d], 8 * static_cast<std::int32_t>(d) + 2, 1, 1, 1, true);
    page.Glyph(Glyphs[11], 82, 1, 1, 1, true);
    for (std::int32_t v = 2; v < 6; ++v)
        for (std::int32_t u = 90; u < 94; ++u)
            page.Add(u, v, 2); // a small gem
    page.Glyph(Glyphs[10], 98, 1, 1, 1, true);
    for (std::int32_t v = 0; v < 16; ++v)
        for (std::int32_t u = 0; u < 16 - v; ++u)
            page.Add(104 + u, v, 1); // the cursor: a triangle
    for (std::int32_t v = 0; v < PanelHeight; ++v)
        for (std::int32_t u = 0; u < PanelWidth; ++u)
        {
            const bool border = u < 2 || v < 2 || u >= PanelWidth - 2 || v >= PanelHeight - 2;
            page.Add(u, 16 + v, border ? 1 : 2);
        }
    menu.UploadImage(page.ToImage(), MenuImageTag::MenuImages);
    menu.UploadImage(
        MenuArtPalette(0, static_cast<std::uint16_t>(DigitClutY),
                       {0, Colour(31, 31, 8), Colour(8, 24, 31), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        MenuImageTag::MenuImages);
    const std::array<std::uint16_t, 3> fills{Colour(4, 6, 14), Colour(4, 12, 6), Colour(12, 4, 6)};
    for (std::uint16_t s = 0; s < 3; ++s)
        menu.UploadImage(
            MenuArtPalette(0, static_cast<std::uint16_t>(PanelClutY + s),
                           {0, Colour(28, 28, 28), fills[s], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
            MenuImageTag::MenuImages);

    // Name strips: the member's digit, large, over an orange line, in the member's plane.
    FMenuArtTexels names(384, 0, 72, 26);
    for (std::uint8_t member = 0; member < 3; ++member)
    {
        const std::int32_t v = member == 2 ? 13 : 0;
        const std::uint8_t shift = member == 1 ? 2 : 0;
        for (std::int32_t u = 2; u < 70; ++u)
            names.Add(u, v + 11, static_cast<std::uint8_t>(2 << shift));
        names.Glyph(Glyphs[member], 4, v + 1, 2, static_cast<std::uint8_t>(1 << shift), true);
    }
    menu.UploadImage(names.ToImage(), MenuImageTag::TextLines);
    std::array<std::uint16_t, 16> plane0{};
    std::array<std::uint16_t, 16> plane1{};
    const std::array<std::uint16_t, 4> shades{0, Colour(31, 31, 31), Colour(31, 16, 4), Colour(31, 31, 31)};
    for (std::size_t i = 0; i < 16; ++i)
    {
        plane0[i] = shades[i & 3];
        plane1[i] = shades[(i >> 2) & 3];
    }
    menu.UploadImage(MenuArtPalette(0, 465, plane0), MenuImageTag::TextLines);
    menu.UploadImage(MenuArtPalette(16, 465, plane1), MenuImageTag::TextLines);
}

// The panels' layout the tests use: the name strip at (8, 4), a gem at (180, 4) and a slash between the
// HP and EP pairs, the numbers where a status panel shows them.
void SetPanelLayout(FMainMenu& menu)
{
    FMainMenuLayout& layout = menu.Layout;
    layout.PanelFrames.fill(0xFFFF);
    layout.PanelFrames[0] = 20;
    layout.PanelFrameX[0] = 180;
    layout.PanelFrameY[0] = 4;
    layout.PanelFrames[1] = 22;
    layout.PanelFrameX[1] = 64;
    layout.PanelFrameY[1] = 22;
    layout.PanelFrames[2] = 0x1FFFF; // low half 0xFFFF: none
    layout.PanelFrames[3] = 22;
    layout.PanelFrameX[3] = 64;
    layout.PanelFrameY[3] = 34;
    layout.PanelNumbers = {{{40, 22}, {72, 22}, {48, 34}, {72, 34}, {120, 34}, {100, 6}}};
    layout.PanelNameOffset = {8, 4};
    layout.NameStripX = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    layout.NameStripY = {0, 0, 13, 0, 0, 0, 0, 0, 0};
}

void SetCharacterBytes(FGameState& state, std::uint32_t character, std::uint32_t field, std::uint32_t value,
                       std::uint32_t size)
{
    const std::uint32_t at =
        StateLayout::CharacterRecords + StateLayout::CharacterRecordBytes * character + field;
    for (std::uint32_t k = 0; k < size; ++k)
        state.Record()[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

struct FCharacterNumbers
{
    std::array<std::uint16_t, 4> Words{};
    std::uint32_t Value68 = 0;
    std::uint8_t Byte98 = 0;
};

void SetNumbers(FGameState& state, std::uint32_t character, const FCharacterNumbers& numbers)
{
    for (std::uint8_t w = 0; w < 4; ++w)
        SetCharacterWord(state, static_cast<std::int32_t>(character), w, numbers.Words[w]);
    SetCharacterBytes(state, character, 68, numbers.Value68, 4);
    SetCharacterBytes(state, character, 98, numbers.Byte98, 1);
}

// --- The slide flow ---------------------------------------------------------------------------------------

struct FSlideRun
{
    std::uint8_t In = 1;
    std::uint8_t Quiet = 0;
    bool Finished = false;
};

FMenuTask SlideAndWait(FTestMainMenu& menu, FSlideRun& run)
{
    menu.DrawingOn = true;
    menu.SoundOn = true;
    co_await menu.StartPanelsSlide(run.In, run.Quiet);
    run.Finished = true;
    for (;;)
        co_await AwaitMenuFrame(menu);
}

// The harness with the panels' own menu data.
struct FPanelBench
{
    std::unique_ptr<FMenuData> Data = MakePanelMenuData();
    FMenuHarness Harness;
    FSlideRun Run;

    FPanelBench() { Harness.Services.MenuData = Data.get(); }

    // Characters 0, 1 and 2 in slots 0, 1 and 2.
    static FTestMainMenu& Prepare(FTestMainMenu& menu)
    {
        SetPanelLayout(menu);
        for (std::uint8_t k = 0; k < 3; ++k)
            menu.SlotMember(k) = k;
        return menu;
    }
    FTestMainMenu& Open()
    {
        return Prepare(OpenTestMainMenu(Harness, [this](FTestMainMenu& m) { return SlideAndWait(m, Run); }));
    }
    FTestMainMenu& OpenIdle() { return Prepare(OpenTestMainMenu(Harness, WaitForEver)); }
    // Frames until the slide's flow has finished; the frame on which it did (nullopt past the cap).
    std::optional<std::uint32_t> StepUntilFinished(std::uint32_t cap,
                                                   std::vector<FMenuFrameRecord>* frames = nullptr)
    {
        for (std::uint32_t n = 0; n < cap; ++n)
        {
            FMenuFrameRecord frame = Harness.StepFrame();
            EXPECT_FALSE(frame.Error) << *frame.Error;
            if (frames != nullptr)
                frames->push_back(std::move(frame));
            if (Run.Finished)
                return n;
        }
        return std::nullopt;
    }
};

const FGpuPacket* FindById(const std::vector<FGpuPacket>& packets, std::uint32_t id)
{
    const auto found = std::find_if(packets.begin(), packets.end(),
                                    [id](const FGpuPacket& p) { return p.InterpolationId == id; });
    return found == packets.end() ? nullptr : &*found;
}

std::int32_t SoundCount(const FMenuFrameRecord& frame, std::uint32_t effect)
{
    return static_cast<std::int32_t>(std::count(frame.Sounds.begin(), frame.Sounds.end(),
                                                FMenuSoundCall{FMenuSoundCall::EKind::Effect, effect}));
}

// --- SetPanelSlide and StepPanelSlide ----------------------------------------------------------------------

struct FSlideCase
{
    std::array<std::int32_t, 4> Move; // start x, start y, target x, target y
    std::int32_t StepX;
    std::int32_t StepY;
    std::uint8_t DecreasingX;
    std::uint8_t DecreasingY;
};

TEST(MainMenuPanels, SetPanelSlideStepsTheMajorAxisAWholePixelAndTheOtherItsShare)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, WaitForEver);
    const FSlideCase cases[] = {
        {{256, 134, 96, 6}, 256, 204, 1, 1},    // slot 0 in: 128 / 160 of a pixel down the y axis
        {{264, 62, 104, 62}, 256, 0, 1, 0},     // slot 1 in: level
        {{272, -10, 112, 118}, 256, 204, 1, 0}, // slot 2 in: rising on screen
        {{96, 6, 256, 134}, 256, 204, 0, 0},    // slot 0 out
        {{10, 200, 40, 0}, 38, 256, 0, 1},      // y the major axis: 30 x 256 / 200
        {{0, 0, 7, 7}, 256, 256, 0, 0},         // equal: x is the major axis
    };
    for (const FSlideCase& c : cases)
    {
        menu.PanelSlides[1].AccumulatorX = 77;
        menu.PanelSlides[1].Done = 1;
        menu.SetPanelSlide(c.Move[0], c.Move[1], c.Move[2], c.Move[3], 8, 1);
        const FPanelSlide& slide = menu.PanelSlides[1];
        EXPECT_EQ(slide.StepX, c.StepX) << c.Move[0] << "," << c.Move[1];
        EXPECT_EQ(slide.StepY, c.StepY) << c.Move[0] << "," << c.Move[1];
        EXPECT_EQ(slide.DecreasingX, c.DecreasingX);
        EXPECT_EQ(slide.DecreasingY, c.DecreasingY);
        EXPECT_EQ(slide.StartX, c.Move[0]);
        EXPECT_EQ(slide.StartY, c.Move[1]);
        EXPECT_EQ(slide.TargetX, c.Move[2]);
        EXPECT_EQ(slide.TargetY, c.Move[3]);
        EXPECT_EQ(slide.AccumulatorX, 0);
        EXPECT_EQ(slide.AccumulatorY, 0);
        EXPECT_EQ(slide.StepsPerFrame, 8);
        EXPECT_EQ(slide.Done, 0);
    }
}

TEST(MainMenuPanels, ASlideThatGoesNowhereHasNoMinorShareAndEndsAfterOneStep)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, WaitForEver);
    menu.SetPanelSlide(50, 60, 50, 60, 8, 0);
    EXPECT_EQ(menu.PanelSlides[0].StepX, 256);
    EXPECT_EQ(menu.PanelSlides[0].StepY, 0);
    menu.StepPanelSlide(0);
    EXPECT_EQ(menu.PanelSlides[0].Done, 1);
    // Slots past the three change nothing.
    menu.SetPanelSlide(0, 0, 10, 10, 8, 3);
    menu.StepPanelSlide(3);
}

TEST(MainMenuPanels, EverySlideOfThePositionTableIsDoneOnItsTwentyFirstStepOnePastTheTarget)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, WaitForEver);
    for (std::size_t s = 0; s < 3; ++s)
        for (const bool in : {true, false})
        {
            const auto& on = PanelPositions[s];
            const auto& off = PanelPositions[3 + s];
            const auto& from = in ? off : on;
            const auto& to = in ? on : off;
            menu.SetPanelSlide(from[0], from[1], to[0], to[1], 8, s);
            const FPanelSlide& slide = menu.PanelSlides[s];
            for (int step = 1; step <= 20; ++step)
            {
                menu.StepPanelSlide(s);
                ASSERT_EQ(slide.Done, 0) << "slot " << s << " step " << step;
            }
            // Step 20 reaches the target exactly; step 21 goes 8 pixels past it and ends the slide.
            EXPECT_EQ(slide.StartX + slide.AccumulatorX / 256, to[0]) << s;
            menu.StepPanelSlide(s);
            EXPECT_EQ(slide.Done, 1) << s;
            EXPECT_EQ(slide.StartX + slide.AccumulatorX / 256, to[0] + (in ? -8 : 8)) << s;
        }
}

TEST(MainMenuPanels, StepPanelSlideAddsStepsPerFrameStepsAndTruncatesTowardsZero)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, WaitForEver);
    menu.SetPanelSlide(256, 134, 96, 6, 8, 0);
    const FPanelSlide& slide = menu.PanelSlides[0];
    menu.StepPanelSlide(0);
    EXPECT_EQ(slide.AccumulatorX, -2048);
    EXPECT_EQ(slide.AccumulatorY, -1632);
    // -1632 / 256 is -6.375: the panel's y is 134 - 6.
    EXPECT_EQ(slide.StartY + slide.AccumulatorY / 256, 128);
    for (int step = 2; step <= 20; ++step)
        menu.StepPanelSlide(0);
    EXPECT_EQ(slide.StartX + slide.AccumulatorX / 256, 96);
    EXPECT_EQ(slide.StartY + slide.AccumulatorY / 256, 134 - 127); // -32,640 / 256 = -127.5
    EXPECT_EQ(slide.Done, 0);

    // y the major axis: done once y passes its target, whatever x does.
    menu.SetPanelSlide(0, 100, 10, 20, 16, 2);
    const FPanelSlide& rising = menu.PanelSlides[2];
    for (int step = 1; step <= 5; ++step)
        menu.StepPanelSlide(2);
    EXPECT_EQ(rising.StartY + rising.AccumulatorY / 256, 20);
    EXPECT_EQ(rising.Done, 0);
    menu.StepPanelSlide(2);
    EXPECT_EQ(rising.Done, 1);
}

// --- The slide
// -----------------------------------------------------------------------------------------------

TEST(MainMenuPanels, SlideInMovesEightPixelsAFrameForTwentyOneFramesThenSitsOnThePlaces)
{
    FPanelBench bench;
    FTestMainMenu& menu = bench.Open();
    std::vector<FMenuFrameRecord> frames;
    const std::optional<std::uint32_t> finished = bench.StepUntilFinished(40, &frames);
    // 21 frames of the slide, the frame on the places, and the flow goes on at the next resumption.
    ASSERT_EQ(finished, 22u);

    for (std::uint32_t n = 0; n <= 21; ++n)
    {
        // Each slot's name strip (id 4112 + 256 x member) shows where the panel was drawn.
        for (std::uint32_t s = 0; s < 3; ++s)
        {
            const FGpuPacket* name = FindById(frames[n].Packets, 4112 + 256 * s);
            ASSERT_NE(name, nullptr) << "frame " << n << " slot " << s;
            const std::int32_t onX = PanelPositions[s][0];
            const std::int32_t expectedX =
                n == 21 ? onX : PanelPositions[3 + s][0] - 8 * static_cast<std::int32_t>(n);
            EXPECT_EQ(name->Vertices[0].X, expectedX + 8) << "frame " << n << " slot " << s;
        }
    }
    // The last frame: every panel on its place exactly, not one frame past it.
    for (std::uint32_t s = 0; s < 3; ++s)
    {
        const FGpuPacket* name = FindById(frames[21].Packets, 4112 + 256 * s);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->Vertices[0].Y, PanelPositions[s][1] + 4);
        const FPanelSlide& slide = menu.PanelSlides[s];
        EXPECT_EQ(slide.StartX, PanelPositions[s][0]);
        EXPECT_EQ(slide.StartY, PanelPositions[s][1]);
        EXPECT_EQ(slide.AccumulatorX, 0);
        EXPECT_EQ(slide.AccumulatorY, 0);
        EXPECT_TRUE(menu.IsLayerShown(s));
    }
    // Sound 93 once, on the frame the panels land; the money and the play time shown.
    std::int32_t sounds = 0;
    for (const FMenuFrameRecord& frame : frames)
        sounds += SoundCount(frame, 93);
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(SoundCount(frames[21], 93), 1);
    EXPECT_TRUE(menu.IsLayerShown(5));
    EXPECT_TRUE(menu.IsLayerShown(33));
    EXPECT_TRUE(menu.IsLayerShown(6));
    EXPECT_FALSE(menu.MoneySign.empty());
}

TEST(MainMenuPanels, QuietSlideInShowsThePlayTimeAndPlaysTheSoundButBringsNoMoneyWindow)
{
    FPanelBench bench;
    bench.Run.Quiet = 1;
    FTestMainMenu& menu = bench.Open();
    std::vector<FMenuFrameRecord> frames;
    ASSERT_EQ(bench.StepUntilFinished(40, &frames), 22u);
    EXPECT_TRUE(menu.IsLayerShown(33));
    EXPECT_TRUE(menu.IsLayerShown(6));
    EXPECT_EQ(SoundCount(frames[21], 93), 1);
    EXPECT_FALSE(menu.IsLayerShown(5));
    EXPECT_FALSE(menu.IsLayerShown(32));
    EXPECT_TRUE(menu.MoneyDigits.empty());
    EXPECT_TRUE(menu.MoneySign.empty());
}

TEST(MainMenuPanels, ASlideStepsOnlyTheOccupiedSlots)
{
    FPanelBench bench;
    bench.Run.In = 0;
    FTestMainMenu& menu = bench.Open();
    menu.SlotMember(1) = 255;
    for (std::size_t layer = 12; layer < 20; ++layer)
        menu.ShowLayer(layer);
    menu.ShowLayer(5);
    menu.ShowLayer(32);
    std::vector<FMenuFrameRecord> frames;
    ASSERT_EQ(bench.StepUntilFinished(40, &frames), 22u);

    // Slot 1 was set up but never stepped nor drawn.
    const FPanelSlide& empty = menu.PanelSlides[1];
    EXPECT_EQ(empty.StartX, 104);
    EXPECT_EQ(empty.AccumulatorX, 0);
    EXPECT_EQ(empty.AccumulatorY, 0);
    EXPECT_EQ(empty.Done, 0);
    for (const FMenuFrameRecord& frame : frames)
        EXPECT_EQ(FindById(frame.Packets, 4112 + 256 * 255), nullptr);
    EXPECT_EQ(menu.PartyPanels[1].NameQuad.Code, 0);
    // The others ended one frame past their off-screen places, where a slide-out leaves them.
    EXPECT_EQ(menu.PanelSlides[0].AccumulatorX, 21 * 2048);
    EXPECT_EQ(menu.PanelSlides[2].Done, 1);
    // A slide-out hides the panels, the command names and (not quiet) the money window.
    for (std::size_t layer : {0u, 1u, 2u, 5u, 32u, 12u, 15u, 19u})
        EXPECT_FALSE(menu.IsLayerShown(layer)) << layer;
    EXPECT_EQ(SoundCount(frames[21], 93), 0);
}

TEST(MainMenuPanels, QuietSlideOutLeavesTheMoneyWindowShown)
{
    FPanelBench bench;
    bench.Run.In = 0;
    bench.Run.Quiet = 1;
    FTestMainMenu& menu = bench.Open();
    menu.ShowLayer(5);
    menu.ShowLayer(32);
    ASSERT_EQ(bench.StepUntilFinished(40), 22u);
    EXPECT_TRUE(menu.IsLayerShown(5));
    EXPECT_TRUE(menu.IsLayerShown(32));
    EXPECT_FALSE(menu.IsLayerShown(0));
}

// A save whose member masks hide every member gives no occupied slot: only occupied slots step, so the
// slide must not wait for a done flag that never comes.
TEST(MainMenuPanels, ASlideWithNoOccupiedSlotEndsAtOnce)
{
    for (const std::uint8_t in : {std::uint8_t{1}, std::uint8_t{0}})
    {
        FPanelBench bench;
        bench.Run.In = in;
        FTestMainMenu& menu = bench.Open();
        for (std::size_t s = 0; s < 3; ++s)
            menu.SlotMember(s) = 255;
        std::vector<FMenuFrameRecord> frames;
        // One frame: step 5's; the flow goes on at the next resumption.
        ASSERT_EQ(bench.StepUntilFinished(40, &frames), 1u) << int{in};
        for (std::size_t s = 0; s < 3; ++s)
            EXPECT_FALSE(menu.IsLayerShown(s));
        if (in != 0)
        {
            EXPECT_EQ(SoundCount(frames[0], 93), 1);
            EXPECT_TRUE(menu.IsLayerShown(33));
            EXPECT_TRUE(menu.IsLayerShown(6));
            EXPECT_TRUE(menu.IsLayerShown(5));
            for (std::size_t s = 0; s < 3; ++s)
                EXPECT_EQ(menu.PanelSlides[s].StartX, PanelPositions[s][0]);
        }
    }
}

// --- Drawing and submitting ------------------------------------------------------------------------------

TEST(MainMenuPanels, DrawPartyPanelBuildsTheFrameNameDecorationsAndNumbersAtTheSlidePosition)
{
    FPanelBench bench;
    SetNumbers(bench.Harness.Record.State, 1, {{345, 400, 12, 20}, 1234567, 17});
    FTestMainMenu& menu = bench.OpenIdle();
    menu.Layout.NameStripX[2] = 5;
    menu.Layout.NameStripY[2] = 26;
    menu.SetPanelSlide(200, 100, 10, 10, 8, 2);
    menu.PanelSlides[2].AccumulatorX = -300; // -1.17 pixels: x 199
    menu.PanelSlides[2].AccumulatorY = 520;  // 2.03 pixels: y 102
    menu.PartyPanels[2].Frame.resize(4);
    menu.DrawPartyPanel(2, 1);
    const FPartyPanel& panel = menu.PartyPanels[2];

    ASSERT_EQ(panel.Frame.size(), 1u);
    EXPECT_EQ(panel.Frame[0].Vertices[0].X, 199);
    EXPECT_EQ(panel.Frame[0].Vertices[0].Y, 102);
    EXPECT_EQ(panel.Frame[0].Clut, menu.MenuData->Sheet.Frames[333][0].ClutY << 6);

    const FGpuPacket& name = panel.NameQuad;
    EXPECT_EQ(name.Code, 0x2C);
    EXPECT_EQ(name.Texpage, 6);
    EXPECT_EQ(name.Clut, 0x7441); // member 1: plane 1
    const std::array<std::array<std::int32_t, 4>, 4> corners{
        {{207, 106, 20, 26}, {279, 106, 92, 26}, {207, 119, 20, 39}, {279, 119, 92, 39}}};
    for (std::size_t k = 0; k < 4; ++k)
    {
        const FGpuVertex& v = name.Vertices[k];
        EXPECT_EQ(v.X, corners[k][0]) << k;
        EXPECT_EQ(v.Y, corners[k][1]) << k;
        EXPECT_EQ(v.U, corners[k][2]) << k;
        EXPECT_EQ(v.V, corners[k][3]) << k;
        EXPECT_EQ(v.Red, 128);
        EXPECT_EQ(v.Green, 128);
        EXPECT_EQ(v.Blue, 128);
    }

    // Decorations 0, 1 and 3 (2 is none by its low half).
    ASSERT_EQ(panel.Decorations.size(), 3u);
    EXPECT_EQ(panel.Decorations[0].Vertices[0].X, 199 + 180);
    EXPECT_EQ(panel.Decorations[0].Vertices[0].Y, 102 + 4);
    EXPECT_EQ(panel.Decorations[2].Vertices[0].Y, 102 + 34);

    // The numbers: x of each digit drawn (the digit frames lie at their origins), and their texels'
    // u (8 x the digit).
    struct FExpected
    {
        std::vector<std::int32_t> X;
        std::vector<std::int32_t> Digits;
    };
    const std::array<FExpected, 6> expected{{
        {{239, 247, 255}, {3, 4, 5}},                                 // word 0: 345 right-aligned at 40
        {{271, 279, 287}, {4, 0, 0}},                                 // word 1: 400 left-aligned at 72
        {{247, 255}, {1, 2}},                                         // word 2: 12 at 48
        {{271, 279}, {2, 0}},                                         // word 3: 20 at 72
        {{319, 327, 335, 343, 351, 359, 367}, {1, 2, 3, 4, 5, 6, 7}}, // +68: seven digits at 120
        {{307, 315}, {1, 7}},                                         // +98: 17 in three places at 100
    }};
    for (std::size_t k = 0; k < expected.size(); ++k)
    {
        const std::vector<FGpuPacket>& list = panel.Numbers[k];
        ASSERT_EQ(list.size(), expected[k].X.size()) << "number " << k;
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            EXPECT_EQ(list[i].Vertices[0].X, expected[k].X[i]) << "number " << k << " digit " << i;
            EXPECT_EQ(list[i].Vertices[0].U, 8 * expected[k].Digits[i]) << "number " << k << " digit " << i;
        }
    }
    EXPECT_EQ(panel.Numbers[0][0].Vertices[0].Y, 102 + 22);
    EXPECT_TRUE(menu.IsLayerShown(2));
}

TEST(MainMenuPanels, DrawPartyPanelOfAMemberPastTheRecordsDrawsZeros)
{
    FPanelBench bench;
    FTestMainMenu& menu = bench.OpenIdle();
    menu.SetPanelSlide(0, 0, 10, 0, 8, 0);
    menu.DrawPartyPanel(0, 254);
    const FPartyPanel& panel = menu.PartyPanels[0];
    for (const std::vector<FGpuPacket>& number : panel.Numbers)
    {
        ASSERT_EQ(number.size(), 1u);
        EXPECT_EQ(number[0].Vertices[0].U, 0);
    }
    EXPECT_EQ(panel.NameQuad.Clut, 0x7440);
    // Slots past the three draw nothing.
    menu.DrawPartyPanel(3, 0);
    EXPECT_FALSE(menu.IsLayerShown(3));
}

TEST(MainMenuPanels, SubmitPartyPanelsGivesInterpolationIdsAndQueuesTheShownPanelsInOrder)
{
    FPanelBench bench;
    FTestMainMenu& menu = bench.OpenIdle();
    menu.SlotMember(0) = 2;
    menu.SlotMember(1) = 0;
    menu.SlotMember(2) = 1;
    for (std::size_t s = 0; s < 3; ++s)
    {
        menu.SetPanelSlide(PanelPositions[s][0], PanelPositions[s][1], 0, 0, 8, s);
        menu.DrawPartyPanel(s, menu.SlotMember(s));
    }
    menu.HideLayer(1);
    menu.DrawSlots[4].clear();
    menu.SubmitPartyPanels();
    const std::vector<FGpuPacket>& queued = menu.DrawSlots[4];

    // Per shown slot: frame, name, 3 decorations, then the numbers' digits in list order.
    std::vector<std::uint32_t> expected;
    for (const std::uint32_t member : {2u, 1u})
    {
        const std::uint32_t m = 256 * member;
        expected.push_back(4096 + m);
        expected.push_back(4112 + m);
        for (std::uint32_t k = 0; k < 3; ++k)
            expected.push_back(4128 + m + k);
        const std::size_t slot = member == 2 ? 0 : 2;
        const std::array<std::uint32_t, 6> bases{4160, 4176, 4192, 4208, 4224, 4240};
        for (std::size_t n = 0; n < 6; ++n)
            for (std::uint32_t k = 0; k < menu.PartyPanels[slot].Numbers[n].size(); ++k)
                expected.push_back(bases[n] + m + k);
    }
    std::vector<std::uint32_t> ids;
    for (const FGpuPacket& packet : queued)
        ids.push_back(packet.InterpolationId);
    EXPECT_EQ(ids, expected);
    // The hidden slot's lists keep the ids they had.
    EXPECT_EQ(menu.PartyPanels[1].NameQuad.InterpolationId, 0u);

    // A panel frame of several parts queues its first one only; a name quad without a code none.
    menu.PartyPanels[0].Frame.push_back(menu.PartyPanels[0].Frame[0]);
    menu.PartyPanels[0].NameQuad.Code = 0;
    menu.HideLayer(2);
    menu.DrawSlots[4].clear();
    menu.SubmitPartyPanels();
    std::size_t digits = 0;
    for (const std::vector<FGpuPacket>& number : menu.PartyPanels[0].Numbers)
        digits += number.size();
    EXPECT_EQ(menu.DrawSlots[4].size(), 1 + 3 + digits);
    EXPECT_EQ(menu.PartyPanels[0].Frame[1].InterpolationId, 4096u + 512u + 1u);
    EXPECT_EQ(menu.DrawSlots[4][1].InterpolationId, 4128u + 512u);
}

// Layout words and slide positions come from the disc and the callers: sums wrap, frames out of the sheet
// draw nothing.
TEST(MainMenuPanels, ExtremeLayoutWordsAndPositionsWrapWithoutFaults)
{
    constexpr std::int32_t Low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t High = std::numeric_limits<std::int32_t>::max();
    FPanelBench bench;
    FTestMainMenu& menu = bench.OpenIdle();
    FMainMenuLayout& layout = menu.Layout;
    layout.PanelFrames.fill(Low);
    layout.PanelFrames[1] = 20;
    layout.PanelFrameX.fill(High);
    layout.PanelFrameY.fill(Low);
    for (auto& offset : layout.PanelNumbers)
        offset = {High, Low};
    layout.PanelNameOffset = {Low, High};
    layout.NameStripX.fill(High);
    layout.NameStripY.fill(Low);
    menu.SetPanelSlide(Low, High, High, Low, 8, 0);
    for (int step = 0; step < 3; ++step)
        menu.StepPanelSlide(0);
    menu.DrawPartyPanel(0, 0);
    EXPECT_EQ(menu.PartyPanels[0].Decorations.size(), 1u);
    menu.SubmitPartyPanels();
    EXPECT_FALSE(menu.DrawSlots[4].empty());
}

TEST(MainMenuPanels, WithoutMenuDataThePanelsAndTheMoneyHaveNoSheetPackets)
{
    FMenuHarness harness;
    harness.Services.MenuData = nullptr;
    FTestMainMenu& menu = OpenTestMainMenu(harness, WaitForEver);
    menu.SetPanelSlide(10, 10, 20, 10, 8, 1);
    menu.DrawPartyPanel(1, 0);
    EXPECT_TRUE(menu.PartyPanels[1].Frame.empty());
    EXPECT_TRUE(menu.PartyPanels[1].Decorations.empty());
    EXPECT_EQ(menu.PartyPanels[1].NameQuad.Code, 0x2C);
    EXPECT_TRUE(menu.IsLayerShown(1));
    menu.ShowMoneyWindow();
    EXPECT_TRUE(menu.MoneyDigits.empty());
    EXPECT_TRUE(menu.MoneySign.empty());
    EXPECT_TRUE(menu.IsLayerShown(5));
}

// --- The money window ---------------------------------------------------------------------------------

TEST(MainMenuPanels, TheMoneyWindowDrawsTheMoneyRightAlignedFromX216AndTheMarkAt296)
{
    struct FCase
    {
        std::uint32_t Money;
        std::vector<std::int32_t> Digits; // the digits drawn, left to right
    };
    const FCase cases[] = {
        {0, {0}},
        {4096, {4, 0, 9, 6}},
        {999999999, {9, 9, 9, 9, 9, 9, 9, 9, 9}},
    };
    for (const FCase& c : cases)
    {
        FPanelBench bench;
        SetGold(bench.Harness.Record.State, c.Money);
        FTestMainMenu& menu = bench.OpenIdle();
        menu.MoneyDigits.resize(12);
        menu.ShowMoneyWindow();
        ASSERT_EQ(menu.MoneyDigits.size(), c.Digits.size()) << c.Money;
        const auto first = static_cast<std::int32_t>(9 - c.Digits.size());
        for (std::size_t i = 0; i < c.Digits.size(); ++i)
        {
            const FGpuPacket& digit = menu.MoneyDigits[i];
            EXPECT_EQ(digit.Vertices[0].X, 216 + 8 * (first + static_cast<std::int32_t>(i))) << c.Money;
            EXPECT_EQ(digit.Vertices[0].Y, 182);
            EXPECT_EQ(digit.Vertices[0].U, 8 * c.Digits[i]) << c.Money;
        }
        ASSERT_EQ(menu.MoneySign.size(), 1u);
        EXPECT_EQ(menu.MoneySign[0].Vertices[0].X, 296);
        EXPECT_EQ(menu.MoneySign[0].Vertices[0].Y, 182);
        EXPECT_EQ(menu.MoneySign[0].Vertices[0].U, 80); // frame 16's texels
        EXPECT_TRUE(menu.IsLayerShown(5));
    }
}

TEST(MainMenuPanels, TheMoneyWindowWithoutAGameStateShowsZero)
{
    FPanelBench bench;
    bench.Harness.Services.GameState = nullptr;
    FTestMainMenu& menu = bench.OpenIdle();
    menu.ShowMoneyWindow();
    ASSERT_EQ(menu.MoneyDigits.size(), 1u);
    EXPECT_EQ(menu.MoneyDigits[0].Vertices[0].X, 280);
}

// --- The picture ------------------------------------------------------------------------------------------

TEST(MainMenuPanels, PictureOfThePartyPanels)
{
    FPanelBench bench;
    bench.Run.Quiet = 1;
    FGameState& state = bench.Harness.Record.State;
    SetNumbers(state, 0, {{345, 400, 12, 20}, 1234567, 17});
    SetNumbers(state, 1, {{99, 120, 5, 9}, 0, 3});
    SetNumbers(state, 2, {{1, 999, 99, 99}, 9999999, 99});
    FTestMainMenu& menu = bench.Open();
    UploadPanelPictures(menu);
    std::vector<FMenuFrameRecord> frames;
    ASSERT_EQ(bench.StepUntilFinished(40, &frames), 22u);

    FSoftwareRasteriser raster(320, 224);
    raster.Clear(Colour(2, 2, 5));
    PaintGpuPackets(raster, bench.Harness.Host().GetVram(), frames[21].Packets);
    const FOptionalError difference = CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "menu-party-panels.png",
        "menu-party-panels", testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
