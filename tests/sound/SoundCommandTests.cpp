// The command-stream interpreter, family by family: each case plays a stream on track 1 of a song (voice
// 0) up to the rest that ends it, and checks the track, the player and the driver.

#include "core/sound/SoundCommandStream.h"
#include "core/sound/SoundDriver.h"
#include "tests/support/sound/SequencerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Asm = Support::FCommandStreamAssembler;

// What a case's callbacks work on. The members are references into the live fixture, so a change
// made in Before is what the interpreter then sees, and Check reads the state it left.
struct FRun
{
    Support::FSequencerFixture& F;
    FSoundPlayer& Player;
    FSoundTrack& Track;
};

// One row of a family's table. A fresh fixture is built for each row, so no row depends on what an
// earlier one did.
struct FCommandCase
{
    const char* Name;
    FBytes Stream; // a rest of 50 and the end follow
    std::function<void(const FRun&)> Check;
    // Used to register effects the stream refers to, or to clear request bits that starting the
    // song may have set, so that Check sees only the bits the command itself sets.
    std::function<void(const FRun&)> Before = nullptr; // after the song is bound, before the stream runs
    FSoundFixSwitches Switches{1, 1};
};

// The head is taken by value, so the caller's stream stays as it was and the longer copy is
// returned.
FBytes Then(FBytes head, const FBytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Binds each stream as track 1 behind an empty track 0 and runs the tracks once. One run reads
// commands until something takes time, so a case made of commands alone is carried out whole and
// stops at the rest of 50, while a case with its own note or rest stops there and leaves the
// remainder unread.
void RunCases(std::initializer_list<FCommandCase> cases)
{
    for (const FCommandCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FSequencerFixture f(c.Switches);
        FSoundPlayer& player = f.Play({{}, Then(c.Stream, Asm().Rest(50).End())});
        const FRun run{f, player, player.Tracks[1]};
        if (c.Before)
            c.Before(run);
        // Binding and Before may touch the sound processor too. Clearing here lets a check take
        // the first or last recorded access as one made by the stream.
        f.Processor.Accesses.clear();
        f.Driver->RunTracks(player);
        c.Check(run);
    }
}

// Flow and structure.

TEST(SoundCommands, RestsTiesAndCommandsThatDoNothing)
{
    // The operands of the three-operand commands include 0x80 and 0x90, which are command codes
    // themselves. If the interpreter passed over too few bytes it would run them as commands and
    // the note after them would not be reached as expected.
    RunCases({
        {"a rest", Asm().Rest(7),
         [](const FRun& r)
         {
             // The 7 shows that reading stopped at the case's own rest and not at the rest of 50
             // that follows it.
             EXPECT_EQ(r.Track.RemainingTicks, 7);
             EXPECT_TRUE(r.Track.Flags & SoundTrackReleased);
             EXPECT_TRUE(r.Track.Requests & SoundRequestKeyOff);
             // The same countdown value shows up for a legato note: no key-off is due from the
             // gate.
             EXPECT_EQ(r.Track.KeyOffCountdown, 0x7FFF);
         }},
        {"a tie", Asm().Tie(9),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.RemainingTicks, 9);
             EXPECT_TRUE(r.Track.Flags & SoundTrackSounding);
             // A tie carries on the sound there is, so it must not ask for a new attack.
             EXPECT_FALSE(r.Track.Requests & SoundRequestKeyOn);
         }},
        {"commands without operands that do nothing",
         Asm().Command(0x8A).Command(0x8F).Command(0xBD).Command(0xBE).Command(0xF5).Note(0x40, 2, 6),
         [](const FRun& r)
         {
             // Notes are counted in semitones with 60 as key 0 of the octave a track starts in, so
             // key 2 gives 62.
             EXPECT_EQ(r.Track.CurrentNote, 62);
             // Five commands of one byte and a note of two make 7: each command took exactly its
             // opcode.
             EXPECT_EQ(r.Track.Cursor.Position, r.Player.Song->TrackOffsets[1] + 7u);
         }},
        {"commands of three operands that do nothing",
         Asm().Command(0x8E, {0x90, 0x90, 0x90}).Command(0xBC, {0x80, 1, 2}).Note(0x40, 3, 6),
         [](const FRun& r) { EXPECT_EQ(r.Track.CurrentNote, 63); }},
    });
}

TEST(SoundCommands, LoopPointsAndTheEndOfAStream)
{
    // A loop point is the position just after the command that sets it. 0x8D is two bytes long and
    // so records offset 2, but only if its operand matches the player's selector, which is 0 here.
    RunCases({
        {"a loop point", Asm().Command(0x94, {4}).LoopPoint().Note(0x40, 0, 6),
         [](const FRun& r)
         {
             // Two bytes for the octave command and one for the loop point itself give 3.
             EXPECT_EQ(r.Track.LoopPoint.Position, r.Player.Song->TrackOffsets[1] + 3u);
             // The octave is stored in semitones: 4 * 12 = 48. It is kept with the position
             // because the stream may change octave before it loops back.
             EXPECT_EQ(r.Track.LoopOctave, 48);
         }},
        {"a loop point for the player's selector", Asm().Command(0x8D, {0}).Note(0x40, 0, 6),
         [](const FRun& r) { EXPECT_EQ(r.Track.LoopPoint.Position, r.Player.Song->TrackOffsets[1] + 2u); }},
        {"no loop point for another selector", Asm().Command(0x8D, {1}).Note(0x40, 0, 6),
         [](const FRun& r) { EXPECT_FALSE(r.Track.LoopPoint.IsSet()); }},
        {"the end without a loop point ends the track", Asm().End(),
         [](const FRun& r)
         {
             // Ending a track does three things that belong together: its flags go to 0, its bit
             // in the player's mask (bit 1 for track 1) is cleared and its voice is given up.
             EXPECT_EQ(r.Track.Flags, 0);
             EXPECT_EQ(r.Player.ActiveMask & 2, 0u);
             EXPECT_EQ(r.F.Driver->VoiceOwners[0], nullptr);
         }},
    });
}

// The stream raises the octave after its note. If looping back did not restore the octave of the
// loop point, the note would climb from 64 to 76 on the second pass.
TEST(SoundCommands, TheEndLoopsForeverWithTheLoopPointsOctave)
{
    Support::FSequencerFixture f;
    FSoundPlayer& player = f.Play({{}, Asm().LoopPoint().Note(0x40, 4, 6).Command(0x95).End()});
    FSoundTrack& t = player.Tracks[1];
    player.PlayedSamples = 1000;
    for (std::uint16_t pass = 0; pass < 5; ++pass)
    {
        // With no ticks left the driver reads on at once, so each turn of this loop is one pass
        // without stepping any timers.
        t.RemainingTicks = 0;
        f.Driver->RunTracks(player);
        EXPECT_EQ(t.CurrentNote, 64) << "pass " << pass;
        // The first pass has not looped yet, so the count equals the pass number starting from 0.
        EXPECT_EQ(t.LoopCount, pass);
        // The sample clock moves on by 10 after each pass: the loop point is passed at 1000 and
        // the first loop-back comes at 1010. The later ones, at 1020 and on, must not overwrite
        // either record.
        player.PlayedSamples += 10;
    }
    EXPECT_EQ(t.LoopPointSamples, 1000u) << "recorded before the first loop-back";
    EXPECT_EQ(t.LoopBackSamples, 1010u) << "at the first loop-back";
}

