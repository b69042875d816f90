// The driver's clock: the tempo accumulator and its cap, the track timers, the command run and its
// cut-off, the step end with its gate and look-ahead, and the tick's order of register traffic.

#include "core/sound/SoundDriver.h"
#include "tests/support/sound/SequencerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Asm = Support::FCommandStreamAssembler;

// A track that rests for 200 sequencer ticks, again and again: after the first sequencer tick its
// remaining ticks count the sequencer ticks that have run.
FBytes LongRests()
{
    return Asm().LoopPoint().Rest(200).End();
}

std::uint32_t SequencerTicksRun(const FSoundTrack& track)
{
    return track.Flags == 0 ? 0 : 1u + 200u - track.RemainingTicks;
}

TEST(SoundSequencer, SequencerTicksFollowTempoAndRate)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t DriverTicks;
        std::uint32_t Expected; // sequencer ticks, the first included
    };
    // Tempo 102 at rate 256 steps 26,112 / 65,536 sequencer ticks a driver tick; the first falls when the
    // accumulator, which starts at 0x10000, goes below 0.
    const auto ticksAt = [](std::int64_t step, std::uint32_t driverTicks)
    {
        const std::int64_t owed = step * driverTicks - 0x10000;
        return owed <= 0 ? 0u : static_cast<std::uint32_t>((owed + 0xFFFF) / 0x10000);
    };
    const FCase cases[] = {
        {"a hundred driver ticks", 100, ticksAt(26112, 100)},
        {"five hundred", 500, ticksAt(26112, 500)},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FSequencerFixture f;
        FSoundPlayer& player = f.Play({LongRests(), LongRests()});
        EXPECT_EQ(player.TickStep, 26112);
        for (std::uint32_t i = 0; i < c.DriverTicks; ++i)
            f.Driver->Tick();
        EXPECT_EQ(SequencerTicksRun(player.Tracks[1]), c.Expected);
    }
}

TEST(SoundSequencer, TempoAndRateCommandsAndTheCap)
{
    struct FCase
    {
        const char* Name;
        FBytes Prelude;
        std::int32_t Step;
        std::uint32_t PerDriverTick; // sequencer ticks of each later driver tick, at most
    };
    const FCase cases[] = {
        // 255 × 256: never more than one a driver tick.
        {"tempo 255", Asm().Command(0xA0, {255}), 255 * 256, 1},
        // Rate 255 × 256 at tempo 255: 254 would be due each driver tick; the cap runs 32.
        {"tempo and rate 255", Asm().Command(0xA0, {255}).Command(0xFD, {255}), 255 * 65280,
         SoundSequencerTicksPerDriverTick},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FSequencerFixture f;
        FBytes stream = c.Prelude;
        const FBytes rests = LongRests();
        stream.insert(stream.end(), rests.begin(), rests.end());
        FSoundPlayer& player = f.Play({stream, stream});
        f.DueNow(player);
        f.Driver->Tick();
        ASSERT_EQ(player.TickStep, c.Step);
        std::uint32_t before = SequencerTicksRun(player.Tracks[1]);
        for (int i = 0; i < 3; ++i)
        {
            f.Driver->Tick();
            const std::uint32_t now = SequencerTicksRun(player.Tracks[1]);
            EXPECT_LE(now - before, c.PerDriverTick);
            EXPECT_GE(now - before, c.PerDriverTick == 1 ? 0u : c.PerDriverTick);
            // The excess is dropped: what is left is less than one sequencer tick.
            EXPECT_GE(player.TempoAccumulator, 0);
            EXPECT_LT(player.TempoAccumulator, 0x10000);
            before = now;
        }
    }
}

TEST(SoundSequencer, TempoChangeLeavesThePlayerStandingUntilTheRateChanges)
{
    Support::FSequencerFixture f;
    FBytes stream = Asm().Command(0xA1, {10});
    const FBytes rests = LongRests();
    stream.insert(stream.end(), rests.begin(), rests.end());
    FSoundPlayer& player = f.Play({stream, LongRests()});
    f.DueNow(player);
    f.Driver->Tick();
    EXPECT_EQ(player.Tempo.Value, 112 << 16);
    EXPECT_EQ(player.TickStep, 0);
    const std::uint32_t ran = SequencerTicksRun(player.Tracks[1]);
    for (int i = 0; i < 1000; ++i)
        f.Driver->Tick();
    EXPECT_EQ(SequencerTicksRun(player.Tracks[1]), ran) << "standing";

    f.Driver->SetSequenceRate(player, 256, 0);
    EXPECT_EQ(player.TickStep, 112 * 256);
    for (int i = 0; i < 100; ++i)
        f.Driver->Tick();
    EXPECT_GT(SequencerTicksRun(player.Tracks[1]), ran);
}

