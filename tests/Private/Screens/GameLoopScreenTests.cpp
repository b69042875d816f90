/*
 * Runs the game loop screen in a rig, with fake programs, a field or the boot notice behind it,
 * and checks which picture it gives for a moment. ChooseProgramPicture gives the picture that
 * stands for the running program, while the result of GetPicture can also carry the notice line
 * and the dialogue log on top. The tests set the screen's pad queue, clock and builders directly
 * instead of waiting for a moment to come. Pictures made from a notice need UpdatePictures first,
 * because that call creates and feeds their builders.
 */
#include "Private/Screens/GameLoopScreen.h"

#include "tests/support/Private/Screens/ScreenFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The picture's chain from the top down to the first picture that is no overlay.
std::vector<IScreenPicture*> Chain(const std::shared_ptr<IScreenPicture>& top)
{
    // The raw pointers keep no picture alive, so something else, the caller or a builder's pool,
    // has to hold the pictures while the chain is read.
    std::vector<IScreenPicture*> chain;
    IScreenPicture* picture = top.get();
    while (picture)
    {
        chain.push_back(picture);
        auto* overlay = dynamic_cast<FOverlayPicture*>(picture);
        picture = overlay ? overlay->Inner.get() : nullptr;
    }
    return chain;
}

// The log holds no messages, yet the picture drawn from it is still expected to have something in
// its list.
std::unique_ptr<FDialogueLog> OpenLog(const FMesFont& font)
{
    const std::array<std::uint8_t, DialoguePaletteBytes> palette{};
    return std::make_unique<FDialogueLog>(FMessageLog{}, font, palette, FRgb{10, 20, 90});
}

// The rig is a member and gtest makes a new fixture for each test, so no queue, clock or builder
// state carries over from one test to the next.
class GameLoopScreenTest : public testing::Test
{
  protected:
    FGameLoopScreen& Screen() { return *Rig.Screen; }

    Support::FScreenRig Rig;
};

TEST_F(GameLoopScreenTest, TheFractionIsTheMomentsPlaceBetweenTwoGameFrames)
{
    Rig.GiveConsole();
    Support::FFakeProgramScript script;
    script.FrameLengths = {2};
    Rig.StartFakeProgram(BattleProgramCode, script);

    struct FCase
    {
        std::size_t Records;
        double Blanks; // elapsed since the last record, in vertical blanks
        float Fraction;
    };
    // The fraction is the queued records plus the blanks since the last one, divided by the
    // frame's length, which the script sets to 2 blanks. The last case would give (3 + 0.25) / 2 =
    // 1.625 and is cut to 1.
    const FCase cases[] = {
        {1, 0.5, 0.75f}, // (1 + 0.5) / 2
        {0, 0.0, 0.0f},
        {2, 0.0, 1.0f},
        {3, 0.25, 1.0f}, // more than a frame: held at the next one
    };
    for (const FCase& c : cases)
    {
        Screen().FirstPortQueue.assign(c.Records, FPadSample{});
        // The remainder is written as a share of the period, so the cases hold whatever period the
        // clock has.
        Screen().Clock.Remainder = c.Blanks * Screen().Clock.Period;
        EXPECT_FLOAT_EQ(Screen().PictureFraction(), c.Fraction) << c.Records << " " << c.Blanks;
    }

    // A clock without a period does not make the fraction undefined.
    Screen().FirstPortQueue.assign(1, FPadSample{});
    // The remainder of the last case is still there, so dividing it by this period would give no
    // usable number. Only the queued record counts: 1 / 2 = 0.5.
    Screen().Clock.Period = 0.0;
    EXPECT_FLOAT_EQ(Screen().PictureFraction(), 0.5f);
}

TEST_F(GameLoopScreenTest, ARunnerStoppedOnAFaultIsAtTheNextFrame)
{
    Rig.GiveConsole();
    Support::FFakeProgramScript script;
    // The fault comes in the very first frame, and Frame answers true for it. The runner then
    // makes no further frame to move towards, so the picture is held at the end of the step.
    script.FaultAtFrame = 0;
    FGameRunner& runner = Rig.StartFakeProgram(BattleProgramCode, script);
    ASSERT_TRUE(runner.Frame(std::vector<FPadSample>(1)));
    ASSERT_EQ(runner.Mode(), RunnerFaulted);
    EXPECT_FLOAT_EQ(Screen().PictureFraction(), 1.0f);
}