// The notes a stream plays, one per sequencer tick, until the track ends or `most` were read.
std::vector<std::uint8_t> NotesPlayed(const FBytes& stream, std::size_t most = 400)
{
    Support::FSequencerFixture f;
    FSoundPlayer& player = f.Play({{}, stream});
    FSoundTrack& t = player.Tracks[1];
    std::vector<std::uint8_t> notes;
    // A track that has ended has no flags left. The limit on the number of notes is what stops a
    // stream that loops forever.
    while (t.Flags != 0 && notes.size() < most)
    {
        t.RemainingTicks = 0;
        // Cleared before each run, so that a run which only reaches the end of the stream does not
        // count the last note a second time.
        t.Flags = static_cast<std::uint16_t>(t.Flags & ~SoundTrackNoteStarted);
        f.Driver->RunTracks(player);
        // Taking 60 off gives back the key number the stream was written with, as long as it
        // leaves the octave alone.
        if (t.Flags & SoundTrackNoteStarted)
            notes.push_back(static_cast<std::uint8_t>(t.CurrentNote - 60));
    }
    return notes;
}

TEST(SoundCommands, LoopsRepeatTheirBody)
{
    struct FCase
    {
        std::uint8_t Count;
        // How often the body is played, which differs from the operand for 0: that count means 256
        // passes.
        std::size_t Passes;
    };
    for (const FCase c : {FCase{0, 256}, FCase{1, 1}, FCase{2, 2}, FCase{5, 5}})
    {
        SCOPED_TRACE(int(c.Count));
        const auto notes = NotesPlayed(
            Asm().Command(0x98, {c.Count}).Note(0x40, 1, 6).Command(0x99).Note(0x40, 2, 6).End(), 400);
        // The extra note is the 2 after the loop. The limit of 400 lies well above the 257 notes
        // of the longest case, so a loop that ran on too long would show up here.
        ASSERT_EQ(notes.size(), c.Passes + 1);
        EXPECT_EQ(std::count(notes.begin(), notes.end(), 1), static_cast<std::ptrdiff_t>(c.Passes));
        EXPECT_EQ(notes.back(), 2);
    }
}

TEST(SoundCommands, LoopStackLimitsAndBreaks)
{
    // The loop stack holds four frames. Opening a fifth loop, or closing or breaking a loop when
    // none is open, ends the track instead of reading or writing outside the stack.
    RunCases({
        {"four nested loops",
         Asm().Command(0x98, {1}).Command(0x98, {1}).Command(0x98, {1}).Command(0x98, {1}),
         [](const FRun& r)
         {
             EXPECT_NE(r.Track.Flags, 0);
             // The depth is the index of the innermost open loop, so four open loops give 3 and
             // one open loop gives 0.
             EXPECT_EQ(r.Track.LoopDepth, 3);
         }},
        {"a fifth nested loop ends the track",
         Asm().Command(0x98, {1}).Command(0x98, {1}).Command(0x98, {1}).Command(0x98, {1}).Command(0x98, {1}),
         [](const FRun& r) { EXPECT_EQ(r.Track.Flags, 0); }},
        {"a loop end without an open loop ends the track", Asm().Command(0x99),
         [](const FRun& r) { EXPECT_EQ(r.Track.Flags, 0); }},
        {"a break without an open loop ends the track", Asm().Command(0x9A),
         [](const FRun& r) { EXPECT_EQ(r.Track.Flags, 0); }},
        {"a break on a single pass without an exit ends the track", Asm().Command(0x98, {1}).Command(0x9A),
         [](const FRun& r) { EXPECT_EQ(r.Track.Flags, 0); }},
        {"a loop end whose start was forgotten ends the track", Asm().Command(0x98, {2}).Command(0x99),
         [](const FRun& r) { EXPECT_EQ(r.Track.Flags, 0); },
         [](const FRun& r)
         {
             // What forgetting the stream data leaves: the frame open, its start gone.
             r.Track.Cursor.Position += 2;
             // Depth 0 marks the first frame as open. The position was moved past the two bytes of
             // 0x98 and its count, so 0x99 is the next command read and finds a frame with a pass
             // remaining but no start to go back to.
             r.Track.LoopDepth = 0;
             r.Track.Loops[0].Remaining = 1;
         }},
    });
    // A break on the last pass of a loop leaves it for the place after its end, recorded on the pass
    // before: the first pass plays 1 and 2, the last 1 and then 3.
    EXPECT_EQ(NotesPlayed(Asm()
                              .Command(0x98, {2})
                              .Note(0x40, 1, 6)
                              .Command(0x9A)
                              .Note(0x40, 2, 6)
                              .Command(0x99)
                              .Note(0x40, 3, 6)
                              .End()),
              (std::vector<std::uint8_t>{1, 2, 1, 3}));
    // On a single pass it takes the exit that an earlier loop at the same depth left: back to the second
    // loop's beginning, again and again.
    EXPECT_EQ(NotesPlayed(Asm()
                              .Command(0x98, {2})
                              .Command(0x99)
                              .Command(0x98, {1})
                              .Note(0x40, 1, 6)
                              .Command(0x9A)
                              .Note(0x40, 2, 6)
                              .End(),
                          5),
              (std::vector<std::uint8_t>{1, 1, 1, 1, 1}));
}

TEST(SoundCommands, JumpIntoAnEffectChannel)
{
    // The first three bytes are a pan command with its operand and one command that does nothing.
    // A jump skips them, so the pan of 0x20 must have no effect, while the note after them must
    // play.
    const FBytes channel = Asm().Command(0xE8, {0x20}).Command(0x8A).Note(0x40, 7, 6).Rest(3).End();
    // Each set added here holds one effect of two channels. The operands 0, 0, 1 reach the second
    // of them, 1, 0, 0 lies beyond both, and 0xFF, 0xFF makes the number negative. A target that
    // cannot be resolved ends the track.
    RunCases({
        {"to channel 1 of the first set", Asm().Command(0x9E, {0, 0, 1}),
         [](const FRun& r)
         {
             const FSoundSequence& set = *r.F.Sets.front();
             // The cursor now reads from the effect set's bytes and no longer from the song's, so
             // a position in it must be taken relative to the set from here on.
             EXPECT_EQ(r.Track.Cursor.Data, set.Bytes.data());
             EXPECT_EQ(r.Track.CurrentNote, 67);
             EXPECT_EQ(r.Track.Pan, 0x4000) << "the three bytes at the channel's start are passed over";
         },
         [&channel](const FRun& r) {
             r.F.AddEffects(3, {{Asm().Rest(1).End(), channel}});
         }},
        {"past the set's channels the track ends", Asm().Command(0x9E, {1, 0, 0}),
         [](const FRun& r) { EXPECT_EQ(r.Track.Flags, 0); },
         [&channel](const FRun& r) {
             r.F.AddEffects(3, {{channel, channel}});
         }},
        {"a negative channel number ends the track", Asm().Command(0x9E, {0xFF, 0xFF, 1}),
         [](const FRun& r) { EXPECT_EQ(r.Track.Flags, 0); },
         [&channel](const FRun& r) {
             r.F.AddEffects(3, {{channel, channel}});
         }},
        {"without a registered set the track ends", Asm().Command(0x9E, {0, 0, 0}),
         [](const FRun& r) { EXPECT_EQ(r.Track.Flags, 0); }},
    });
}

