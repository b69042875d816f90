/*
 * Checks the chapter card, the notice line and the program caption through their state and the
 * primitives they leave in a list. The card is a small state machine: Update raises and ages it,
 * Brightness turns its timer into a level, and Draw turns such a level into bands and a title. The
 * notice works from elapsed seconds instead. Several lists are handed in with old entries, so a
 * draw that adds to a list without replacing it fails on the count.
 */
#include "core/kernel/NoticeLine.h"
#include "core/kernel/ScreenNotices.h"
#include "core/text/MesFont.h"
#include "tests/support/kernel/ConsoleFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

TEST(ChapterCardTest, CardsAreRaisedOneAtATime)
{
    struct FStep
    {
        std::int32_t Chapter;
        std::int32_t WayBack;
        bool Allowed;
        std::int32_t Frames;
        FChapterCard After; // shown, shown way back, reached, card, card way back, timer
    };
    FChapterCard card;
    card.ReachedChapter = 2;
    // The steps share one card, so each row starts from the row above. Raising a card sets the
    // timer to 0 without adding that step's frames. 150 + 149 + 1 reaches 300, which clears the
    // card, and chapter 3 has to wait for a later step. The 400 row shows that the timer is not
    // cut back to 300.
    const FStep steps[] = {
        // A reached chapter is shown even with cards off.
        {0, 0, false, 1, {2, 0, 2, 2, 0, 0}},
        // While it shows, a new chapter only ages it.
        {3, 0, true, 150, {2, 0, 2, 2, 0, 150}},
        {3, 0, true, 149, {2, 0, 2, 2, 0, 299}},
        {3, 0, true, 1, {2, 0, 2, 0, 0, 300}},
        // Then the current chapter's card, if the player wants cards.
        {3, 0, false, 1, {2, 0, 2, 0, 0, 300}},
        {3, 0, true, 1, {3, 0, 2, 3, 0, 0}},
        {3, 0, true, 300, {3, 0, 2, 0, 0, 300}},
        // A new way-back part of it.
        {3, 7, true, 1, {3, 7, 2, 3, 7, 0}},
        {3, 7, true, 400, {3, 7, 2, 0, 0, 400}},
        {3, 7, true, 1, {3, 7, 2, 0, 0, 400}},
        // No part card for chapter 0.
        {0, 9, true, 1, {3, 7, 2, 0, 0, 400}},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i)
    {
        card.Update(steps[i].Chapter, steps[i].WayBack, steps[i].Allowed, steps[i].Frames);
        EXPECT_EQ(card, steps[i].After) << "step " << i;
    }
}

TEST(ChapterCardTest, TheCardRisesHoldsAndFalls)
{
    struct FCase
    {
        std::int32_t Timer;
        std::int32_t Brightness;
    };
    FChapterCard card;
    // The level rises to 128 over 40 frames (39 x 128 / 40 = 124.8, so 124), holds to frame 240
    // and falls over the last 60 (at 299, 128 / 60 gives 2). The lowest timer value catches
    // arithmetic that overflows before the range is checked.
    card.CardChapter = 4;
    for (const FCase c :
         {FCase{0, 0}, FCase{20, 64}, FCase{39, 124}, FCase{40, 128}, FCase{240, 128}, FCase{270, 64},
          FCase{299, 2}, FCase{300, 0}, FCase{-50, 0}, FCase{std::numeric_limits<std::int32_t>::min(), 0}})
    {
        card.Timer = c.Timer;
        EXPECT_EQ(card.Brightness(), c.Brightness) << c.Timer;
    }
    // With no card the level is 0 whatever the timer says; 100 lies in the holding part and would
    // give 128.
    card.CardChapter = 0;
    card.Timer = 100;
    EXPECT_EQ(card.Brightness(), 0);
}

TEST(ChapterCardTest, ALoadedStateCountsAsSeen)
{
    // Six different values make a field that SetSeen leaves alone stand out; the reached chapter,
    // 3, has to be cleared too.
    FChapterCard card{1, 2, 3, 4, 5, 6};
    card.SetSeen(9, 12);
    EXPECT_EQ(card, (FChapterCard{9, 12, 0, 0, 0, 0}));
}