TEST_F(GameLoopScreenTest, TheSecondPortInputTellsThePadQueueWhichPadsAreThere)
{
    FConsoleContext& console = Rig.GiveConsole();
    const auto input = [](std::uint8_t connected, std::uint8_t vibration, std::uint8_t assigned)
    {
        FSecondPortInput made;
        made.PortOneConnected = connected;
        made.PortOneVibration = vibration;
        made.PortTwoAssigned = assigned;
        return made;
    };
    const auto port = [](std::uint8_t connected, std::uint8_t vibration)
    {
        FPadPortState state;
        state.Connected = connected;
        state.VibrationPresent = vibration;
        return state;
    };
    struct FCase
    {
        FSecondPortInput Input;
        FPadPortState Port1;
        FPadPortState Port2;
    };
    // The cases run on one console, so each call must also overwrite what the one before set: the
    // second clears port one and fills port two, the third does the reverse. An assigned second
    // port counts as connected with vibration, and an input left at its defaults gives a first pad
    // without vibration.
    const FCase cases[] = {
        {input(1, 1, 0), port(1, 1), port(0, 0)},
        {input(0, 0, 1), port(0, 0), port(1, 1)},
        {FSecondPortInput{}, port(1, 0), port(0, 0)},
    };
    for (const FCase& c : cases)
    {
        Screen().SetSecondPortInput(c.Input);
        EXPECT_EQ(console.PortOnePresent, c.Input.PortOneConnected);
        EXPECT_EQ(console.PadQueue.Port1, c.Port1);
        EXPECT_EQ(console.PadQueue.Port2, c.Port2);
    }
}

TEST_F(GameLoopScreenTest, WithoutAConsoleNothingIsLaidOverTheFallback)
{
    // The notice is fresh and would be shown if there were a console, so the bare fallback below
    // is due to the missing console alone.
    Screen().NoticeLineBuilder.Notice = {"Saved to slot 1.", 0.0};
    EXPECT_EQ(Screen().GetPicture(), Screen().FallbackPicture);
    EXPECT_EQ(Screen().LastPicture, Screen().FallbackPicture);
    EXPECT_EQ(Screen().FallbackPicture->GetSize(), (Gpu::FIntPoint{320, 224}));
}

TEST_F(GameLoopScreenTest, WithAConsoleTheNoticeLineAndTheLogLieOverTheProgramsPicture)
{
    FConsoleContext& console = Rig.GiveConsole();
    // Nothing to show: the program's picture itself, with a runner (the speed badge) and without.
    EXPECT_EQ(Screen().GetPicture(), Screen().FallbackPicture);
    Rig.StartFakeProgram(BattleProgramCode);
    EXPECT_EQ(Screen().GetPicture(), Screen().FallbackPicture);
    Screen().Runner.reset();

    Screen().NoticeLineBuilder.Notice = {"Saved to slot 1.", 0.0};
    Screen().DialogueLog.Log = OpenLog(console.Font);
    // Held here for the rest of the test, because the chain and the log pointer below are raw
    // pointers into it.
    const std::shared_ptr<IScreenPicture> top = Screen().GetPicture();
    const std::vector<IScreenPicture*> chain = Chain(top);
    ASSERT_EQ(chain.size(), 3u);
    auto* log = dynamic_cast<FDialogueLogPicture*>(chain[0]);
    ASSERT_NE(log, nullptr);
    EXPECT_NE(dynamic_cast<FNoticeLinePicture*>(chain[1]), nullptr);
    EXPECT_EQ(chain[2], Screen().FallbackPicture.get());
    // LastPicture is the program's picture without the overlays, not the top of the chain.
    EXPECT_EQ(Screen().LastPicture, Screen().FallbackPicture);

    EXPECT_FALSE(log->List.empty());
    EXPECT_EQ(log->Vram, Screen().DialogueLog.LogVram);
    EXPECT_EQ(log->ButtonPictures, nullptr);
}

TEST_F(GameLoopScreenTest, TheBootNoticeShowsOnceItsBuilderFollowedIt)
{
    FGameRunner& runner = Rig.StartAtBoot();
    ASSERT_EQ(runner.Mode(), RunnerBootNotice);
    // The runner is already in the boot notice, but until UpdatePictures has made a builder there
    // is nothing to draw it from.
    EXPECT_EQ(Screen().ChooseProgramPicture(), Screen().FallbackPicture);

    Screen().UpdatePictures(true);
    ASSERT_NE(Screen().BootNoticeBuilder, nullptr);
    // Each frame is followed by an update, so that the builder sees the notice's lists one after
    // another and ends up with a current and a previous list that are different objects.
    for (int frame = 0; frame < 5; ++frame)
    {
        ASSERT_FALSE(runner.Frame(std::vector<FPadSample>(1)));
        Screen().UpdatePictures(false);
    }
    // A quarter of a period with no queued record comes out as 0.25 undivided, unlike the
    // two-blank frames of the battle script above.
    Screen().Clock.Remainder = Screen().Clock.Period / 4;
    const auto picture = std::dynamic_pointer_cast<FScreenListPicture>(Screen().ChooseProgramPicture());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetSize(), (Gpu::FIntPoint{320, 240}));
    EXPECT_FLOAT_EQ(picture->Fraction, 0.25f);
    ASSERT_NE(picture->List, nullptr);
    ASSERT_FALSE(picture->List->empty());
    ASSERT_NE(picture->PreviousList, nullptr);
    EXPECT_NE(picture->PreviousList, picture->List);
    ASSERT_NE(picture->MatchMap, nullptr);
    // The map has one entry for each item of the current list, naming its partner in the previous
    // list; here the first item is matched with the first.
    EXPECT_EQ(picture->MatchMap->size(), picture->List->size());
    EXPECT_EQ(picture->MatchMap->front(), 0);
    ASSERT_NE(picture->Textures, nullptr);
    EXPECT_FALSE(picture->Textures->Descriptions.empty());
}