TEST(SoundCommands, WaitForASilentVoice)
{
    // A track that has no voice has nothing to wait for, so it ends in the same way as one whose
    // voice has fallen silent. Voice 24 in the second case means none.
    RunCases({
        {"a voice whose envelope is at 0 ends the track", Asm().Command(0xFF),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.Flags, 0);
             // This is the first access since the list was cleared: the command asks the processor
             // for the level of voice 0 and does not rely on a value kept in the track.
             EXPECT_EQ(r.F.Processor.Accesses.front(),
                       Support::FSoundAccess::Read(SoundVoiceRegister(0, SoundVoiceEnvelopeLevel), 0));
         }},
        {"a track without a voice ends", Asm().Command(0xAA, {24}).Command(0xFF),
         [](const FRun& r) { EXPECT_EQ(r.Track.Flags, 0); }},
    });
}

TEST(SoundCommands, EffectsFromAStream)
{
    // The set has two effects so that number 1 must pick the second one. Their second channels are
    // left empty.
    RunCases({
        {"an effect of set 0 starts on a picked pair", Asm().Command(0x9C, {1, 0, 9}),
         [](const FRun& r)
         {
             // Effects run on a player of their own. Track 12 there is where the first channel of
             // the picked pair lands.
             const FSoundPlayer& effects = r.F.Driver->EffectsPlayer();
             EXPECT_EQ(effects.Tracks[12].Id, 1);
             EXPECT_TRUE(effects.Tracks[12].IsActive());
             EXPECT_EQ(effects.Tracks[12].Pan, 64 * 256);
         },
         [](const FRun& r) {
             r.F.AddEffects(0, {{Asm().Rest(1).End(), {}}, {Asm().Rest(9).End(), {}}});
         }},
        {"an effect stops", Asm().Command(0x9D, {1, 0}),
         [](const FRun& r) { EXPECT_EQ(r.F.Driver->VoicesOfSequence(1), 0u); },
         [](const FRun& r)
         {
             r.F.AddEffects(0, {{Asm().Rest(1).End(), {}}, {Asm().Rest(9).End(), {}}});
             r.F.Driver->PlayEffectAuto(1);
             // Makes sure the effect really holds voices first; otherwise the 0 that the check
             // looks for would prove nothing about the stop command.
             EXPECT_NE(r.F.Driver->VoicesOfSequence(1), 0u);
         }},
    });
}

// Time and song volume.

TEST(SoundCommands, TimeAndSongVolume)
{
    // The songs start at tempo 102, rate 256 and volume 127, which the expected steps build on.
    // The marker is a byte that adds up modulo 256: 9 + 250 = 259 leaves 3.
    RunCases({
        {"time signature", Asm().Command(0x97, {3, 8}),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Player.BeatsPerMeasure, 3);
             EXPECT_EQ(r.Player.NoteValue, 8);
             // A beat of an eighth note has 24 ticks, half of the 48 that the position case finds
             // with the signature left as it was. The countdown starts again with the new length.
             EXPECT_EQ(r.Player.TicksPerBeat, 24);
             EXPECT_EQ(r.Player.TickCountdown, 24);
         }},
        {"position", Asm().Command(0xF9, {7, 2}),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Player.Measure, 7);
             EXPECT_EQ(r.Player.Beat, 2);
             EXPECT_EQ(r.Player.TickCountdown, 48);
         }},
        {"tempo", Asm().Command(0xA0, {120}),
         [](const FRun& r)
         {
             // Tempo is kept with 16 fraction bits so that slides can move by parts of a unit. The
             // tick step is the tempo times the rate, and the rate is 256 unless 0xFD changes it.
             EXPECT_EQ(r.Player.Tempo.Value, 120 << 16);
             EXPECT_EQ(r.Player.TickStep, 120 * 256);
         }},
        {"tempo down by a signed step", Asm().Command(0xA1, {0xFE}),
         [](const FRun& r)
         {
             // The operand is a signed byte: 0xFE is -2, and 102 - 2 = 100.
             EXPECT_EQ(r.Player.Tempo.Value, 100 << 16);
             // 0xA1 does not work out a new tick step itself. When 0xA0 follows in the same tick,
             // as in the next case, the step is that of the absolute tempo.
             EXPECT_EQ(r.Player.TickStep, 0);
         }},
        {"tempo then a tempo command in the same tick", Asm().Command(0xA1, {5}).Command(0xA0, {90}),
         [](const FRun& r) { EXPECT_EQ(r.Player.TickStep, 90 * 256); }},
        {"tempo slide", Asm().Command(0xA2, {4, 110}),
         [](const FRun& r)
         {
             // From 102 to 110 is 8 units over 4 steps, so each step adds 2 with 16 fraction bits.
             EXPECT_EQ(r.Player.Tempo.Count, 4);
             EXPECT_EQ(r.Player.Tempo.Step, (8 << 16) / 4);
             EXPECT_EQ(r.Player.Tempo.Target, 110);
         }},
        {"a tempo slide to the tempo it has does nothing", Asm().Command(0xA2, {4, 102}),
         [](const FRun& r) { EXPECT_EQ(r.Player.Tempo.Count, 0); }},
        {"rate", Asm().Command(0xFD, {2}),
         [](const FRun& r)
         {
             // An operand of 1 would be the normal rate of 256, so 2 doubles the rate and with it
             // the tick step, from 256 * 102 to 512 * 102.
             EXPECT_EQ(r.Player.Rate.Value, 512 << 16);
             EXPECT_EQ(r.Player.TickStep, 512 * 102);
         }},
        {"a rate from 128 on wraps as the 32-bit register", Asm().Command(0xFD, {0x80}),
         [](const FRun& r)
         {
             // 0x80 shifted up by 24 bits is the sign bit alone. The tick step still takes the
             // upper half as the positive number 0x8000, not as -0x8000.
             EXPECT_EQ(r.Player.Rate.Value, std::numeric_limits<std::int32_t>::min());
             EXPECT_EQ(r.Player.TickStep, 0x8000 * 102);
         }},
        {"rate 0 changes nothing", Asm().Command(0xFD, {0}),
         [](const FRun& r) { EXPECT_EQ(r.Player.Rate.Value, 256 << 16); }},
        {"marker", Asm().Command(0xA4, {9}).Command(0xA5, {250}),
         [](const FRun& r) { EXPECT_EQ(r.Player.Marker, 3); }},
        {"song volume", Asm().Command(0xA6, {64}),
         [](const FRun& r)
         {
             // The volume sits in the top byte of 32 bits. From 128 on it reaches the sign bit, so
             // 200 is stored as a negative number. The request bit was cleared beforehand, so it
             // can only come from the command.
             EXPECT_EQ(r.Player.Volume.Value, 64 << 24);
             EXPECT_TRUE(r.Track.Requests & SoundRequestVolume);
         },
         [](const FRun& r) { r.Track.Requests = 0; }},
        {"song volume from 128 on wraps", Asm().Command(0xA6, {200}),
         [](const FRun& r) { EXPECT_EQ(r.Player.Volume.Value, static_cast<std::int32_t>(200u << 24)); }},
        {"song volume fade", Asm().Command(0xA7, {2, 63}),
         [](const FRun& r)
         {
             // A length operand of 2 becomes 64 steps here. Falling from 127 to 63 is 64 units,
             // which makes each step exactly one unit down.
             EXPECT_EQ(r.Player.Volume.Count, 64);
             EXPECT_EQ(r.Player.Volume.Target, 63 * 256);
             EXPECT_EQ(r.Player.Volume.Step, ((63 << 24) - (127 << 24)) / 64);
         }},
    });
}

// Notes, gate and modes.

