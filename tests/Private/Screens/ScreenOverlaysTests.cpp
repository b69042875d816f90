/*
 * Tests the builders that lay the notice line, the place name and the caption over a picture, the
 * pool their pictures come from, and the builder that turns a notice into lists to draw. An
 * overlay builder takes the picture below and returns either a new picture whose Inner is that
 * one, or the very same pointer when it has nothing to show. Brightness is read from the red of
 * the last item's first vertex. The notice builder works in two steps instead: Update takes in the
 * notice's present state, and GetPicture wraps the latest two lists with a fraction.
 */
#include "Private/Screens/ScreenOverlays.h"

#include "Private/Screens/NoticePictureBuilder.h"
#include "Private/Screens/PicturePool.h"
#include "tests/support/Private/Screens/ScreenFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

class ScreenOverlaysTest : public testing::Test
{
  protected:
    FGameLoopScreen& Screen() { return *Rig.Screen; }

    Support::FScreenRig Rig;
    // The picture the overlays are laid on. It is compared by pointer, so a builder with nothing
    // to show has to return this object and not an equal one.
    std::shared_ptr<IScreenPicture> Below = std::make_shared<FFallbackPicture>();
};

TEST_F(ScreenOverlaysTest, TheNoticeLineShowsForTwoAndAHalfSecondsFadingOverTheLastHalf)
{
    const FMesFont font = Support::MakeOverlayFont();
    FNoticeLineBuilder& builder = Screen().NoticeLineBuilder;
    EXPECT_EQ(builder.GetPicture(font, Below), Below); // nothing shown at first

    struct FCase
    {
        double Seconds;
        bool Shown;
        int Brightness; // of the letters; -1: between 1 and 254
    };
    // The fade runs from 2.0 to 2.5 seconds. At 2.25 half of it is left, and the test only asks
    // for a value strictly between the ends. At 2.4999 about 255 * 0.0001 / 0.5 = 0.05 is left,
    // which becomes 0: the overlay is still returned, but with an empty list. From 2.5 on there is
    // no overlay at all. A NaN age fails every ordering comparison, so it must not slip through as
    // not yet expired.
    const FCase cases[] = {
        {0.0, true, 255},   {2.0, true, 255},    {2.25, true, -1},
        {2.4999, true, 0},  {2.5, false, 0},     {60.0, false, 0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
    };
    for (const FCase& c : cases)
    {
        builder.Notice = {"Loaded slot 3.", c.Seconds};
        const std::shared_ptr<IScreenPicture> picture = builder.GetPicture(font, Below);
        if (!c.Shown)
        {
            EXPECT_EQ(picture, Below) << c.Seconds;
            continue;
        }
        auto* line = dynamic_cast<FNoticeLinePicture*>(picture.get());
        ASSERT_NE(line, nullptr) << c.Seconds;
        EXPECT_EQ(line->Inner, Below);
        EXPECT_EQ(line->Vram, builder.Vram);
        if (c.Brightness == 0)
        {
            EXPECT_TRUE(line->List.empty()) << c.Seconds;
            continue;
        }
        ASSERT_FALSE(line->List.empty()) << c.Seconds;
        const int red = line->List.back().Vertices[0].Red;
        if (c.Brightness > 0)
            EXPECT_EQ(red, c.Brightness) << c.Seconds;
        else
        {
            EXPECT_GT(red, 0) << c.Seconds;
            EXPECT_LT(red, 255) << c.Seconds;
        }
    }

    builder.Notice = {"", 0.0};
    EXPECT_EQ(builder.GetPicture(font, Below), Below);
}

TEST_F(ScreenOverlaysTest, APooledPictureIsReusedOnceOnlyThePoolHoldsIt)
{
    Rig.GiveConsole();
    Screen().NoticeLineBuilder.Notice = {"Slot 2: empty", 0.0};
    std::shared_ptr<IScreenPicture> first = Screen().GetPicture();
    // Only the address is kept, because holding the picture itself would stop the pool from giving
    // it out again.
    const IScreenPicture* firstAddress = first.get();
    ASSERT_NE(first, Screen().FallbackPicture);

    // Held by the render side: the next moment gets a picture of its own.
    std::shared_ptr<IScreenPicture> second = Screen().GetPicture();
    EXPECT_NE(second.get(), firstAddress);
    // Let go: the first is taken again, with its contents rewritten.
    first.reset();
    // Text and age both differ from the first notice, so the reused picture has to be filled anew.
    Screen().NoticeLineBuilder.Notice = {"Slot 3: empty", 1.0};
    const std::shared_ptr<IScreenPicture> third = Screen().GetPicture();
    // The pool kept the first picture alive, so an equal address means the same object and not a
    // new one placed in freed memory. The second is still held and could not be taken.
    EXPECT_EQ(third.get(), firstAddress);
    EXPECT_EQ(static_cast<FOverlayPicture&>(*third).Inner, Screen().FallbackPicture);
}

TEST(PicturePoolTest, MakesAPictureOnlyWhenNoneIsFree)
{
    TPicturePool<int> pool;
    int made = 0;
    // Each made value carries its number, 1 for the first and 2 for the second, which shows later
    // which one the pool gave out.
    auto make = [&made] { return std::make_shared<int>(++made); };
    std::shared_ptr<int> a = pool.Take(make);
    std::shared_ptr<int> b = pool.Take(make);
    EXPECT_EQ(made, 2);
    // The second is freed before the first, so getting 1 below shows that the pool's order decides
    // and not the order of release.
    b.reset();
    a.reset();
    // The first free one in the pool's order.
    EXPECT_EQ(*pool.Take(make), 1);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(pool.Size(), 2u);
}

TEST_F(ScreenOverlaysTest, ThePlaceNameShowsWhileTheChapterCardIsBright)
{
    FConsoleContext& console = Rig.GiveConsole();
    FPlaceNameBuilder& builder = Screen().PlaceNameBuilder;
    console.ChapterCard.CardChapter = 1;
    console.ChapterCard.Timer = 100;
    // A card of a chapter the titles lack names nothing.
    EXPECT_EQ(builder.GetPicture(console, Below), Below);

    console.Chapters.Entries.push_back({1, 0, "Dawn"});
    EXPECT_EQ(GetPlaceName(console), "Chapter 1: Dawn");
    struct FCase
    {
        std::int32_t Timer;
        std::int32_t Brightness;
    };
    // Rising over 40 frames, falling over the last 60 of 300.
    const FCase cases[] = {{0, 0}, {10, 32}, {39, 124}, {40, 128}, {240, 128}, {270, 64}, {299, 2}, {300, 0}};
    for (const FCase& c : cases)
    {
        console.ChapterCard.Timer = c.Timer;
        EXPECT_EQ(PlaceNameBrightness(console.ChapterCard), c.Brightness) << c.Timer;
        const std::shared_ptr<IScreenPicture> picture = builder.GetPicture(console, Below);
        if (c.Brightness == 0)
        {
            EXPECT_EQ(picture, Below) << c.Timer;
            continue;
        }
        auto* banner = dynamic_cast<FPlaceNamePicture*>(picture.get());
        ASSERT_NE(banner, nullptr) << c.Timer;
        EXPECT_EQ(banner->Inner, Below);
        EXPECT_FALSE(banner->List.empty());
        EXPECT_EQ(banner->Vram, builder.Vram);
    }
}

TEST_F(ScreenOverlaysTest, TheCaptionShowsOnlyOnTheTitleMapOfARunningField)
{
    FFieldGameProgram& field = Rig.StartField();
    const FConsoleContext& console = *Screen().Console;
    FCaptionBuilder& builder = Screen().CaptionBuilder;
    FFieldSession& session = *field.Session;
    session.State.Screen = FFieldScreen{};
    session.State.Screen.MenuFadeOn = true;
    // Level 10 takes 40 off the full 255, and the caption's letters show half of what remains:
    // (255 - 40) / 2 = 107. Without the fade they show 255 / 2 = 127.
    session.State.Screen.MenuFadeLevel = 10;
    Support::FProgramLog log;

    struct FCase
    {
        std::string Name;
        std::int32_t Map;
        bool SubProgram;
        std::uint8_t DrawMode;
        std::uint8_t BehindMenu;
        int Brightness; // of the caption's letters; -1 no caption
    };
    // The caption needs the title map, no sub-program and a draw mode other than 5. Mode 2 is
    // there to show that a draw mode other than 0 does not hide it by itself.
    const FCase cases[] = {
        {"the title map", TitleScreenMap, false, 0, 0, (255 - 40) / 2},
        {"behind the menu the menu's fade is not the field's", TitleScreenMap, false, 0, 1, 255 / 2},
        {"another map", Support::SmallestMapNumber, false, 0, 0, -1},
        {"the Menu runs in the field", TitleScreenMap, true, 0, 0, -1},
        {"a movie holds the screen", TitleScreenMap, false, 5, 0, -1},
        {"another draw mode", TitleScreenMap, false, 2, 0, (255 - 40) / 2},
    };
    for (const FCase& c : cases)
    {
        session.State.MapNumber = c.Map;
        session.PhaseDrawMode = c.DrawMode;
        if (c.SubProgram)
            field.SubProgram = std::make_unique<Support::FFakeGameProgram>(
                5, Support::FFakeProgramScript{}, *Screen().Console, log);
        const std::shared_ptr<IScreenPicture> picture = builder.GetPicture(console, field, Below, c.BehindMenu);
        // Dropped as soon as the picture is made, so that the next case starts without a
        // sub-program.
        field.SubProgram.reset();
        if (c.Brightness < 0)
        {
            EXPECT_EQ(picture, Below) << c.Name;
            continue;
        }
        auto* caption = dynamic_cast<FCaptionPicture*>(picture.get());
        ASSERT_NE(caption, nullptr) << c.Name;
        EXPECT_EQ(caption->Inner, Below);
        ASSERT_FALSE(caption->List.empty()) << c.Name;
        EXPECT_EQ(caption->List.back().Vertices[0].Red, c.Brightness) << c.Name;
    }
}

TEST_F(ScreenOverlaysTest, TheNoticeBuilderMatchesEachListWithTheOneBefore)
{
    std::unique_ptr<FBootNotice> notice = Support::MakeScreenNotice(0);
    FNoticePictureBuilder builder(*Rig.Queue.Queue, *notice);
    // Until the first Update the builder has no list, so there is no picture.
    EXPECT_EQ(builder.GetPicture(0.5f), nullptr);

    // Before its first step the notice draws nothing: the first list is its own previous one.
    builder.Update(*notice);
    std::shared_ptr<FScreenListPicture> first = builder.GetPicture(0.5f);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->List->empty());
    EXPECT_EQ(first->PreviousList, first->List);
    // One texture for each block the quads use, whether the notice drew them yet or not.
    ASSERT_NE(first->Textures, nullptr);
    // Two textures serve the three quads seen further down, so the textures go by block and not by
    // quad.
    EXPECT_EQ(first->Textures->Descriptions.size(), 2u);

    // Two rounds of step and update are needed: after one, the previous list would still be the
    // empty one and there would be nothing to match.
    notice->Step(0);
    builder.Update(*notice);
    notice->Step(0);
    builder.Update(*notice);
    const std::shared_ptr<FScreenListPicture> third = builder.GetPicture(0.25f);
    // The first picture is still held here, so the pool must give another one.
    ASSERT_NE(third, first);
    EXPECT_EQ(third->Size, (Gpu::FIntPoint{320, 240}));
    EXPECT_FLOAT_EQ(third->Fraction, 0.25f);
    ASSERT_EQ(third->List->size(), 3u);
    ASSERT_EQ(third->PreviousList->size(), 3u);
    EXPECT_NE(third->PreviousList, third->List);
    EXPECT_EQ(*third->MatchMap, (std::vector<std::int32_t>{0, 1, 2}));
    // The textures are made once and shared by the builder's pictures; only the lists change from
    // update to update.
    EXPECT_EQ(third->Textures, first->Textures);
    // The first picture still holds what it was given.
    EXPECT_TRUE(first->List->empty());
}

} // namespace
} // namespace Varnoth