TEST(SoundSequencer, ANegativeStepStopsTheAccumulatorAtTheTop)
{
    Support::FSequencerFixture f;
    // Tempo 102 - 128 = -26: once the rate is set again the step is negative.
    FBytes stream = Asm().Command(0xA1, {0x80});
    const FBytes rests = LongRests();
    stream.insert(stream.end(), rests.begin(), rests.end());
    FSoundPlayer& player = f.Play({stream, LongRests()});
    f.DueNow(player);
    f.Driver->Tick();
    f.Driver->SetSequenceRate(player, 256, 0);
    ASSERT_EQ(player.TickStep, -26 * 256);
    const std::uint32_t ran = SequencerTicksRun(player.Tracks[1]);
    // 2^31 / 6,656 ≈ 322,639 driver ticks would overflow a plain accumulator.
    player.TempoAccumulator = std::numeric_limits<std::int32_t>::max() - 10000;
    for (int i = 0; i < 10; ++i)
        f.Driver->Tick();
    EXPECT_EQ(player.TempoAccumulator, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(SequencerTicksRun(player.Tracks[1]), ran);
}

TEST(SoundSequencer, RateFadeStepsOncePerDriverTickAndLandsOnTarget)
{
    Support::FSequencerFixture f;
    FSoundPlayer& player = f.Play({LongRests(), LongRests()});
    f.Driver->SetSequenceRate(player, 512, 4);
    for (int i = 0; i < 3; ++i)
        f.Driver->Tick();
    EXPECT_EQ(player.Rate.Count, 1);
    EXPECT_EQ(player.Rate.Value, (256 << 16) + 3 * ((256 << 16) / 4));
    f.Driver->Tick();
    EXPECT_EQ(player.Rate.Count, 0);
    EXPECT_EQ(player.Rate.Value, 512 << 16);
    EXPECT_EQ(player.TickStep, 102 * 512);
}

TEST(SoundSequencer, BeatsAndMeasuresCount)
{
    Support::FSequencerFixture f;
    // Three beats a measure of 192 / 96 = 2 sequencer ticks each.
    FBytes stream = Asm().Command(0x97, {3, 96});
    const FBytes rests = LongRests();
    stream.insert(stream.end(), rests.begin(), rests.end());
    FSoundPlayer& player = f.Play({stream, LongRests()});
    EXPECT_EQ(player.Measure, 1);
    f.Driver->RunTracks(player); // the time signature, without the tick's count
    EXPECT_EQ(player.TicksPerBeat, 2);
    EXPECT_EQ(player.TickCountdown, 2);
    EXPECT_EQ(player.BeatsPerMeasure, 3);
    struct FAfter
    {
        std::uint16_t Measure, Beat;
    };
    // Countdown 2: every second sequencer tick is a beat; beat 4 is beat 1 of the next measure.
    const FAfter expected[] = {{1, 0}, {1, 1}, {1, 1}, {1, 2}, {1, 2}, {1, 3}, {1, 3}, {2, 1}};
    for (const FAfter& e : expected)
    {
        f.DueNow(player);
        f.Driver->Tick();
        EXPECT_EQ(player.Measure, e.Measure);
        EXPECT_EQ(player.Beat, e.Beat);
    }
}

TEST(SoundSequencer, MeasureZeroResetsTheRate)
{
    Support::FSequencerFixture f;
    FBytes stream = Asm().Command(0xFD, {2}).Command(0xF9, {0, 1});
    const FBytes rests = LongRests();
    stream.insert(stream.end(), rests.begin(), rests.end());
    FSoundPlayer& player = f.Play({stream, LongRests()});
    f.DueNow(player);
    f.Driver->Tick();
    EXPECT_EQ(player.Measure, 0);
    EXPECT_EQ(player.Rate.Value, 256 << 16) << "back to the normal rate in the same sequencer tick";
}

TEST(SoundSequencer, ATrackWithoutADurationEndsAfter65536Commands)
{
    struct FCase
    {
        std::uint32_t Nothings;
        bool Ends;
    };
    for (const FCase c : {FCase{65535, false}, FCase{65536, true}})
    {
        SCOPED_TRACE(c.Nothings);
        Support::FSequencerFixture f;
        FBytes stream(c.Nothings, 0x8A);
        const FBytes tail = Asm().Rest(10).End();
        stream.insert(stream.end(), tail.begin(), tail.end());
        FSoundPlayer& player = f.Play({stream});
        // The step alone: a driver tick's share of commands is far below the cut-off.
        f.Driver->TickCommandsLeft = 2 * SoundCommandsPerStep + 1;
        f.Driver->RunTracks(player);
        EXPECT_EQ(player.Tracks[0].Flags == 0, c.Ends);
        EXPECT_EQ((player.ActiveMask & 1) == 0, c.Ends);
        if (!c.Ends)
        {
            EXPECT_EQ(player.Tracks[0].RemainingTicks, 10);
        }
    }
}

// The tick's share of commands, spent in order: 32 tracks whose steps each cost a 32nd of it (commands
// that do nothing, a rest, and the look-ahead's read of the note after it) use a driver tick's share
// exactly; commands added anywhere end the track in whose step the share runs out and every later one.
TEST(SoundSequencer, ADriverTicksShareOfCommandsEndsTheTrackThatPassesItAndTheTracksAfterIt)
{
    constexpr std::uint32_t Step = SoundCommandsPerDriverTick / 32;
    static_assert(Step * 32 == SoundCommandsPerDriverTick);
    struct FCase
    {
        const char* Name;
        std::size_t Track;   // the track that gets more commands
        std::uint32_t Extra; // how many
        std::uint32_t Ended; // the tracks ended after the tick
    };
    const FCase cases[] = {
        {"every step fits", 0, 0, 0},
        {"one more on the last track: its look-ahead finds none left", 31, 1, 0x80000000},
        {"one more on the first track: the last track's look-ahead finds none left", 0, 1, 0x80000000},
        {"a step and one more on track 5: the last two tracks end", 5, Step + 1, 0xC0000000},
        {"the whole share more on the first track: it and every later track end", 0,
         SoundCommandsPerDriverTick, 0xFFFFFFFF},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FSequencerFixture f;
        std::vector<FBytes> tracks;
        for (std::size_t i = 0; i < 32; ++i)
        {
            FBytes stream(Step - 2 + (i == c.Track ? c.Extra : 0), 0x8A);
            const FBytes tail = Asm().Rest(5).Note(0x40, 0, 6).End();
            stream.insert(stream.end(), tail.begin(), tail.end());
            tracks.push_back(std::move(stream));
        }
        FSoundPlayer& player = f.Play(tracks);
        f.DueNow(player);
        f.Driver->Tick();
        EXPECT_EQ(player.ActiveMask, ~c.Ended);
        for (std::uint32_t i = 0; i < 32; ++i)
        {
            SCOPED_TRACE(i);
            const bool ended = (c.Ended >> i) & 1;
            EXPECT_EQ(player.Tracks[i].Flags == 0, ended);
            if (!ended)
            {
                EXPECT_EQ(player.Tracks[i].RemainingTicks, 5);
                EXPECT_TRUE(player.Tracks[i].Flags & SoundTrackNextIsNote);
            }
        }
        EXPECT_EQ(player.IsPlaying(), c.Ended != 0xFFFFFFFF);
    }
}

// A song whose 32 tracks loop without waiting, on two players at once: one driver tick interprets the
// tick's share of commands and no more, over both songs and an effect that starts beside them, and every
// track that asks for more ends. The tracks' own state counts the commands: the loop point that opens
// the stream sets the track's, each 0xD3 0 1 adds one to its detune and each loop-back one to its loop
// count. Tracks that rest a tick at 32 sequencer ticks a driver tick fare the same: the share is the
// driver tick's, not the sequencer tick's.
TEST(SoundSequencer, ARunawaySongEndsWithinOneDriverTicksShareOfCommands)
{
    const auto runaway = [](std::size_t steps, bool rests)
    {
        Asm a;
        a.LoopPoint();
        for (std::size_t i = 0; i < steps; ++i)
            a.Command(0xD3, {0, 1});
        if (rests)
            a.Rest(1);
        return a.End().Take();
    };
    struct FCase
    {
        const char* Name;
        FBytes Stream;
        std::int32_t Rate; // 256 the normal rate
        bool Exact;        // no rests and no look-ahead: every command counted
    };
    const FCase cases[] = {
        {"tracks that never wait", runaway(3000, false), 256, true},
        {"tracks that rest one tick, at 32 sequencer ticks a driver tick", runaway(200, true), 0x7FFF, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FSequencerFixture f;
        f.AddEffects(1, {{Asm().Note(0x40, 0, 6).End(), {}}});
        std::array<FSoundPlayer*, 2> players{};
        for (FSoundPlayer*& player : players)
        {
            player = f.Driver->AddSong(Support::SongOfOneStream(c.Stream, 32, 5));
            ASSERT_NE(player, nullptr);
            f.Driver->PlaySequence(*player, 127, 0);
            f.Driver->SetSequenceRate(*player, c.Rate, 0);
            if (c.Rate == 256)
                f.DueNow(*player); // else the accumulator owes far more than the cap of 32
        }
        f.Driver->PlayEffectAuto(1 << 16);
        f.DueNow(f.Driver->EffectsPlayer());
        FSoundTrack& effect = f.Driver->EffectsPlayer().Tracks[12];
        ASSERT_TRUE(effect.IsActive());

        const auto commandsOf = [](const FSoundTrack& track) {
            return (track.LoopPoint.IsSet() ? 1u : 0u) + static_cast<std::uint16_t>(track.Detune) +
                   track.LoopCount;
        };
        const auto commandsRun = [&players, &commandsOf]
        {
            std::uint32_t n = 0;
            for (const FSoundPlayer* player : players)
                for (const FSoundTrack& track : player->Tracks)
                    n += commandsOf(track);
            return n;
        };
        f.Driver->Tick();
        const std::uint32_t ran = commandsRun();
        if (c.Exact)
        {
            EXPECT_EQ(ran, SoundCommandsPerDriverTick);
            // The newest song runs first, its track 0 first of all: the whole share is its.
            EXPECT_EQ(commandsOf(players[1]->Tracks[0]), SoundCommandsPerDriverTick);
        }
        else
        {
            EXPECT_LE(ran, SoundCommandsPerDriverTick);
            EXPECT_GT(ran, SoundCommandsPerDriverTick / 4) << "rests and look-aheads take the rest";
        }
        for (const FSoundPlayer* player : players)
        {
            EXPECT_EQ(player->ActiveMask, 0u);
            EXPECT_FALSE(player->IsPlaying());
            for (const FSoundTrack& track : player->Tracks)
                EXPECT_EQ(track.Flags, 0);
        }
        EXPECT_FALSE(effect.IsActive()) << "the effect asked for a command after the share was spent";

        f.Driver->Tick();
        EXPECT_EQ(commandsRun(), ran) << "the ended songs run nothing";
        // The next driver tick has its own share: a song and an effect started now play.
        FSoundPlayer& next = f.Play({{}, Asm().Note(0x40, 0, 6).Rest(10).End()});
        f.Driver->PlayEffectAuto(1 << 16);
        f.DueNow(next);
        f.DueNow(f.Driver->EffectsPlayer());
        f.Driver->Tick();
        EXPECT_TRUE(next.Tracks[1].Flags & SoundTrackSounding);
        EXPECT_TRUE(effect.Flags & SoundTrackSounding);
    }
}

TEST(SoundSequencer, APlayerWhoseTracksAllEndStops)
{
    Support::FSequencerFixture f;
    FSoundPlayer& player = f.Play({Asm().Rest(1).End(), {}, Asm().Rest(2).End()});
    EXPECT_EQ(player.ActiveMask, 0b101u);
    for (int i = 0; i < 40 && player.IsPlaying(); ++i)
    {
        f.DueNow(player);
        f.Driver->Tick();
    }
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.ActiveMask, 0u);
    EXPECT_EQ(player.Tracks[0].Flags, 0);
    EXPECT_EQ(f.Driver->VoiceOwners[1], nullptr) << "track 2 gave its voice up";
}

TEST(SoundSequencer, ASongAtVolumeZeroIsSilencedAtItsNextSequencerTick)
{
    Support::FSequencerFixture f;
    FSoundPlayer& player = f.Play({LongRests(), LongRests()});
    f.Driver->FadeSequenceVolume(player, 0, 0);
    f.DueNow(player);
    f.Driver->Tick();
    EXPECT_TRUE(player.Flags & SoundPlayerSilenced);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(f.Driver->VoiceOwners[0], nullptr);
}

TEST(SoundSequencer, APausedDriverDoesNotTick)
{
    Support::FSequencerFixture f;
    FSoundPlayer& player = f.Play({LongRests(), LongRests()});
    f.Driver->Pause();
    const std::uint32_t ticks = f.Driver->TickCounter;
    f.Processor.Accesses.clear();
    for (int i = 0; i < 50; ++i)
        f.Driver->Tick();
    EXPECT_EQ(f.Driver->TickCounter, ticks);
    EXPECT_TRUE(f.Processor.Accesses.empty());
    EXPECT_EQ(player.TempoAccumulator, 0x10000);
    f.Driver->Resume();
    f.Driver->Tick();
    EXPECT_EQ(f.Driver->TickCounter, ticks + 1);
}

TEST(SoundSequencer, TheCommonAttributesGoOutOnEverySecondTick)
{
    Support::FSequencerFixture f;
    f.Driver->FadeCdVolume(0x1000, 2);
    const auto cdWrites = [&f]
    {
        std::size_t n = 0;
        for (const Support::FSoundAccess& a : f.Processor.Writes())
            n += a.Address == SoundCdVolumeLeft;
        return n;
    };
    std::vector<std::size_t> perTick;
    std::vector<std::uint16_t> volumes;
    for (int i = 0; i < 6; ++i)
    {
        f.Processor.Accesses.clear();
        f.Driver->Tick();
        perTick.push_back(cdWrites());
        volumes.push_back(f.Driver->CdVolume.Current);
    }
    // Ticks numbered 0, 1, 2, ... before their increment: the odd ones step the fade and send.
    EXPECT_EQ(perTick, (std::vector<std::size_t>{0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(volumes[5], 0x1000);
    EXPECT_EQ(f.Driver->CommonAttributes.Mask, 0u);
}

// The step end: the gate, from the duration, the gate ratio and adjust, legato and ties.
TEST(SoundSequencer, GateOfAStep)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Remaining;
        std::uint16_t Ratio;
        std::int8_t Adjust;
        std::uint16_t Flags; // beyond active
        std::uint16_t ExpectedRemaining;
        std::uint16_t ExpectedCountdown;
        std::int8_t ExpectedAdjust;
    };
    const FCase cases[] = {
        {"ratio 15 gives one less", 10, 15, 0, 0, 10, 9, 0},
        {"ratio 16 with a duration of 1", 1, 16, 0, 0, 1, 1, 0},
        {"ratio 8 with a duration of 1 gives 0, which becomes 1", 1, 8, 0, 0, 1, 1, 0},
        {"ratio 8 halves", 10, 8, 0, 0, 10, 5, 0},
        {"ratio 15 with a duration of 1 gives 0, which becomes 1", 1, 15, 0, 0, 1, 1, 0},
        {"a positive adjust lengthens", 10, 16, 3, 0, 13, 13, 3},
        {"an adjust below the duration doubles it and takes the duration", 2, 16, -3, 0, 1, 1, -1},
        {"an adjust far below gives a negative duration, one less", 1, 16, -10, 0, 0xFFF8, 0xFFF7, -9},
        {"tied: no key-off from the gate", 10, 15, 0, SoundTrackTied, 10, 0x7FFF, 0},
        {"released: no key-off from the gate", 10, 15, 0, SoundTrackReleased, 10, 0x7FFF, 0},
        {"legato: no key-off from the gate", 10, 15, 0, SoundTrackLegato, 10, 0x7FFF, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FSequencerFixture f;
        FSoundPlayer& player = f.Play({Asm().Rest(1).End()});
        FSoundTrack& t = player.Tracks[0];
        t.Cursor.Position = static_cast<std::uint32_t>(t.Cursor.Size - 1); // at the 0x90 without a loop
        t.Flags = static_cast<std::uint16_t>(SoundTrackActive | c.Flags);
        t.RemainingTicks = c.Remaining;
        t.GateRatio = c.Ratio;
        t.GateAdjust = c.Adjust;
        f.Driver->FinishTrackStep(t, false);
        EXPECT_EQ(t.RemainingTicks, c.ExpectedRemaining);
        EXPECT_EQ(t.KeyOffCountdown, c.ExpectedCountdown);
        EXPECT_EQ(t.GateAdjust, c.ExpectedAdjust);
    }
}

// What the look-ahead finds after the step, from a stream laid out by the case.
TEST(SoundSequencer, LookAheadFindsTheNextEvent)
{
    struct FCase
    {
        const char* Name;
        FBytes Stream; // the cursor at its start
        std::int16_t Depth = -1;
        std::uint8_t Remaining = 0;  // of the frame at the depth
        std::int32_t Start = -1;     // frame start cursor position, -1 none
        std::int32_t Exit = -1;      // frame exit cursor position, -1 none
        std::int32_t LoopPoint = -1; // -1 none
        bool NextIsNote;
        bool Tied; // flag 0x200 after it (the track starts tied)
    };
    const FBytes note = Asm().Note(0x40, 0, 6).End();
    const auto at = [](FBytes head, const FBytes& tail)
    {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const FCase cases[] = {
        {"a note", note, -1, 0, -1, -1, -1, true, true},
        {"a rest clears the tie", at(Asm().Rest(4), note), -1, 0, -1, -1, -1, false, false},
        {"legato off clears the tie", at(Asm().Command(0xB1), note), -1, 0, -1, -1, -1, false, false},
        {"a tie sets it", at(Asm().Tie(4), note), -1, 0, -1, -1, -1, false, true},
        {"other commands are skipped by their length",
         at(Asm().Command(0xE8, {3}).Command(0xA7, {1, 2}), note), -1, 0, -1, -1, -1, true, true},
        {"the end without a loop point", Asm().End(), -1, 0, -1, -1, -1, false, true},
        {"the end loops to a note", at(Asm().End(), note), -1, 0, -1, -1, 1, true, true},
        {"a loop end with passes to go continues at its start", at(Asm().Command(0x99).Rest(1), note), 0, 2,
         3, -1, -1, true, true},
        {"a loop end on its last pass drops the depth", at(Asm().Command(0x99), note), 0, 0, 0, -1, -1, true,
         true},
        {"a loop end with no open loop ends with no note", at(Asm().Command(0x99), note), -1, 0, -1, -1, -1,
         false, true},
        {"a loop end below the open loops ends with no note", at(Asm().Command(0x99), note), -3, 0, -1, -1,
         -1, false, true},
        {"a loop end whose start was forgotten ends with no note", at(Asm().Command(0x99), note), 0, 2, -1,
         -1, -1, false, true},
        {"a break on the last pass goes to the exit", at(Asm().Command(0x9A).Rest(1), note), 1, 0, -1, 3, -1,
         true, true},
        {"a break on the last pass without an exit ends with no note", at(Asm().Command(0x9A).Rest(1), note),
         1, 0, -1, -1, -1, false, true},
        {"a break with passes to go is skipped", at(Asm().Command(0x9A), note), 0, 1, -1, -1, -1, true, true},
        {"a break with no open loop ends with no note", at(Asm().Command(0x9A), note), -1, 0, -1, -1, -1,
         false, true},
        {"65,536 commands without an event", at(FBytes(65536, 0x8A), note), -1, 0, -1, -1, -1, false, true},
        {"65,535 commands, then a note", at(FBytes(65535, 0x8A), note), -1, 0, -1, -1, -1, true, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FSequencerFixture f;
        FSoundPlayer& player = f.Play({Asm().Rest(1).End()});
        FSoundTrack& t = player.Tracks[0];
        const FByteSpan bytes(c.Stream);
        t.Cursor = FSoundCursor::At(bytes, 0);
        t.Flags = SoundTrackActive | SoundTrackTied;
        t.LoopDepth = c.Depth;
        const std::size_t frame = c.Depth >= 0 && c.Depth < 4 ? static_cast<std::size_t>(c.Depth) : 0;
        t.Loops[frame].Remaining = c.Remaining;
        t.Loops[frame].Start = c.Start < 0 ? FSoundCursor{} : FSoundCursor::At(bytes, c.Start);
        t.Loops[frame].Exit = c.Exit < 0 ? FSoundCursor{} : FSoundCursor::At(bytes, c.Exit);
        t.LoopPoint = c.LoopPoint < 0 ? FSoundCursor{} : FSoundCursor::At(bytes, c.LoopPoint);
        t.RemainingTicks = 4;
        const FSoundTrack before = t;
        // The step alone: a driver tick's share of commands is far below the look-ahead's cut-off.
        f.Driver->TickCommandsLeft = SoundCommandsPerStep + 1;
        f.Driver->FinishTrackStep(t, false);
        EXPECT_EQ((t.Flags & SoundTrackNextIsNote) != 0, c.NextIsNote);
        EXPECT_EQ((t.Flags & SoundTrackTied) != 0, c.Tied);
        EXPECT_EQ(t.Cursor.Position, before.Cursor.Position) << "the track's cursor stays";
        EXPECT_EQ(t.LoopDepth, before.LoopDepth) << "and its depth";
        t.Cursor = {};
        t.LoopPoint = {};
        for (FSoundLoopFrame& l : t.Loops)
            l.Start = l.Exit = {};
    }
}

// The timers of a sequencer tick on a track with a note running.
TEST(SoundSequencer, TrackTimers)
{
    Support::FSequencerFixture f;
    FSoundPlayer& player = f.Play({Asm().Rest(1).End()});
    FSoundTrack& t = player.Tracks[0];
    t.RemainingTicks = 3;
    t.KeyOffCountdown = 2;
    t.Flags = SoundTrackActive | SoundTrackNextIsNote;
    t.SlideFlags = SoundSlideVolume | SoundSlidePitch | SoundSlidePan | SoundSlideFade;
    t.VolumeSlideCount = 2;
    t.VolumeSlideStep = -0x100000;
    t.TrackVolume = 0x7F000000;
    t.PitchSlideCount = 1;
    t.PitchSlideStep = 0x10000;
    t.Pitch = 60 << 24;
    t.PanSlideCount = 2;
    t.PanSlideStep = 0x100;
    t.PanSlideTarget = 0x3000;
    t.Pan = 0x2000;
    t.FadeCount = 1;
    t.FadeTarget = 0x1234;
    t.Requests = 0;

    f.Driver->StepTrackTimers(player);
    EXPECT_EQ(t.TrackVolume, 0x7F000000 - 0x100000);
    EXPECT_EQ(t.Pitch, (60 << 24) + 0x10000);
    EXPECT_EQ(t.Pan, 0x2100);
    EXPECT_EQ(t.NoteVolume, 0x1234) << "the fade's last step lands on its target";
    EXPECT_EQ(t.SlideFlags, SoundSlideVolume | SoundSlidePan) << "the pitch slide and the fade ended";
    EXPECT_EQ(t.Requests, SoundRequestVolume | SoundRequestPitch);
    EXPECT_EQ(t.RemainingTicks, 2);
    EXPECT_EQ(t.KeyOffCountdown, 1);
    EXPECT_FALSE(t.Flags & SoundTrackReleased);

    f.Driver->StepTrackTimers(player);
    EXPECT_EQ(t.Pan, 0x3000) << "the pan slide's last step takes the target";
    EXPECT_EQ(t.SlideFlags, 0);
    EXPECT_EQ(t.RemainingTicks, 1);
    EXPECT_EQ(t.ReleaseRate, 6) << "the next event is a note: a quick release before it";
    EXPECT_TRUE(t.RegisterRequests & SoundRegistersRelease);
    EXPECT_TRUE(t.Flags & SoundTrackReleased) << "the gate ran out";
    EXPECT_TRUE(t.Requests & SoundRequestKeyOff);

    // An endless pitch slide keeps going whatever its count.
    t.SlideFlags = SoundSlidePitch | SoundSlidePitchEndless;
    t.PitchSlideCount = 1;
    t.RemainingTicks = 5;
    f.Driver->StepTrackTimers(player);
    f.Driver->StepTrackTimers(player);
    EXPECT_EQ(t.SlideFlags, SoundSlidePitch | SoundSlidePitchEndless);
    EXPECT_EQ(t.PitchSlideCount, 1);
}

TEST(SoundSequencer, TempoSlideRunsPerSequencerTick)
{
    Support::FSequencerFixture f;
    FBytes stream = Asm().Command(0xA2, {2, 110});
    const FBytes rests = LongRests();
    stream.insert(stream.end(), rests.begin(), rests.end());
    FSoundPlayer& player = f.Play({stream});
    f.Driver->RunTracks(player);
    EXPECT_EQ(player.Tempo.Count, 2);
    EXPECT_EQ(player.Tempo.Step, (8 << 16) / 2);
    f.Driver->StepTrackTimers(player);
    EXPECT_EQ(player.Tempo.Value, 106 << 16);
    EXPECT_EQ(player.TickStep, 106 * 256);
    f.Driver->StepTrackTimers(player);
    EXPECT_EQ(player.Tempo.Value, 110 << 16);
    EXPECT_EQ(player.Tempo.Count, 0);
}

// The tick's order: the requests of one tick reach the processor at the start of the next; key-offs at
// the end of the same tick.
TEST(SoundSequencer, RegisterValuesGoOutAtTheNextTickAndKeyOffsAtTheEndOfThisOne)
{
    Support::FSequencerFixture f;
    FSoundPlayer& player = f.Play({{}, Asm().Note(0x40, 0, 6).Rest(10).End()});
    const auto keyOnWrites = [&f]
    {
        std::vector<Support::FSoundAccess> out;
        for (const Support::FSoundAccess& a : f.Processor.Writes())
            if (a.Address == SoundKeyOnLow || a.Address == SoundKeyOffLow)
                out.push_back(a);
        return out;
    };
    f.DueNow(player);
    f.Processor.Accesses.clear();
    f.Driver->Tick(); // the note is read: key-on asked for, the voice's owner changed at binding
    EXPECT_EQ(f.Driver->KeyOnMask, 1u);
    // Track 1's voice 0 changed hands when the song was bound: keyed off at the end of this tick.
    std::vector<Support::FSoundAccess> writes = keyOnWrites();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), Support::FSoundAccess::Write(SoundKeyOffLow, 1));

    f.Processor.Accesses.clear();
    f.Driver->Tick();
    writes = keyOnWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], Support::FSoundAccess::Write(SoundKeyOnLow, 1));
    // Before the key-on: the voice's volumes, pitch, addresses and envelope.
    const std::vector<Support::FSoundAccess> all = f.Processor.Writes();
    const auto keyOn = std::find(all.begin(), all.end(), Support::FSoundAccess::Write(SoundKeyOnLow, 1));
    const auto pitch = std::find_if(
        all.begin(), keyOn, [](const Support::FSoundAccess& a) { return a.Address == SoundVoicePitch; });
    EXPECT_NE(pitch, keyOn);
    EXPECT_EQ(pitch->Value, player.Tracks[1].PitchRegister);
}

// Voice ownership at a key-on: priorities, and a track claiming the voice it owns.
TEST(SoundSequencer, KeyOnTakesAVoiceByPriority)
{
    Support::FSequencerFixture f;
    FSoundPlayer& player = f.Play({Asm().Rest(1).End(), Asm().Rest(1).End(), Asm().Rest(1).End()});
    FSoundTrack& song = player.Tracks[2]; // voice 1
    FSoundTrack& channel = f.Driver->EffectsPlayer().Tracks[0];
    channel.Flags = SoundTrackActive;
    channel.Voice = 1;
    channel.VoicePriority = 0x200;
    channel.Class = ESoundClass::Effects;
    channel.Requests = SoundRequestKeyOn;
    f.Driver->UpdateTrackVoices(f.Driver->EffectsPlayer());
    EXPECT_EQ(f.Driver->VoiceOwners[1], &channel) << "the effect channel takes the song's voice";
    EXPECT_EQ(f.Driver->VoiceClass(1), ESoundClass::Effects);

    song.Requests = SoundRequestKeyOn;
    f.Driver->KeyOnMask = 0;
    f.Driver->UpdateTrackVoices(player);
    EXPECT_EQ(f.Driver->VoiceOwners[1], &channel) << "the song track cannot take it back";
    EXPECT_EQ(f.Driver->KeyOnMask, 0u);

    // A key-on of a muted track does nothing; of an owned voice it keys on without a change of owner.
    channel.Requests = SoundRequestKeyOn;
    f.Driver->OwnerChangedMask = 0;
    f.Driver->UpdateTrackVoices(f.Driver->EffectsPlayer());
    EXPECT_EQ(f.Driver->KeyOnMask, 2u);
    EXPECT_EQ(f.Driver->OwnerChangedMask, 0u);
    f.Driver->KeyOnMask = 0;
    channel.Flags |= SoundTrackMuted;
    channel.Requests = SoundRequestKeyOn;
    f.Driver->UpdateTrackVoices(f.Driver->EffectsPlayer());
    EXPECT_EQ(f.Driver->KeyOnMask, 0u);
    channel.Flags = 0;
    f.Driver->ReleaseVoice(channel, 1);
}

TEST(SoundSequencer, ClaimingAnOwnedVoiceKeysItOffThenOnAgain)
{
    Support::FSequencerFixture f;
    FSoundPlayer& player = f.Play({{}, Asm().Rest(100).End()});
    f.Driver->Tick();
    f.Driver->Tick();
    FSoundTrack& t = player.Tracks[1];
    ASSERT_EQ(f.Driver->VoiceOwners[0], &t);
    f.Driver->ClaimVoice(t, 0);
    t.Requests |= SoundRequestKeyOn;
    f.Processor.Accesses.clear();
    f.Driver->Tick();
    const std::vector<Support::FSoundAccess> first = f.Processor.Writes();
    EXPECT_EQ(first.back(), Support::FSoundAccess::Write(SoundKeyOffHigh, 0));
    EXPECT_NE(std::find(first.begin(), first.end(), Support::FSoundAccess::Write(SoundKeyOffLow, 1)),
              first.end());
    f.Processor.Accesses.clear();
    f.Driver->Tick();
    const std::vector<Support::FSoundAccess> second = f.Processor.Writes();
    EXPECT_NE(std::find(second.begin(), second.end(), Support::FSoundAccess::Write(SoundKeyOnLow, 1)),
              second.end());
}

} // namespace
} // namespace Varnoth