TEST(SoundCommands, Notes)
{
    // With the lengths used in this table, index 6 is 48 ticks, 7 is 36 and 9 is 24. The octave
    // case goes 3, 4, 5 and back to 4, so its key 0 is 4 * 12 = 48.
    RunCases({
        {"0x40 0x1A: volume 0x4000, key 1, length index 7", Asm().RawNote(0x40, 0x1A),
         [](const FRun& r)
         {
             // The first byte is the volume and the second packs key and length: 0x1A is 26 = 1 *
             // 19 + 7.
             EXPECT_EQ(r.Track.NoteVolume, 0x4000);
             EXPECT_EQ(r.Track.CurrentNote, 61);
             EXPECT_EQ(r.Track.RemainingTicks, 36);
             // Without a gate ratio the key-off comes one tick before the note ends: 36 - 1 = 35.
             EXPECT_EQ(r.Track.KeyOffCountdown, 35);
             // The top byte of a pitch is the semitone. Tuning is added 16 bits up, so one unit of
             // it is 1/256 of a semitone.
             EXPECT_EQ(r.Track.Pitch, (61 << 24) + r.Track.Tuning * 65536);
             EXPECT_TRUE(r.Track.Requests & SoundRequestKeyOn) << "after the released start";
             EXPECT_EQ(r.Track.RegisterRequests, SoundRegistersAll) << "the instrument was selected";
             // The flag has done its work once the note has asked for every register, and is
             // dropped so that the next note does not ask again.
             EXPECT_FALSE(r.Track.Flags & SoundTrackInstrumentChanged);
         }},
        {"length index 0 reads a third byte", Asm().NoteOfLength(0x10, 11, 200),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.RemainingTicks, 200);
             EXPECT_EQ(r.Track.CurrentNote, 71);
             // Two bytes for the note and one for its length.
             EXPECT_EQ(r.Track.Cursor.Position, r.Player.Song->TrackOffsets[1] + 3u);
         }},
        {"effect channels keep their volume", Asm().Note(0x40, 0, 6),
         [](const FRun& r) { EXPECT_EQ(r.Track.NoteVolume, 0x1234); },
         [](const FRun& r)
         {
             // 0x1234 differs from the 0x4000 the note carries, so it shows that the note's volume
             // was not taken over.
             r.Track.Flags |= SoundTrackKeepVolume;
             r.Track.NoteVolume = 0x1234;
         }},
        {"octaves", Asm().Command(0x94, {3}).Command(0x95).Command(0x95).Command(0x96).Note(0x40, 0, 6),
         [](const FRun& r) { EXPECT_EQ(r.Track.CurrentNote, 48); }},
        {"gate ratio and adjust",
         Asm().Command(0xA9, {8}).Command(0xAD, {2}).Command(0xAD, {3}).Note(0x40, 0, 9),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.GateRatio, 8);
             // Adjustments add up: 2 and then 3 make 5. Only an operand of 0 takes the sum back to
             // 0.
             EXPECT_EQ(r.Track.GateAdjust, 5);
             EXPECT_EQ(r.Track.RemainingTicks, 24 + 5);
             // The ratio counts sixteenths and applies to the length after adjustment: (24 + 5) *
             // 8 / 16 = 14, rounded down. Applying it to the 24 alone would give 12.
             EXPECT_EQ(r.Track.KeyOffCountdown, (24 + 5) * 8 / 16);
         }},
        {"gate adjust 0 resets it", Asm().Command(0xAD, {7}).Command(0xAD, {0}),
         [](const FRun& r) { EXPECT_EQ(r.Track.GateAdjust, 0); }},
        {"legato on: no key-off from the gate", Asm().Command(0xB0).Note(0x40, 0, 6).Note(0x40, 1, 6),
         [](const FRun& r)
         {
             EXPECT_TRUE(r.Track.Flags & SoundTrackLegato);
             EXPECT_EQ(r.Track.KeyOffCountdown, 0x7FFF);
         }},
        {"legato off", Asm().Command(0xB0).Command(0xB1).Note(0x40, 0, 6),
         [](const FRun& r)
         {
             EXPECT_FALSE(r.Track.Flags & SoundTrackLegato);
             // The usual gate is back: 48 ticks less one.
             EXPECT_EQ(r.Track.KeyOffCountdown, 47);
         }},
    });
}

TEST(SoundCommands, PercussionPlaysTheSongsMap)
{
    Support::FSequencerFixture f;
    Support::FSmdsWriter writer;
    writer.BankId = 5;
    writer.Tracks = {
        {}, Then(Asm().Command(0xAE).Note(0x40, 5, 6).Command(0xAF).Note(0x40, 7, 6), Asm().Rest(9).End())};
    // Maps note 65, which is key 5 in the starting octave, to instrument 3 played at key 40 with
    // pan 0x10.
    writer.Percussion = {{65, 3, 40, 0, 0x10}};
    FSoundPlayer* player = f.Driver->AddSong(std::make_shared<FSoundSong>(Support::ParseSongFixture(writer)));
    // The driver may return no player for a song, so this has to stop the test before the pointer
    // is used.
    ASSERT_NE(player, nullptr);
    f.Driver->PlaySequence(*player, 127, 0);
    FSoundTrack& t = player->Tracks[1];
    f.Driver->RunTracks(*player);
    EXPECT_TRUE(t.Flags & SoundTrackPercussion);
    EXPECT_EQ(t.Instrument, 3);
    EXPECT_EQ(t.Pan, 0x1000);
    EXPECT_EQ(t.Pitch, (40 << 24) + f.Bank.Rows[3].Tuning * 65536)
        << "the entry's key, the instrument's tuning";
    // The map switched the instrument for this note, so the voice needs every register written
    // again.
    EXPECT_EQ(t.RegisterRequests, SoundRegistersAll);
    t.RemainingTicks = 0;
    f.Driver->RunTracks(*player);
    EXPECT_FALSE(t.Flags & SoundTrackPercussion);
    // With the mode off, key 7 is a plain pitch again: 60 + 7 = 67. The instrument the map chose
    // stays, hence still the tuning of row 3.
    EXPECT_EQ(t.Pitch, (67 << 24) + f.Bank.Rows[3].Tuning * 65536);
}