TEST_F(GameLoopScreenTest, TheFieldsOwnNoticeShowsWhileItLasts)
{
    FFieldGameProgram& field = Rig.StartField();
    Screen().UpdatePictures(true);
    EXPECT_EQ(Screen().FieldNoticeBuilder, nullptr);
    // Off the title screen's map and without a chapter card nothing lies over the field's picture.
    EXPECT_EQ(Screen().ChooseProgramPicture(), Screen().FallbackPicture);

    field.Notice = Support::MakeScreenNotice();
    Screen().UpdatePictures(false);
    ASSERT_NE(Screen().FieldNoticeBuilder, nullptr);
    const auto picture = std::dynamic_pointer_cast<FScreenListPicture>(Screen().ChooseProgramPicture());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->List->size(), 3u);

    // Another notice is decoded afresh.
    FNoticePictureBuilder* first = Screen().FieldNoticeBuilder.get();
    EXPECT_TRUE(first->IsMadeFor(*field.Notice));
    // The new notice is made before the assignment destroys the old one, so the two cannot share
    // an address and be taken for the same notice.
    field.Notice = Support::MakeScreenNotice();
    EXPECT_FALSE(first->IsMadeFor(*field.Notice));
    Screen().UpdatePictures(false);
    ASSERT_NE(Screen().FieldNoticeBuilder, nullptr);
    // Fetched from the screen again, since the update may have replaced the builder that the
    // earlier raw pointer refers to.
    EXPECT_TRUE(Screen().FieldNoticeBuilder->IsMadeFor(*field.Notice));

    field.Notice.reset();
    Screen().UpdatePictures(false);
    EXPECT_EQ(Screen().FieldNoticeBuilder, nullptr);
    EXPECT_EQ(Screen().ChooseProgramPicture(), Screen().FallbackPicture);
}

TEST_F(GameLoopScreenTest, TheFieldOnTheTitleMapShowsTheCaptionOverThePlaceName)
{
    FFieldGameProgram& field = Rig.StartField();
    field.Session->State.MapNumber = TitleScreenMap;
    field.Session->State.Screen = FFieldScreen{};
    FConsoleContext& console = *Screen().Console;
    console.Chapters.Entries.push_back({1, 0, "Dawn"});
    console.ChapterCard.CardChapter = 1;
    // At 100 the chapter card is past its rise and before its fall, so the place name is at full
    // brightness.
    console.ChapterCard.Timer = 100;

    const std::vector<IScreenPicture*> chain = Chain(Screen().ChooseProgramPicture());
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_NE(dynamic_cast<FCaptionPicture*>(chain[0]), nullptr);
    EXPECT_NE(dynamic_cast<FPlaceNamePicture*>(chain[1]), nullptr);
    EXPECT_EQ(chain[2], Screen().FallbackPicture.get());
}

TEST_F(GameLoopScreenTest, TheWorldMapShowsThePlaceNameAndOtherProgramsTheFallback)
{
    FConsoleContext& console = Rig.GiveConsole();
    console.Chapters.Entries.push_back({1, 0, "Dawn"});
    console.ChapterCard.CardChapter = 1;
    console.ChapterCard.Timer = 100;
    Rig.StartFakeProgram(WorldMapProgramCode);
    const std::vector<IScreenPicture*> chain = Chain(Screen().ChooseProgramPicture());
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_NE(dynamic_cast<FPlaceNamePicture*>(chain[0]), nullptr);
    EXPECT_EQ(chain[1], Screen().FallbackPicture.get());

    // The chapter card is still set and bright, so these programs show the fallback because of
    // their code and not because there is no name to show.
    for (const std::int32_t code : {BattleProgramCode, ArenaProgramCode, MovieProgramCode})
    {
        Screen().Runner.reset();
        Rig.StartFakeProgram(code);
        EXPECT_EQ(Screen().ChooseProgramPicture(), Screen().FallbackPicture) << code;
    }
}

} // namespace
} // namespace Varnoth
