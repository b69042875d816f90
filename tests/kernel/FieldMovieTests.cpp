/*
 * Takes field movies from creation through stepping to teardown, on a console built from a test
 * disc. A test fills the console's cue sets, creates the movie from a request and calls Step until
 * a frame, a cue or the end is reached. Step carries the movie on by the given number of updates,
 * returns the frame and plays the cues that have come due, which NextCue counts. Movie and test
 * share the console's sound driver, so the tests look at it through the host's lock. The cue sets
 * are filled before Create, because Create refuses a request whose set is empty.
 */
#include "core/kernel/FieldMovie.h"

#include "core/kernel/ConsoleContext.h"
#include "tests/support/kernel/MovieFixtures.h"
#include "tests/support/sound/RenderingAudioThread.h"
#include "tests/support/sound/SoundDriverFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::int16_t CueEffectSetId = 0x31;
constexpr std::int32_t CueSet = 2;

// A console with movie 0 of `frames` frames and the effect file of cue set 2 (six effects of set 0x31).
std::unique_ptr<Support::FMovieConsole> MakeConsole(std::uint32_t frames = 12,
                                                    std::int16_t effectSetId = CueEffectSetId)
{
    Support::FMovieConsoleSpec spec = Support::OneMovie(frames);
    // The effect file is put on the disc for cue set 2 only, so a request for another cue set
    // finds no file even when its cues exist.
    spec.CueEffects[CueSet] = Support::EffectSetWriter(effectSetId, 6);
    return Support::MakeMovieConsole(spec);
}

// A cue is due at the first sound frame plus the cue's own first number: with firstSoundFrame 2, a
// cue of 7 is due at frame 9.
FFieldMovieRequest Request(std::uint16_t endFrame, std::uint16_t cueSet = FieldMovieNoCueSet,
                           std::uint16_t firstSoundFrame = 1)
{
    FFieldMovieRequest request;
    request.FirstSoundFrame = firstSoundFrame;
    request.EndFrame = endFrame;
    request.CueSet = cueSet;
    return request;
}

std::int32_t EffectId(std::int16_t set, std::uint8_t index)
{
    // The set id fills the upper half and the index the lower: set 0x31 with index 2 gives
    // 0x00310002. The shift is done on an unsigned value, so a negative set id is not shifted as a
    // signed number.
    return static_cast<std::int32_t>((std::uint32_t{static_cast<std::uint16_t>(set)} << 16) | index);
}