// Whether the second note of a stream keys on, and whether a key-off came before it. A note tied on
// sounds through its ties without a key-off or a key-on; the last tie before a note has its gate again.
TEST(SoundCommands, ANoteTiedOnOrInALegatoTrackGlides)
{
    struct FCase
    {
        const char* Name;
        FBytes Stream;
        bool KeyOnAtSecondNote;
        bool KeyedOffBefore;
    };
    // Ties alone do not join two notes. Only the legato streams are expected to pass from the
    // first note to the second without a key-off and a new key-on, whether or not ties lie
    // between.
    const FCase cases[] = {
        {"after a rest", Asm().Note(0x40, 0, 18).Rest(1).Note(0x40, 2, 18).End(), true, true},
        {"tied on", Asm().Note(0x40, 0, 18).Tie(2).Tie(1).Note(0x40, 2, 18).End(), true, true},
        {"legato through ties", Asm().Command(0xB0).Note(0x40, 0, 18).Tie(2).Tie(1).Note(0x40, 2, 18).End(),
         false, false},
        {"legato", Asm().Command(0xB0).Note(0x40, 0, 18).Note(0x40, 2, 18).End(), false, false},
        {"after a note whose gate ran out", Asm().Note(0x40, 0, 17).Note(0x40, 2, 18).End(), true, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FSequencerFixture f;
        FSoundPlayer& player = f.Play({{}, c.Stream});
        FSoundTrack& t = player.Tracks[1];
        bool keyOn = false;
        bool keyedOff = false;
        bool tieKeyedOn = false;
        // Twelve ticks are enough for every stream to reach its second note; the check after the
        // loop fails if one did not.
        for (int tick = 0; tick < 12; ++tick)
        {
            // Requests are cleared twice per tick to tell their sources apart: first what the
            // timers ask for as the gate runs out, then what reading the stream asks for. The
            // timers step first, so the key-off of the old note is seen before the next note is
            // read.
            t.Requests = 0;
            f.Driver->StepTrackTimers(player);
            if ((t.Requests & SoundRequestKeyOff) && t.CurrentNote == 60)
                keyedOff = true;
            t.Requests = 0;
            // Without this the flag of the first note would still be up when a tie is read, and
            // the tie would be taken for a note.
            t.Flags = static_cast<std::uint16_t>(t.Flags & ~SoundTrackNoteStarted);
            f.Driver->RunTracks(player);
            if (t.CurrentNote == 62 && (t.Flags & SoundTrackNoteStarted))
            {
                keyOn = (t.Requests & SoundRequestKeyOn) != 0;
                break;
            }
            // A key-on in a run that started no note can only come from a tie or a rest.
            if (!(t.Flags & SoundTrackNoteStarted) && (t.Requests & SoundRequestKeyOn))
                tieKeyedOn = true;
        }
        EXPECT_EQ(t.CurrentNote, 62);
        EXPECT_EQ(keyOn, c.KeyOnAtSecondNote);
        EXPECT_EQ(keyedOff, c.KeyedOffBefore);
        EXPECT_FALSE(tieKeyedOn);
    }
}

// Instrument and voice.

TEST(SoundCommands, InstrumentsAndVoices)
{
    // Voice numbers run from 0 to 23, 24 stands for no voice, and higher ones are refused. Pitch
    // modulation is refused on voice 4 and taken on voice 5. The noise clock has 6 bits: 0x30 +
    // 0x15 = 0x45 keeps 0x05.
    RunCases({
        {"instrument", Asm().Command(0xAC, {2}),
         [](const FRun& r)
         {
             const FInstrumentRow& row = r.F.Bank.Rows[2];
             EXPECT_EQ(r.Track.Instrument, 2);
             EXPECT_EQ(r.Track.Tuning, row.Tuning);
             // Sample offsets count units of 8 bytes from the base of the bank.
             EXPECT_EQ(r.Track.StartAddress, r.F.Slot->Base + row.SampleOffset * 8);
             // Only marked here; the next note acts on the mark and clears it.
             EXPECT_TRUE(r.Track.Flags & SoundTrackInstrumentChanged);
             EXPECT_EQ(r.Track.Class, ESoundClass::Music);
         }},
        {"the same instrument again", Asm().Command(0xAC, {3}).Command(0xC0),
         [](const FRun& r) { EXPECT_EQ(r.Track.Instrument, 3); },
         [](const FRun& r) { r.Track.Flags = static_cast<std::uint16_t>(r.Track.Flags & ~0x8000); }},
        {"bank and instrument", Asm().Command(0xFC, {9, 1}),
         [](const FRun& r)
         {
             // The id asked for is kept even though no such bank is loaded, while the pointer goes
             // to a bank that exists.
             EXPECT_EQ(r.Track.BankId, 9);
             EXPECT_EQ(r.Track.Bank, r.F.Slot) << "an unknown bank falls back on the first loaded";
             EXPECT_EQ(r.Track.Instrument, 1);
         }},
        {"bank only", Asm().Command(0xAC, {2}).Command(0xFE, {7}),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.BankId, 7);
             // Changing the bank alone keeps the instrument number, which is now looked up in the
             // other bank.
             EXPECT_EQ(r.Track.Instrument, 2);
         }},
        {"a voice of its own", Asm().Command(0xAA, {20}),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.Voice, 20);
             EXPECT_EQ(r.F.Driver->VoiceOwners[20], &r.Track);
             // Taking a new voice has to release the old one, or voice 0 would go on naming a
             // track that no longer plays on it.
             EXPECT_EQ(r.F.Driver->VoiceOwners[0], nullptr);
         }},
        {"voice 24 is none", Asm().Command(0xAA, {24}),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.Voice, 24);
             EXPECT_EQ(r.F.Driver->VoiceOwners[0], nullptr);
         }},
        {"a voice above 24 changes nothing", Asm().Command(0xAA, {25}),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.Voice, 0);
             // The refused number must leave both sides alone: the track's voice and the owner
             // table have to agree.
             EXPECT_EQ(r.F.Driver->VoiceOwners[0], &r.Track);
         }},
        {"pitch modulation on voice 4 does nothing", Asm().Command(0xAA, {4}).Command(0xB2),
         [](const FRun& r) { EXPECT_EQ(r.Track.VoiceSwitches, 0); }},
        {"pitch modulation on voice 5", Asm().Command(0xAA, {5}).Command(0xB2),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.VoiceSwitches, SoundSwitchPitchModulation);
             // Each switch has its own register request: 0x1000 for pitch modulation, 0x2000 for
             // noise and 0x4000 for reverb.
             EXPECT_TRUE(r.Track.RegisterRequests & 0x1000);
         }},
        {"pitch modulation off on voice 5", Asm().Command(0xAA, {5}).Command(0xB2).Command(0xB3),
         [](const FRun& r) { EXPECT_EQ(r.Track.VoiceSwitches, 0); }},
        {"noise with a clock", Asm().Command(0xB4, {0x21}),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Player.NoiseClock, 0x21);
             EXPECT_EQ(r.Track.VoiceSwitches, SoundSwitchNoise);
             EXPECT_TRUE(r.Track.RegisterRequests & 0x2000);
             // The clock belongs to the whole processor and not to a voice, so it is written at
             // once to the control register, in bits 8 to 13: 0x21 becomes 0x2100.
             EXPECT_EQ(r.F.Processor.Writes().back().Address, SoundControl);
             EXPECT_EQ(r.F.Processor.Writes().back().Value & 0x3F00, 0x2100);
         }},
        {"noise with a clock step wraps at 64", Asm().Command(0xB4, {0x30}).Command(0xB5, {0x15}),
         [](const FRun& r) { EXPECT_EQ(r.Player.NoiseClock, 0x05); }},
        {"noise on and off", Asm().Command(0xB6).Command(0xB7),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.VoiceSwitches, 0);
             // Turning the switch off asks for the register as well; without that the voice would
             // keep making noise.
             EXPECT_TRUE(r.Track.RegisterRequests & 0x2000);
         }},
        {"reverb settings", Asm().Command(0xB8, {0x20, 0x10, 0xF0}),
         [](const FRun& r)
         {
             // The depth is scaled by 256, while delay and feedback are kept as given. The
             // settings go to the player and also to the driver's current reverb.
             EXPECT_EQ(r.Player.ReverbDepth, 0x2000);
             EXPECT_EQ(r.Player.ReverbDelay, 0x10);
             EXPECT_EQ(r.Player.ReverbFeedback, 0xF0);
             EXPECT_EQ(r.F.Driver->Reverb.Depth, 0x2000);
             // Preset 4 was set before the run. The command has no operand for a preset and must
             // not reset it.
             EXPECT_EQ(r.F.Driver->Reverb.Preset, 4) << "the current preset";
         },
         [](const FRun& r) { r.F.Driver->SetReverb(4, 0, 0, 0); }},
        {"reverb on and off", Asm().Command(0xBA),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.VoiceSwitches, SoundSwitchReverb);
             EXPECT_TRUE(r.Track.RegisterRequests & 0x4000);
         }},
    });
}