TEST(ChapterCardTest, TheCardIsThreeBandsAndTheTitle)
{
    const FMesFont font = Support::MakeOverlayFont();
    FNoticeLine line;
    std::vector<FScreenPrimitive> list(3);
    FChapterCard::Draw("Chapter 2: Ruins", 64, font, line, list);
    const std::int32_t width = line.Width;
    // The title is cut into strips of at most 256, two primitives each: a width of 256 takes one
    // strip, 257 takes two.
    ASSERT_EQ(list.size(), 3u + 2u * ((width + 255) / 256));
    const struct
    {
        float Top;
        float Bottom;
        std::uint8_t Upper;
        std::uint8_t Lower;
    } bands[] = {{92, 104, 0, 44}, {104, 120, 44, 44}, {120, 132, 44, 0}};
    for (std::size_t b = 0; b < 3; ++b)
    {
        // Vertices 0 and 1 are the top edge, 2 and 3 the bottom one. The outer bands fade from and
        // to 0 and meet the middle one at 44.
        const FScreenPrimitive& band = list[b];
        EXPECT_EQ(band.Shaded, 1);
        EXPECT_EQ(band.Vertices[0].X, -8192.0f);
        EXPECT_EQ(band.Vertices[1].X, 8512.0f);
        EXPECT_EQ(band.Vertices[0].Y, bands[b].Top);
        EXPECT_EQ(band.Vertices[2].Y, bands[b].Bottom);
        EXPECT_EQ(band.Vertices[1].Red, bands[b].Upper);
        EXPECT_EQ(band.Vertices[3].Red, bands[b].Lower);
        EXPECT_EQ(GetClipRect(band), ChapterCardClipRect);
    }
    const FScreenPrimitive& title = list[3];
    EXPECT_EQ(title.Vertices[0].X, static_cast<float>((332 - width) / 2));
    EXPECT_EQ(title.Vertices[0].Y, 105.0f);
    EXPECT_EQ(title.Vertices[0].Red, 127); // 64 x 255 / 128
    EXPECT_EQ(GetClipRect(title), ChapterCardClipRect);

    FChapterCard::Draw("Chapter 2: Ruins", 0, font, line, list);
    EXPECT_TRUE(list.empty());
}

TEST(NoticeTest, TheNoticeHoldsThenFadesOut)
{
    struct FCase
    {
        double Seconds;
        std::int32_t Opacity; // 0: nothing drawn
    };
    // The opacity is 255 up to 2 seconds, then falls to 0 over half a second: 2.25 is half way,
    // and 127.5 becomes 127. At 2.4999 it is already below 1. NaN compares false with every limit
    // and still has to draw nothing.
    const FCase cases[] = {{-1.0, 255}, {0.0, 255},       {2.0, 255},   {2.25, 127},
                           {2.4999, 0}, {2.5, 0},         {100.0, 0},   {std::nan(""), 0},
                           {2.1, 204},  {-INFINITY, 255}, {INFINITY, 0}};
    const FMesFont font = Support::MakeOverlayFont();
    for (const FCase& c : cases)
    {
        FNoticeLine line;
        std::vector<FScreenPrimitive> list(2);
        DrawNoticeLine({"Saved to slot 3.", c.Seconds}, font, line, list);
        if (c.Opacity == 0)
        {
            EXPECT_TRUE(list.empty()) << c.Seconds;
            continue;
        }
        ASSERT_EQ(list.size(), 2u * ((line.Width + 255) / 256)) << c.Seconds;
        EXPECT_EQ(list[0].Vertices[0].Red, c.Opacity) << c.Seconds;
        EXPECT_EQ(list[0].Vertices[0].X, 12.0f);
        EXPECT_EQ(list[0].Vertices[0].Y, 10.0f);
        EXPECT_EQ(GetClipRect(list[0]), ScreenClipRect);
    }
    // Empty text draws nothing even at full opacity, and the two old entries still have to go.
    FNoticeLine line;
    std::vector<FScreenPrimitive> list(2);
    DrawNoticeLine({"", 0.0}, font, line, list);
    EXPECT_TRUE(list.empty());
}

TEST(NoticeTest, TheCaptionIsRightAlignedInHalfItsOpacity)
{
    const FMesFont font = Support::MakeOverlayFont();
    FNoticeLine reference;
    // Rendered apart only to learn the width: the caption's right edge is at 326, and half of 201
    // gives 100.
    const std::int32_t width = reference.Render("Varnoth 1.0", font);
    FNoticeLine line;
    std::vector<FScreenPrimitive> list;
    DrawProgramCaption("1.0", 201, font, line, list);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(line.Text, "Varnoth 1.0");
    EXPECT_EQ(list[0].Vertices[0].X, static_cast<float>(326 - width));
    EXPECT_EQ(list[0].Vertices[0].Y, 134.0f);
    EXPECT_EQ(list[0].Vertices[0].Red, 100);
    DrawProgramCaption("1.0", 0, font, line, list);
    EXPECT_TRUE(list.empty());

    // The longest caption the line holds is 320 wide and starts at x 6.
    DrawProgramCaption(std::string(80, 'W'), 255, font, line, list);
    EXPECT_EQ(line.Width, 320);
    EXPECT_EQ(list[0].Vertices[0].X, 6.0f);
}

} // namespace
} // namespace Varnoth