TEST(FieldMovieTest, CreationFaults)
{
    struct FCase
    {
        const char* Name;
        FFieldMovieRequest Request;
        std::vector<FFieldMovieCue> Cues; // of cue set 2 and 5
        std::uint32_t DiscIndex;
        std::string Error;
    };
    const std::vector<FFieldMovieCue> oneCue = {{3, 0, 0, 4}};
    FFieldMovieRequest missing = Request(12);
    missing.Movie = 5;
    const FCase cases[] = {
        {"missing movie", missing, {}, 0, "the field's movie 5 is not among the disc's movies"},
        {"cue set the source lacks", Request(12, 7), oneCue, 0,
         "the field's movie asks for cue set 7, which the Field program does not have"},
        {"empty cue set",
         Request(12, CueSet),
         {},
         0,
         "the field's movie asks for cue set 2, which the Field program does not have"},
        {"missing effect file", Request(12, 5), oneCue, 0, "the disc lacks file 282 of directory 28"},
        {"disc 2 not given", Request(12), {}, 1, "the game is on disc 2, which was not given"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto console = MakeConsole();
        // Sets 2 and 5 get the same cues, so the case asking for set 5 passes the cue check and
        // fails at the effect file. A set with an empty list is refused with the same message as a
        // set the table lacks.
        if (!c.Cues.empty())
        {
            console->Cues->Sets[CueSet] = c.Cues;
            console->Cues->Sets[5] = c.Cues;
        }
        else
            console->Cues->Sets[CueSet] = {};
        console->Context->Request.DiscIndex = c.DiscIndex;
        auto movie = FFieldMovie::Create(*console->Context, c.Request);
        ASSERT_FALSE(movie);
        EXPECT_EQ(movie.ErrorText(), c.Error);
        // Nothing of a failed movie stays registered.
        EXPECT_EQ(console->Host().Lock().Driver().FindSequence(CueEffectSetId), nullptr);
    }
}

TEST(FieldMovieTest, TheMoviesOwnSoundFollowsTheFlagAndTheCueSet)
{
    struct FCase
    {
        std::uint8_t Flags;
        std::uint16_t CueSet;
        bool Sound;
    };
    // The third row sets every flag bit except the silent one, so the sound may depend on that bit
    // alone. In the last row the flag is clear and the cue set by itself silences the movie.
    const FCase cases[] = {
        {0, FieldMovieNoCueSet, true},
        {FieldMovieSilentFlag, FieldMovieNoCueSet, false},
        {static_cast<std::uint8_t>(~FieldMovieSilentFlag), FieldMovieNoCueSet, true},
        {0, CueSet, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << int{c.Flags} << " cue set " << c.CueSet);
        auto console = MakeConsole();
        console->Cues->Sets[CueSet] = {{100, 0, 0, 4}};
        FFieldMovieRequest request = Request(12, c.CueSet);
        request.Flags = c.Flags;
        auto movie = FFieldMovie::Create(*console->Context, request);
        ASSERT_TRUE(movie) << movie.ErrorText();
        const TResult<std::uint32_t> frame = (*movie)->Step(4);
        ASSERT_TRUE(frame) << frame.ErrorText();
        const std::uint32_t waiting = console->Host().Lock().Processor().CdInputCount();
        EXPECT_EQ(waiting > 0, c.Sound) << waiting;
        // A set is registered only for a cue set.
        EXPECT_EQ((*movie)->IsSetRegistered(), c.CueSet != FieldMovieNoCueSet);
    }
}

TEST(FieldMovieTest, CuesPlayInOrderOnceDue)
{
    auto console = MakeConsole(16);
    // Due at frames 5, 5 and 9 with the first frame of sound 2: the first two on one channel, so that the
    // channel ends with the second; the last on a channel of its own.
    console->Cues->Sets[CueSet] = {{3, 1, 0, 4}, {3, 2, 0, 4}, {7, 3, 0, 10}};
    auto created = FFieldMovie::Create(*console->Context, Request(16, CueSet, 2));
    ASSERT_TRUE(created) << created.ErrorText();
    FFieldMovie& movie = **created;
    ASSERT_NE(console->Host().Lock().Driver().FindSequence(CueEffectSetId), nullptr);

    bool sawFirstPair = false;
    for (int n = 0; n < 200 && !movie.Player().IsFinished(); ++n)
    {
        const TResult<std::uint32_t> frame = movie.Step(1);
        ASSERT_TRUE(frame) << frame.ErrorText();
        // NextCue counts the cues already played: 0 before frame 5, 2 from frame 5 and 3 from
        // frame 9. Comparing with the returned frame keeps the check independent of how many steps
        // a frame takes.
        const std::size_t expected = *frame >= 9 ? 3 : *frame >= 5 ? 2 : 0;
        ASSERT_EQ(movie.NextCue(), expected) << "frame " << *frame;
        // The voices are looked at once, in the step that starts the pair: effect 2 has taken the
        // shared channel and effect 1 has no voice left. The lock ends with this block, before the
        // next Step.
        if (expected == 2 && !sawFirstPair)
        {
            sawFirstPair = true;
            FSoundDriverLock lock = console->Host().Lock();
            EXPECT_EQ(lock.Driver().VoicesOfSequence(EffectId(CueEffectSetId, 1)), 0u);
            EXPECT_NE(lock.Driver().VoicesOfSequence(EffectId(CueEffectSetId, 2)), 0u);
        }
    }
    EXPECT_TRUE(sawFirstPair);
    EXPECT_EQ(movie.NextCue(), 3u);
}

TEST(FieldMovieTest, CuesOfTwoStepsDueInOneStepPlayTogether)
{
    auto console = MakeConsole(16);
    // With a first sound frame of 1 these fall due at frames 2, 3 and 201; the last is out of
    // reach, so the count must stop at 2.
    console->Cues->Sets[CueSet] = {{1, 0, 0, 4}, {2, 1, 0, 10}, {200, 2, 0, 12}};
    auto movie = FFieldMovie::Create(*console->Context, Request(16, CueSet, 1));
    ASSERT_TRUE(movie) << movie.ErrorText();
    // Eight updates in one field frame carry the movie past frames 2 and 3.
    const TResult<std::uint32_t> frame = (*movie)->Step(8);
    ASSERT_TRUE(frame) << frame.ErrorText();
    ASSERT_GE(*frame, 3u);
    EXPECT_EQ((*movie)->NextCue(), 2u);
}

TEST(FieldMovieTest, TheDueFrameIsSummedWithoutWrapping)
{
    auto console = MakeConsole(8);
    // 65,535 + 1 wraps to 0 in 16 bits, which would play the cue at once.
    console->Cues->Sets[CueSet] = {{1, 0, 0, 4}};
    auto movie = FFieldMovie::Create(*console->Context, Request(8, CueSet, 65535));
    ASSERT_TRUE(movie) << movie.ErrorText();
    for (int n = 0; n < 100 && !(*movie)->Player().IsFinished(); ++n)
        ASSERT_TRUE((*movie)->Step(1));
    EXPECT_EQ((*movie)->NextCue(), 0u);
}

TEST(FieldMovieTest, AStoppedMoviePlaysNoCueAndNeverEndsEarly)
{
    auto console = MakeConsole(30);
    // Due at frames 3 and 21, both inside the 30 frames, so it is the stop that keeps the second
    // cue from playing.
    console->Cues->Sets[CueSet] = {{2, 0, 0, 4}, {20, 1, 0, 4}};
    // The field waits for frame 200, far past the movie's end.
    auto movie = FFieldMovie::Create(*console->Context, Request(200, CueSet, 1));
    ASSERT_TRUE(movie) << movie.ErrorText();
    for (int n = 0; n < 200 && (*movie)->NextCue() == 0; ++n)
        ASSERT_TRUE((*movie)->Step(1));
    ASSERT_EQ((*movie)->NextCue(), 1u);
    (*movie)->Stop();
    EXPECT_TRUE((*movie)->IsStopAsked());
    for (int n = 0; n < 200 && !(*movie)->Player().IsFinished(); ++n)
    {
        const TResult<std::uint32_t> frame = (*movie)->Step(1);
        ASSERT_TRUE(frame) << frame.ErrorText();
    }
    EXPECT_TRUE((*movie)->Player().IsFinished());
    EXPECT_EQ((*movie)->NextCue(), 1u);
    // Stepping on after the end is still no error, although the end frame of 200 was not reached.
    EXPECT_TRUE((*movie)->Step(2));
}

TEST(FieldMovieTest, TheEarlyEndIsAnErrorOnlyForAFinishedOneShotMovie)
{
    struct FCase
    {
        std::uint8_t Loop;
        std::uint16_t EndFrame;
        std::string Error; // empty: the movie never fails
        bool StillPlays;   // after the steps
    };
    // The movie has 10 frames. An end frame of 100 cannot be reached, 10 is met exactly, and a
    // looping movie with an end frame of 8 starts over before its sectors run out, so it is still
    // playing after 120 steps.
    const FCase cases[] = {
        {0, 100, "the field's movie 0 ends at frame 10, before the frame 100 the field waits for", false},
        {0, 10, "", false},
        // A looping movie whose sectors run out before its end frame ends without the message.
        {1, 100, "", false},
        {1, 8, "", true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "loop " << int{c.Loop} << " end frame " << c.EndFrame);
        auto console = MakeConsole(10);
        FFieldMovieRequest request = Request(c.EndFrame);
        request.Loop = c.Loop;
        auto movie = FFieldMovie::Create(*console->Context, request);
        ASSERT_TRUE(movie) << movie.ErrorText();
        std::string error;
        for (int n = 0; n < 120 && error.empty(); ++n)
        {
            const TResult<std::uint32_t> frame = (*movie)->Step(1);
            if (!frame)
                error = frame.ErrorText();
        }
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(!(*movie)->Player().IsFinished(), c.StillPlays);
    }
}

TEST(FieldMovieTest, ADriverThatTakesNoMoreSetsRefusesTheCues)
{
    auto console = MakeConsole(8);
    console->Cues->Sets[CueSet] = {{1, 0, 0, 4}};
    // Sets of the test's own until the driver's list is full.
    std::vector<FSoundSequence> others;
    // Reserving for the 32 ids from 0x40 to 0x5F keeps push_back from moving the sets already
    // passed to the driver. None of these ids is the movie's own 0x31.
    others.reserve(32);
    for (std::int16_t id = 0x40; id < 0x60; ++id)
    {
        others.push_back(Support::MakeEffectSet(id, 1));
        if (!console->Host().Lock().Driver().AddSequence(others.back()))
        {
            others.pop_back();
            break;
        }
    }
    EXPECT_LT(others.size(), 32u);
    auto movie = FFieldMovie::Create(*console->Context, Request(8, CueSet));
    EXPECT_FALSE(movie);
    EXPECT_EQ(movie.ErrorText(), "the sound driver takes no more effect files for the movie's cues");
    FSoundDriverLock lock = console->Host().Lock();
    for (const FSoundSequence& set : others)
    {
        EXPECT_NE(lock.Driver().FindSequence(set.SetId), nullptr);
        // The sets are taken out of the driver before the vector that owns them is destroyed,
        // which happens ahead of the console.
        lock.Driver().RemoveSequence(set);
    }
}

TEST(FieldMovieTest, TeardownStopsTheEffectsAndRemovesTheSet)
{
    auto console = MakeConsole(30);
    console->Cues->Sets[CueSet] = {{1, 0, 0, 4}, {1, 1, 0, 10}};
    auto movie = FFieldMovie::Create(*console->Context, Request(30, CueSet, 1));
    ASSERT_TRUE(movie) << movie.ErrorText();
    ASSERT_TRUE((*movie)->Step(8));
    ASSERT_EQ((*movie)->NextCue(), 2u);
    ASSERT_NE(console->Host().Lock().Driver().VoicesOfSequence(-1), 0u);
    // Resetting the pointer inside the result destroys the movie here, while effects still have
    // voices. The lock is taken afterwards, because the movie makes its own driver calls under it.
    movie->reset();
    FSoundDriverLock lock = console->Host().Lock();
    EXPECT_EQ(lock.Driver().FindSequence(CueEffectSetId), nullptr);
    EXPECT_EQ(lock.Driver().VoicesOfSequence(-1), 0u);
}

// The audio thread renders throughout while the game thread plays cues and destroys the movie in the
// middle of its effects: every driver call of the movie is made under the host's lock.
TEST(FieldMovieThreads, DestroyedMidCueBesideTheAudioThread)
{
    auto console = MakeConsole(30);
    console->Cues->Sets[CueSet] = {{1, 0, 0, 4}, {2, 1, 0, 10}, {3, 2, 0, 12}, {4, 3, 0, 4}};
    Varnoth::Test::FRenderingAudioThread audio(console->Host());
    for (int round = 0; round < 3; ++round)
    {
        auto movie = FFieldMovie::Create(*console->Context, Request(30, CueSet, 1));
        ASSERT_TRUE(movie) << movie.ErrorText();
        // Stops once 2 cues have played in rounds 0 and 2 and once 3 have in round 1; the movie is
        // then destroyed at the end of the loop body while the audio thread still runs.
        for (int n = 0; n < 200 && (*movie)->NextCue() < 2 + static_cast<std::size_t>(round % 2); ++n)
            ASSERT_TRUE((*movie)->Step(1));
    }
    audio.Stop();
    EXPECT_EQ(console->Host().Lock().Driver().FindSequence(CueEffectSetId), nullptr);
}

} // namespace
} // namespace Varnoth