TEST(SoundCommands, ReverbOnAnEffectChannel)
{
    struct FCase
    {
        const char* Name;
        bool EffectsTakeReverb;
        std::uint16_t SetFlags;
        bool On;
    };
    // Two permissions are needed together: the driver's flag for effects and the absence of the
    // set's own refusal. Each of the last two rows takes away one of them.
    const FCase cases[] = {
        {"allowed", true, 0, true},
        {"effects may not take reverb", false, 0, false},
        {"the set's channels never take reverb", true, SoundSequenceNoReverb, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FSequencerFixture f;
        Support::FSedsWriter writer = Support::EffectSetWriter(2, 1, 5);
        writer.Flags = c.SetFlags;
        writer.Effects[0].First = Asm().Command(0xBA).Rest(4).End();
        const FSoundSequence set = Support::ParseEffectSetFixture(writer);
        ASSERT_TRUE(f.Driver->AddSequence(set));
        // The flag is only ever cleared here, so the rows that allow reverb rely on a new driver
        // having it set.
        if (!c.EffectsTakeReverb)
            f.Driver->Flags = static_cast<std::uint16_t>(f.Driver->Flags & ~SoundDriverEffectsTakeReverb);
        // The upper 16 bits name the set and the lower ones the effect: this is effect 0 of set 2.
        f.Driver->PlayEffectAuto(2 << 16);
        FSoundPlayer& effects = f.Driver->EffectsPlayer();
        f.Driver->RunTracks(effects);
        EXPECT_EQ(effects.Tracks[12].VoiceSwitches == SoundSwitchReverb, c.On);
        // The fixture is declared before the set and so outlives it. Taking the set out here
        // happens while its bytes still exist.
        f.Driver->RemoveSequence(set);
    }
}

// Envelope.

TEST(SoundCommands, Envelope)
{
    // Every case but for its own commands starts with no register requests, so the mask shows
    // exactly which registers a command marks. A rate and a mode that share a register share a
    // bit: attack and sustain rates make 0x50, decay and level 0x120, and the three modes 0xD0.
    RunCases({
        {"modes", Asm().Command(0xC1, {5, 3, 7}),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.AttackMode, 5);
             EXPECT_EQ(r.Track.SustainMode, 3);
             EXPECT_EQ(r.Track.ReleaseMode, 7);
             // The one command for all three modes marks all five envelope bits, more than the
             // 0xD0 of the single mode commands.
             EXPECT_EQ(r.Track.RegisterRequests & 0x1F0, 0x1F0);
         },
         [](const FRun& r) { r.Track.RegisterRequests = 0; }},
        {"rates and level",
         Asm().Command(0xC2, {0x11}).Command(0xC3, {0x2}).Command(0xC4, {0x33}).Command(0xC6, {0x9}),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.AttackRate, 0x11);
             EXPECT_EQ(r.Track.DecayRate, 0x2);
             EXPECT_EQ(r.Track.SustainRate, 0x33);
             EXPECT_EQ(r.Track.SustainLevel, 0x9);
             EXPECT_EQ(r.Track.RegisterRequests, 0x170);
         },
         [](const FRun& r) { r.Track.RegisterRequests = 0; }},
        {"release rate is the instrument's too", Asm().Command(0xC5, {0x1C}),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.ReleaseRate, 0x1C);
             // Both copies change together, so the instrument's release rate cannot bring the old
             // value back.
             EXPECT_EQ(r.Track.InstrumentReleaseRate, 0x1C);
             EXPECT_EQ(r.Track.RegisterRequests, SoundRegistersRelease);
         },
         [](const FRun& r) { r.Track.RegisterRequests = 0; }},
        {"decay and level", Asm().Command(0xC7, {4, 6}),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.DecayRate, 4);
             EXPECT_EQ(r.Track.SustainLevel, 6);
             EXPECT_EQ(r.Track.RegisterRequests, 0x120);
         },
         [](const FRun& r) { r.Track.RegisterRequests = 0; }},
        {"modes one by one", Asm().Command(0xC8, {1}).Command(0xC9, {2}).Command(0xCA, {3}),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.AttackMode, 1);
             EXPECT_EQ(r.Track.SustainMode, 2);
             EXPECT_EQ(r.Track.ReleaseMode, 3);
             EXPECT_EQ(r.Track.RegisterRequests, 0xD0);
         },
         [](const FRun& r) { r.Track.RegisterRequests = 0; }},
    });
}

// Pitch, volume and pan.

TEST(SoundCommands, PitchAndPortamento)
{
    // The detune steps add up in different units: 1 * 32, then 2 * 32, then -1 * 8, then the
    // 16-bit number 0x0102 with its high byte first, 346 in all. The endless slide is toggled
    // three times and so ends up on.
    RunCases({
        {"detune", Asm().Command(0xD0, {0xFE}),
         [](const FRun& r)
         {
             // One unit of the operand is 32 detune units, and the operand is signed: 0xFE is -2.
             EXPECT_EQ(r.Track.Detune, -64);
             EXPECT_TRUE(r.Track.Requests & SoundRequestPitch);
         }},
        {"detune steps",
         Asm().Command(0xD0, {1}).Command(0xD1, {2}).Command(0xD2, {0xFF}).Command(0xD3, {0x01, 0x02}),
         [](const FRun& r) { EXPECT_EQ(r.Track.Detune, 32 + 64 - 8 + 0x102); }},
        {"pitch slide: semitones over sequencer ticks", Asm().Command(0xD4, {4, 0xFE}),
         [](const FRun& r)
         {
             EXPECT_TRUE(r.Track.SlideFlags & SoundSlidePitch);
             EXPECT_EQ(r.Track.PitchSlideCount, 4);
             // Two semitones down over 4 ticks is half a semitone per tick, in the format with the
             // semitone in the top byte.
             EXPECT_EQ(r.Track.PitchSlideStep, -(2 << 24) / 4);
         }},
        {"a pitch slide of nothing stops the slide", Asm().Command(0xD4, {4, 2}).Command(0xD4, {0, 2}),
         [](const FRun& r) { EXPECT_FALSE(r.Track.SlideFlags & SoundSlidePitch); }},
        {"endless slides toggle", Asm().Command(0xD5).Command(0xD5).Command(0xD5),
         [](const FRun& r) { EXPECT_EQ(r.Track.SlideFlags, SoundSlidePitchEndless); }},
        {"the slide stops", Asm().Command(0xD4, {4, 2}).Command(0xDC),
         [](const FRun& r) { EXPECT_FALSE(r.Track.SlideFlags & SoundSlidePitch); }},
        {"portamento on and off", Asm().Command(0xD6, {5}),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.PortamentoTime, 5);
             EXPECT_TRUE(r.Track.SlideFlags & SoundSlidePortamento);
         }},
        {"portamento glides from the previous note", Asm().Command(0xD6, {4}).Note(0x40, 4, 6),
         [](const FRun& r)
         {
             // The previous note is 0 at the start: the glide runs from it to 64.
             EXPECT_EQ(r.Track.PitchSlideCount, 4);
             // The pitch starts at the previous note, which is 0, so only the tuning is left in
             // it. Reaching 64 in 4 ticks takes 16 semitones a tick.
             EXPECT_EQ(r.Track.Pitch, r.Track.Tuning * 65536);
             EXPECT_EQ(r.Track.PitchSlideStep, (64 << 24) / 4);
             // The new note is recorded at once, so the next glide starts from it.
             EXPECT_EQ(r.Track.PreviousNote, 64);
         }},
    });
}

