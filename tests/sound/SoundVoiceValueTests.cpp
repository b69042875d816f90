// The values the driver writes into the voice registers, and the order and form of its writes.

#include "core/formats/WaveMusic.h"
#include "core/sound/SoundVoiceValues.h"
#include "tests/support/sound/SequencerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

TEST(SoundVoiceValues, PitchRegisterThroughTheTables)
{
    // The fixture's pitch table holds 0x1000 × 2^(semitone / 12) for the octave of shift 0 (octave 6).
    const FSoundDriverTables tables = Support::FullDriverTables().BuildTables();
    struct FCase
    {
        const char* Name;
        std::uint16_t Pitch;
        bool Switch;
        std::uint16_t Expected;
    };
    // The high byte of a pitch is the semitone and the low byte the fraction. Semitone 96 is two
    // octaves above the table's own, and 0x1000 << 2 loses its only set bit in the 14-bit mask.
    // The switch takes effect from 84 * 256 = 21504, one above the case that still uses the
    // tables. For 0x8500 the semitone 0x85 keeps 7 bits and becomes 5, in octave 0, hence the
    // shift by 6.
    const FCase cases[] = {
        {"semitone 72 is the table's own octave", 72 * 256, false, 0x1000},
        {"an octave down halves", 60 * 256, false, 0x800},
        {"six octaves down", 0, false, 0x1000 >> 6},
        {"a half semitone up", 72 * 256 + 128, false, tables.PitchEntry(0, 128)},
        {"semitone 83 and a bit", 83 * 256 + 255, false, tables.PitchEntry(11, 255)},
        {"semitone 84 shifts up one", 84 * 256, false, 0x2000},
        {"semitone 96 wraps into 14 bits", 96 * 256, false, 0x4000 & 0x3FFF},
        {"semitone 84 with the switch stays high", 84 * 256, true, 0x3FFF},
        {"21,503 with the switch goes through the tables", 21503, true, tables.PitchEntry(11, 255)},
        {"a negative pitch is not the switch's: its semitone wraps to 7 bits", 0x8500, true,
         static_cast<std::uint16_t>(tables.PitchEntry(5, 0) >> 6)},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(PitchRegisterOf(tables, c.Pitch, c.Switch), c.Expected) << c.Name;
}

TEST(SoundVoiceValues, VolumesAcrossPans)
{
    // Full track volume (127 × 2^24: t = 0x7F00), note volume 0x4000, full song volume.
    const std::int32_t a = ((0x4000 * 0x7F00) >> 15) * 0x7F00 >> 16;
    // The first product is 16384 * 32512 >> 15 = 16256, and the second is 16256 * 32512 >> 16 =
    // 8064. The side volumes below are scaled from this value, so it is checked before the table
    // is built.
    ASSERT_EQ(a, 8064);
    struct FCase
    {
        const char* Name;
        FVoiceVolumeInputs In;
        FVoiceVolumes Expected;
    };
    // Builds inputs at full track and song volume that differ only in the pan; the variants below
    // change single fields of the result.
    const auto at = [](std::uint16_t pan)
    {
        FVoiceVolumeInputs in;
        in.TrackVolume = 127 << 24;
        in.NoteVolume = 0x4000;
        in.PlayerVolume = 127 << 24;
        in.Pan = pan;
        return in;
    };
    // At the centre a side gets 8064 * 0x5A00 / 32768 = 5670, and at full left the left side gets
    // 8064 * 0x7F00 / 32768 = 8001.
    const auto side = [a](std::int32_t scale) { return static_cast<std::uint16_t>(a * scale / 32768); };
    FVoiceVolumeInputs mono = at(0);
    mono.TwoSides = false;
    FVoiceVolumeInputs modulated = at(0x4000);
    modulated.PanOffset = -0x2000;
    // The player's offset counts in the upper 16 bits, unlike PanOffset. The sum is 0x4000 -
    // 0x2000 - 0x3000 = -0x1000, which clamps to 0, full left.
    modulated.PlayerPanOffset = -0x3000 * 65536;
    FVoiceVolumeInputs tremolo = at(0x4000);
    tremolo.VolumeOffset = 0x4000; // half the volume off
    FVoiceVolumeInputs loud = at(0x4000);
    loud.TrackVolume = 0x7FFFFFFF;
    loud.VolumeOffset = -0x7FFF; // would double it: clamped at 0x7FFF
    // Each half of the pan range is a straight line between 0, 0x5A00 and 0x7F00. At 0x2000 the
    // left scale is 0x7F00 - 0x1280 = 0x6C80 and the right is 0x2D00. The pan stops at 0x7F00, so
    // full right does not silence the left side: its scale is 0x100 * 0x5A00 / 16384 = 360, which
    // gives a volume of 88.
    const FCase cases[] = {
        {"centre", at(0x4000), {side(0x5A00), side(0x5A00)}},
        {"full left", at(0), {side(0x7F00), 0}},
        {"half left", at(0x2000), {side(0x7F00 - 0x2000 * 0x2500 / 16384), side(0x2000 * 0x5A00 / 16384)}},
        {"full right",
         at(0x7F00),
         {side((0x2D000000 - 0x7F00 * 0x5A00) / 16384),
          side(0x7F00 - (0x12800000 - 0x7F00 * 0x2500) / 16384)}},
        {"past the right is the right",
         at(0x7FFF),
         {side((0x2D000000 - 0x7F00 * 0x5A00) / 16384),
          side(0x7F00 - (0x12800000 - 0x7F00 * 0x2500) / 16384)}},
        {"a pan above 0x7FFF reads as full right",
         at(0x9000),
         {side((0x2D000000 - 0x7F00 * 0x5A00) / 16384),
          side(0x7F00 - (0x12800000 - 0x7F00 * 0x2500) / 16384)}},
        {"mono: both sides as the centre whatever the pan", mono, {side(0x5A00), side(0x5A00)}},
        {"offsets move the pan and clamp at 0", modulated, {side(0x7F00), 0}},
        {"tremolo takes from the volume",
         tremolo,
         {static_cast<std::uint16_t>(((0x4000 * 0x3F80 >> 15) * 0x7F00 >> 16) * 0x5A00 / 32768),
          static_cast<std::uint16_t>(((0x4000 * 0x3F80 >> 15) * 0x7F00 >> 16) * 0x5A00 / 32768)}},
        {"the track volume clamps at 0x7FFF",
         loud,
         {static_cast<std::uint16_t>(((0x4000 * 0x7FFF >> 15) * 0x7F00 >> 16) * 0x5A00 / 32768),
          static_cast<std::uint16_t>(((0x4000 * 0x7FFF >> 15) * 0x7F00 >> 16) * 0x5A00 / 32768)}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const FVoiceVolumes v = VoiceVolumesOf(c.In);
        EXPECT_EQ(v.Left, c.Expected.Left);
        EXPECT_EQ(v.Right, c.Expected.Right);
        EXPECT_EQ(v.Left & 0x8000, 0) << "a fixed volume";
    }
}

TEST(SoundVoiceValues, EnvelopePacking)
{
    // Got is computed while the table is built, so the loop only compares.
    struct FCase
    {
        const char* Name;
        std::uint16_t Got;
        std::uint16_t Expected;
    };
    // Each function takes the old register value and replaces only its own bits. Mode 5 selects
    // the exponential form and mode 3 the decreasing one. For sustain, 0x7F << 6 = 0x1FC0 joins
    // the kept low six bits and bit 15 to make 0x9FFF. For release, 0x1B with the exponential bit
    // 32 is 0x3B, which gives 0xFFFB.
    const FCase cases[] = {
        {"linear attack keeps the low byte", PackAttack(0x12AB, 0x35, 1), 0x35AB},
        {"exponential attack sets the top bit", PackAttack(0x12AB, 0x35, 5), 0xB5AB},
        {"decay into bits 4-7", PackDecay(0xFFFF, 0x3), 0xFF3F},
        {"sustain level into bits 0-3", PackSustainLevel(0x1234, 0xA), 0x123A},
        {"sustain rate and mode", PackSustain(0x003F, 0x7F, 5),
         static_cast<std::uint16_t>(0x1FC0 | 0x3F | 0x8000)},
        {"sustain mode 3 decreases", PackSustain(0xFFFF, 0, 3), static_cast<std::uint16_t>(0x3F | 0x4000)},
        {"release rate and exponential mode", PackRelease(0xFFFF, 0x1B, 5),
         static_cast<std::uint16_t>(0xFFC0 + 32 + 0x1B)},
        {"linear release", PackRelease(0x0000, 0x06, 1), 0x0006},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(c.Got, c.Expected) << c.Name;
}

// The register writes of one tick for a voice's owner, request bit by request bit, in order.
TEST(SoundVoiceValues, RegisterWritesFollowTheRequests)
{
    Support::FSequencerFixture f;
    FSoundPlayer& player = f.Play({{}, Support::FCommandStreamAssembler().Rest(100).End()});
    // One tick lets the track start before its fields are overwritten; the writes expected below
    // go to voice 0.
    f.Driver->Tick();
    FSoundTrack& t = player.Tracks[1];
    // The values differ from field to field, so a write that takes the wrong field or goes to the
    // wrong register shows up.
    t.VolumeLeft = 0x1111;
    t.VolumeRight = 0x2222;
    t.PitchRegister = 0x0333;
    t.StartAddress = 0x4440;
    t.LoopAddress = 0x0550;
    t.AttackRate = 0x11;
    t.AttackMode = 5;
    t.DecayRate = 2;
    t.SustainRate = 3;
    t.SustainMode = 1;
    t.ReleaseRate = 4;
    t.ReleaseMode = 1;
    t.SustainLevel = 7;
    t.VoiceSwitches = SoundSwitchReverb | SoundSwitchNoise;
    t.RegisterRequests = 0x1FD | 0x6000;
    // With no key-on pending, the call must not write the key-on registers.
    f.Driver->KeyOnMask = 0;
    // Forgets the accesses of the start and the tick, so that the list holds only what
    // WriteVoiceRegisters does.
    f.Processor.Accesses.clear();
    f.Driver->WriteVoiceRegisters();
    using A = Support::FSoundAccess;
    const std::uint32_t v = SoundVoiceRegister(0, 0);
    // The track keeps byte addresses while the registers count units of 8 bytes, so 0x4440 becomes
    // 0x888 and 0x0550 becomes 0xAA.
    std::vector<A> expected = {
        A::Write(v + SoundVoiceVolumeLeft, 0x1111),
        A::Write(v + SoundVoiceVolumeRight, 0x2222),
        A::Write(v + SoundVoicePitch, 0x0333),
        A::Write(v + SoundVoiceStartAddress, 0x4440 / 8),
        A::Write(v + SoundVoiceRepeatAddress, 0x0550 / 8),
    };
    std::uint16_t e1 = f.Processor.State().Register(v + SoundVoiceEnvelope1);
    std::uint16_t e2 = f.Processor.State().Register(v + SoundVoiceEnvelope2);
    // Each part is read from the register, then written.
    const std::vector<A>& got = f.Processor.Accesses;
    // Without this check the slice of five entries below could run past the end.
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(std::vector<A>(got.begin(), got.begin() + 5), expected);
    std::vector<A> envelope;
    // Picks the envelope accesses out of the rest, leaving aside the noise and reverb registers.
    for (std::size_t i = 5; i < got.size(); ++i)
        if (got[i].Address == v + SoundVoiceEnvelope1 || got[i].Address == v + SoundVoiceEnvelope2)
            envelope.push_back(got[i]);
    // Five parts, each a read followed by a write, so even entries hold the value read and odd
    // ones the value written. Attack, decay and sustain level share the first register, and
    // sustain and release the second. Each write is checked against the value read just before it,
    // so no part may undo another.
    ASSERT_EQ(envelope.size(), 10u);
    (void)e1;
    (void)e2;
    EXPECT_EQ(envelope[1].Value, PackAttack(envelope[0].Value, 0x11, 5));
    EXPECT_EQ(envelope[3].Value, PackDecay(envelope[2].Value, 2));
    EXPECT_EQ(envelope[5].Value, PackSustain(envelope[4].Value, 3, 1));
    EXPECT_EQ(envelope[7].Value, PackRelease(envelope[6].Value, 4, 1));
    EXPECT_EQ(envelope[9].Value, PackSustainLevel(envelope[8].Value, 7));
    EXPECT_EQ(envelope[8].Kind, Support::ESoundAccessKind::Read);
    // The two sets whose change was asked for, from every owned voice's switches.
    const std::vector<A> writes = f.Processor.Writes();
    const auto find = [&writes](std::uint32_t address)
    {
        return std::find_if(writes.begin(), writes.end(),
                            [address](const A& a) { return a.Address == address; });
    };
    ASSERT_NE(find(SoundNoiseLow), writes.end());
    // Bit 0 stands for voice 0. The low register covers voices 0 to 15 and the high one those
    // above, which is written even though it holds 0.
    EXPECT_EQ(find(SoundNoiseLow)->Value, 1);
    EXPECT_EQ(find(SoundReverbOnLow)->Value, 1);
    EXPECT_EQ(find(SoundReverbOnHigh)->Value, 0);
    EXPECT_EQ(find(SoundPitchModulationLow), writes.end()) << "not asked for";
    EXPECT_EQ(find(SoundKeyOnLow), writes.end()) << "no key-on";
    // Requests are used up by the call, so the next one does not repeat these writes.
    EXPECT_EQ(t.RegisterRequests, 0);
}

TEST(SoundVoiceValues, KeyOffsGiveChangedVoicesAQuickRelease)
{
    Support::FSequencerFixture f;
    // Voice 17 has changed owner and voice 2 only ends its note. Both must be keyed off, but only
    // voice 17 gets a new release.
    f.Driver->OwnerChangedMask = 1u << 17;
    f.Driver->KeyOffMask = 1u << 2;
    // With all bits set beforehand, the write shows which ones survive: the low six become 6, a
    // linear release at rate 6, and the rest stay, giving 0xFFC6.
    f.Processor.WriteRegister(SoundVoiceRegister(17, SoundVoiceEnvelope2), 0xFFFF);
    f.Processor.Accesses.clear();
    f.Driver->FinishKeyOffs();
    using A = Support::FSoundAccess;
    // The release must be written before the key-off that starts it. Voice 17 is bit 1 of the high
    // register, as 17 - 16 = 1.
    EXPECT_EQ(f.Processor.Writes(),
              (std::vector<A>{A::Write(SoundVoiceRegister(17, SoundVoiceEnvelope2), (0xFFFF & 0xFFC6) | 6),
                              A::Write(SoundKeyOffLow, 1u << 2), A::Write(SoundKeyOffHigh, 1u << 1)}));
    EXPECT_EQ(f.Driver->OwnerChangedMask, 0u);
    EXPECT_EQ(f.Driver->KeyOffMask, 0u);
    // The second call finds both masks empty and must not touch the registers at all, not even to
    // read them.
    f.Processor.Accesses.clear();
    f.Driver->FinishKeyOffs();
    EXPECT_TRUE(f.Processor.Accesses.empty()) << "nothing to key off";
}

// The voice update: volumes and pitch from the track and the player; a replacement recording silences
// the song's voices while no track is muted.
TEST(SoundVoiceValues, VoiceUpdateFromTheTrack)
{
    Support::FSequencerFixture f({1, 0});
    FSoundPlayer& player = f.Play({{}, Support::FCommandStreamAssembler().Rest(100).End()});
    FSoundTrack& t = player.Tracks[1];
    t.Requests = SoundRequestVolume | SoundRequestPitch;
    // The semitone is in the top byte and its fraction in the next, so the upper 16 bits are
    // 0x6005. The modulation of -5 brings them back to 0x6000 = 96 * 256, the pitch expected
    // below.
    t.Pitch = (96 << 24) + (5 << 16);
    t.PitchModulation = -5;
    player.PitchOffset.Value = 0;
    // Cleared so that the bits found afterwards come from this update alone.
    t.RegisterRequests = 0;
    f.Driver->UpdateTrackVoices(player);
    EXPECT_EQ(t.PitchRegister, PitchRegisterOf(f.Driver->Tables, 96 * 256, false));
    EXPECT_EQ(t.RegisterRequests, SoundRegistersVolume | SoundRegistersPitch);
    EXPECT_EQ(t.Requests, 0);
    EXPECT_NE(t.VolumeLeft, 0);

    // An empty recording is enough, because its presence alone silences the track.
    player.Song->Replacement = std::make_shared<FWaveMusic>();
    // The previous update cleared the requests, so the volume has to be asked for again before
    // each call.
    t.Requests = SoundRequestVolume;
    f.Driver->UpdateTrackVoices(player);
    EXPECT_EQ(t.VolumeLeft, 0);
    EXPECT_EQ(t.VolumeRight, 0);
    // A single mute bit is enough to bring back this track's volume, although the replacement is
    // still set.
    player.MuteMask = 1;
    t.Requests = SoundRequestVolume;
    f.Driver->UpdateTrackVoices(player);
    EXPECT_NE(t.VolumeLeft, 0) << "with a track muted the song's own voices are heard";
}

} // namespace
} // namespace Varnoth