TEST(SoundCommands, TrackVolumeAndPan)
{
    // The volume starts at 0x7F and the pan at 0x40. A volume step of 0x10 gives 0x8F, and
    // clearing the top bit leaves 0x0F, so it wraps to a quiet value and is not held at the
    // maximum.
    RunCases({
        {"track volume", Asm().Command(0xE0, {0x40}),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.TrackVolume, 0x40 << 24);
             EXPECT_TRUE(r.Track.Requests & SoundRequestVolume);
         }},
        {"a track volume step clears the top bit", Asm().Command(0xE1, {0x10}),
         [](const FRun& r) { EXPECT_EQ(r.Track.TrackVolume, 0x0F000000); }},
        {"track volume slide", Asm().Command(0xE2, {4, 0x3F}),
         [](const FRun& r)
         {
             EXPECT_TRUE(r.Track.SlideFlags & SoundSlideVolume);
             EXPECT_EQ(r.Track.VolumeSlideCount, 4);
             // From 0x7F down to 0x3F is 0x40 units, so each of the 4 steps takes 0x10.
             EXPECT_EQ(r.Track.VolumeSlideStep, ((0x3F << 24) - (0x7F << 24)) / 4);
         }},
        {"a slide to the volume it has does nothing", Asm().Command(0xE2, {4, 0x7F}),
         [](const FRun& r) { EXPECT_FALSE(r.Track.SlideFlags & SoundSlideVolume); }},
        {"a note volume envelope starts with each note",
         Asm().Command(0xF8, {0x20, 8, 0x60}).Note(0x40, 0, 6),
         [](const FRun& r)
         {
             // The command stores the start and the note puts it to use: the volume jumps to 0x20
             // and climbs 0x40 units in 8 steps, 8 units each, to 0x60.
             EXPECT_EQ(r.Track.NoteEnvelopeStart, 0x2000);
             EXPECT_EQ(r.Track.TrackVolume, 0x20 << 24);
             EXPECT_EQ(r.Track.VolumeSlideCount, 8);
             EXPECT_EQ(r.Track.VolumeSlideStep, (0x40 << 24) / 8);
             EXPECT_TRUE(r.Track.SlideFlags & SoundSlideVolume);
         }},
        {"an envelope from a to a is off", Asm().Command(0xF8, {0x20, 8, 0x20}),
         [](const FRun& r) { EXPECT_FALSE(r.Track.SlideFlags & SoundSlideNoteEnvelope); }},
        {"the track volume ends the envelope", Asm().Command(0xF8, {0x20, 8, 0x60}).Command(0xE0, {1}),
         [](const FRun& r) { EXPECT_EQ(r.Track.SlideFlags, 0); }},
        {"pan", Asm().Command(0xE8, {0x20}),
         [](const FRun& r)
         {
             // Pan has 8 fraction bits and 15 bits in all. Adding the step 0x50 to the middle,
             // 0x40, gives 0x9000, which is cut to 0x1000.
             EXPECT_EQ(r.Track.Pan, 0x2000);
             EXPECT_TRUE(r.Track.Requests & SoundRequestVolume);
         }},
        {"pan step keeps 15 bits", Asm().Command(0xE9, {0x50}),
         [](const FRun& r) { EXPECT_EQ(r.Track.Pan, (0x5000 + 0x4000) & 0x7FFF); }},
    });
}

// 0xEA both ways: with the switch the slide ends on its target; without it, on the difference.
TEST(SoundCommands, PanSlideEndsOnTheTargetOrTheDifference)
{
    // The first of the two fixture switches selects the behaviour; the second stays on.
    for (const std::uint8_t fix : {1, 0})
    {
        SCOPED_TRACE(int(fix));
        Support::FSequencerFixture f({fix, 1});
        FSoundPlayer& player = f.Play({{}, Asm().Command(0xEA, {3, 0x50}).Rest(50).End()});
        FSoundTrack& t = player.Tracks[1];
        f.Driver->RunTracks(player);
        EXPECT_EQ(t.PanSlideCount, 3);
        // The middle is 0x40 and the target 0x50, so the difference is 0x10 and a step is 4096 / 3
        // = 1365.
        EXPECT_EQ(t.PanSlideStep, 0x10 * 256 / 3);
        for (int i = 0; i < 3; ++i)
            f.Driver->StepTrackTimers(player);
        // Three steps of 1365 add up to 4095 and would stop at 0x4FFF. The exact values show that
        // the last step stores the end value itself.
        EXPECT_EQ(t.Pan, fix ? 0x5000 : 0x1000);
        EXPECT_FALSE(t.SlideFlags & SoundSlidePan);
    }
}

// Modulators.

TEST(SoundCommands, Modulators)
{
    // Modulators 0, 1 and 2 are those of pitch, volume and pan, and 3 is reached only by the
    // step-by-step commands. ModulatorsOn has one bit for each by index, so modulator 3 alone
    // gives 8.
    RunCases({
        {"vibrato: squared depth over the period, kind 3", Asm().Command(0xD8, {8, 0xFC, 2}),
         [](const FRun& r)
         {
             const FSoundModulator& m = r.Track.Modulators[0];
             // The period grows faster than the operand: 8 + 64 / 64 = 9, and for 64 it is 64 + 64
             // = 128.
             const std::int32_t period = 8 + 8 * 8 / 64;
             EXPECT_EQ(m.Period, period);
             // The depth is squared but keeps its sign: 0xFC is -4, giving -4 * 4 * 16384 / 9 =
             // -29127.
             EXPECT_EQ(m.Depth, -4 * 4 * 16384 / period);
             EXPECT_EQ(m.Kind, 3);
             EXPECT_EQ(m.Target, 0);
             // The delay is four times its operand, and the counter starts full so that the first
             // note waits as well.
             EXPECT_EQ(m.Delay, 8);
             EXPECT_EQ(m.DelayCounter, 8);
             EXPECT_EQ(m.Flags, SoundModulatorOn | SoundModulatorRestartWithNote);
             EXPECT_EQ(r.Track.ModulatorsOn, 1);
         }},
        {"tremolo: plain depth, kind 2", Asm().Command(0xE4, {64, 3, 0}),
         [](const FRun& r)
         {
             const FSoundModulator& m = r.Track.Modulators[1];
             EXPECT_EQ(m.Period, 64 + 64);
             // Tremolo takes the depth as it is, in the top byte, and spreads it over the period
             // of 128.
             EXPECT_EQ(m.Depth, (3 << 24) / 128);
             EXPECT_EQ(m.Kind, 2);
             EXPECT_EQ(m.Target, 1);
             EXPECT_EQ(r.Track.ModulatorsOn, 2);
         }},
        {"pan modulation, kind 3", Asm().Command(0xEC, {1, 1, 0}),
         [](const FRun& r)
         {
             EXPECT_EQ(r.Track.Modulators[2].Kind, 3);
             EXPECT_EQ(r.Track.Modulators[2].Target, 2);
         }},
        {"a depth of 0 sets nothing up", Asm().Command(0xD8, {8, 0, 2}),
         [](const FRun& r) { EXPECT_EQ(r.Track.ModulatorsOn, 0); }},
        {"fade-in", Asm().Command(0xD8, {8, 4, 0}).Command(0xD7, {1}),
         [](const FRun& r)
         {
             // Full strength is 1024. An operand of 1 reaches it in 8 steps of 128 and starts at
             // the first step, not at 0; an operand of 3, in the step-by-step case, takes 16.
             EXPECT_EQ(r.Track.Modulators[0].FadeStep, 1024 / 8);
             EXPECT_EQ(r.Track.Modulators[0].Fade, 1024 / 8);
         }},
        {"fade-in 255 changes nothing", Asm().Command(0xE4, {8, 4, 0}).Command(0xE3, {255}),
         [](const FRun& r) { EXPECT_EQ(r.Track.Modulators[1].Fade, 1024); }},
        {"general vibrato of kind 4 divides by one less", Asm().Command(0xD9, {4, 2, 4}),
         [](const FRun& r)
         {
             const FSoundModulator& m = r.Track.Modulators[0];
             EXPECT_EQ(m.Kind, 4);
             // The period is 4 + 16 / 64 = 4, and kind 4 divides by 3: 2 * 2 * 16384 / 3 = 21845.
             EXPECT_EQ(m.Depth, 2 * 2 * 16384 / 3);
             EXPECT_EQ(m.Flags, SoundModulatorOn | SoundModulatorRestartWithNote);
         }},
        {"general tremolo of kind 6 keeps the depth, no restart", Asm().Command(0xE5, {4, 2, 0x16}),
         [](const FRun& r)
         {
             const FSoundModulator& m = r.Track.Modulators[1];
             // In 0x16 the low part is the kind, 6, and bit 4 turns off the restart with each
             // note.
             EXPECT_EQ(m.Kind, 6);
             EXPECT_EQ(m.Depth, 2 << 24);
             EXPECT_EQ(m.Flags, SoundModulatorOn);
         }},
        {"general kinds past 8 are off", Asm().Command(0xED, {4, 2, 12}),
         [](const FRun& r)
         {
             // An unknown kind is replaced by 8, which is off, while the number that was asked for
             // is kept beside it.
             EXPECT_EQ(r.Track.Modulators[2].Kind, 8);
             EXPECT_EQ(r.Track.Modulators[2].NominalKind, 12);
         }},
        {"off and on",
         Asm().Command(0xE4, {8, 4, 0}).Command(0xE7).Command(0xD8, {8, 4, 0}).Command(0xDB).Command(0xE6),
         [](const FRun& r)
         {
             // 0xDB turns off the vibrato set up just before, and 0xE6 brings back the tremolo
             // that 0xE7 had turned off, with no new settings given.
             EXPECT_EQ(r.Track.ModulatorsOn, 2);
             EXPECT_EQ(r.Track.Modulators[0].Flags & SoundModulatorOn, 0);
             EXPECT_TRUE(r.Track.Modulators[1].Flags & SoundModulatorOn);
         }},
        {"step by step",
         Asm()
             .Command(0xF0, {3, 0x13, 1})
             .Command(0xF1, {8, 0x01, 0x00})
             .Command(0xF2, {5, 3})
             .Command(0xF6, {3}),
         [](const FRun& r)
         {
             // 0xF0 selects modulator 3 with its kind and target, and the commands after it apply
             // to that selection, so it has to come first.
             const FSoundModulator& m = r.Track.Modulators[3];
             EXPECT_EQ(m.NominalKind, 3);
             EXPECT_EQ(m.Kind, 3);
             EXPECT_EQ(m.Target, 1);
             EXPECT_EQ(m.Period, 9);
             // The depth comes as 16 bits, high byte first, and is not squared even for kind 3:
             // 0x100 shifted up by 16 bits, over the period of 9.
             EXPECT_EQ(m.Depth, (0x100 << 16) / 9);
             EXPECT_EQ(m.Delay, 20);
             EXPECT_EQ(m.DelayCounter, 20);
             EXPECT_EQ(m.FadeStep, 1024 / 16);
             EXPECT_EQ(m.Flags, SoundModulatorOn) << "bit 4 of the kind: no restart";
             EXPECT_EQ(r.Track.ModulatorsOn, 8);
         }},
        {"a selected modulator past 3 is kept, and nothing follows",
         Asm().Command(0xF0, {4, 2, 1}).Command(0xF1, {8, 1, 0}).Command(0xF2, {5, 3}).Command(0xF6, {4}),
         [](const FRun& r)
         {
             // The number is kept as given, so each later command has to check it before it uses
             // it as an index; that none wrote anything is seen in the periods, all still 0.
             EXPECT_EQ(r.Track.SelectedModulator, 4);
             EXPECT_EQ(r.Track.ModulatorsOn, 0);
             for (const FSoundModulator& m : r.Track.Modulators)
                 EXPECT_EQ(m.Period, 0);
         }},
        {"a bit 3 kind is off", Asm().Command(0xF0, {0, 0x0A, 0}),
         [](const FRun& r)
         {
             // 0x0A is 10, which has bit 3 set and so is off. Bit 4 is clear, so the restart flag
             // is set even though the modulator is not on.
             EXPECT_EQ(r.Track.Modulators[0].Kind, 8);
             EXPECT_EQ(r.Track.Modulators[0].NominalKind, 10);
             EXPECT_EQ(r.Track.Modulators[0].Flags, SoundModulatorRestartWithNote);
         }},
        {"stop", Asm().Command(0xF6, {2}).Command(0xF7, {2}).Command(0xF7, {9}),
         [](const FRun& r) { EXPECT_EQ(r.Track.ModulatorsOn, 0); }},
    });
}

TEST(SoundCommands, EveryCommandHasAHandlerOfTheRightDispatcher)
{
    // RunVoiceCommand leaves the cursor after the opcode for bytes that are not its own; RunCommand
    // carries out its own and hands the others on.
    Support::FSequencerFixture f;
    FSoundPlayer& player = f.Play({{}, Asm().Rest(1).End()});
    // The codes that RunCommand carries out itself. A command that moves from one dispatcher to
    // the other has to be added or removed here, and the count at the end changed with it.
    const std::uint8_t runCommand[] = {0x80, 0x81, 0x8A, 0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x94, 0x95, 0x96, 0x97,
                                       0x98, 0x99, 0x9A, 0x9C, 0x9D, 0x9E, 0xA0, 0xA1, 0xA2, 0xA4, 0xA5, 0xA6,
                                       0xA7, 0xA9, 0xAA, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB4, 0xB5, 0xB6, 0xB7,
                                       0xB8, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xF5, 0xF9, 0xFD, 0xFF};
    const FBytes operands = {0x01, 0x01, 0x01, 0x80};
    // The counter is wider than a byte, since a byte would wrap from 0xFF to 0 and the loop would
    // never end.
    for (std::uint32_t code = 0x80; code <= 0xFF; ++code)
    {
        SCOPED_TRACE(code);
        const auto c = static_cast<std::uint8_t>(code);
        const bool own = std::find(std::begin(runCommand), std::end(runCommand), c) != std::end(runCommand);
        // A copy for each code, so that one command's changes to the track do not reach the next.
        // The player is shared by them all.
        FSoundTrack t = player.Tracks[1];
        t.Voice = SoundNoVoice;
        // The opcode is not in this buffer: position 0 stands for the place right after it.
        const FSoundCursor cursor = FSoundCursor::At(FByteSpan(operands), 0);
        const FSoundCursor voice = f.Driver->RunVoiceCommand(c, player, t, cursor);
        // Codes that are neither listed nor without operands are run but not checked, because a
        // voice command moves the cursor on past its operands.
        if (own || !SoundCommandOperandCount(c))
        {
            EXPECT_EQ(voice.Position, 0u) << "not a voice command";
        }
    }
    EXPECT_EQ(std::size(runCommand), 46u);
}

} // namespace
} // namespace Varnoth
