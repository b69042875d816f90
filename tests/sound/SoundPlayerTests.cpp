/*
 * Binds songs and starts effects on a sound driver, then reads the result straight from the fields
 * of its players, tracks and voice tables. No test runs a sequencer tick: a fade shows up as the
 * step, count and target it was given, and state that a tick would produce is written by hand. Two
 * numberings meet in the voice table: song track t sits on voice t - 1 and effect channel c on
 * voice c + 8, so a song of more than eight voiced tracks shares voices with the effects. Request
 * words and masks accumulate, so many tests zero them right before the call they check.
 */
#include "core/formats/WaveMusic.h"
#include "core/sound/SoundDriver.h"
#include "tests/support/sound/RecordingSoundProcessor.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"

#include <gtest/gtest.h>

#include <memory>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A started driver with a bank of id 5 and two effect sets, 1 (four effects) and 2 (one effect), and
// songs on demand.
class SoundPlayerTest : public ::testing::Test
{
  protected:
    // Members are built in declaration order, not in the order of this list. Processor is declared
    // above Driver, so it exists when Create receives it and is destroyed after the driver.
    SoundPlayerTest()
        : Driver(FSoundDriver::Create(Processor, Support::FullDriverTables().BuildTables(), {})),
          Bank(Support::MakeBank(5, 0x800)), SetOne(Support::MakeEffectSet(1, 4, 5)),
          SetTwo(Support::MakeEffectSet(2, 1, 5))
    {
        Slot = Driver->LoadInstrumentBank(Bank, 0);
        EXPECT_TRUE(Driver->AddSequence(SetOne));
        EXPECT_TRUE(Driver->AddSequence(SetTwo));
    }

    // Binds a song of id 0x77 that names bank 5, the bank the constructor loaded. The song is
    // bound but not playing until PlaySequence. Each call takes one of the driver's four song
    // players, so a test that binds in a loop has to remove the song again.
    FSoundPlayer& Bind(std::size_t tracks = 4)
    {
        FSoundPlayer* player = Driver->AddSong(Support::MakeSong(0x77, tracks, 5));
        EXPECT_NE(player, nullptr);
        return *player;
    }

    // Takes the channel's index in the effects player, not the number callers pass to
    // PlayEffectOnChannel, which maps differently: caller channel 2 lands on index 10.
    FSoundTrack& Channel(std::size_t c) { return Driver->EffectsPlayer().Tracks[c]; }

    Support::FRecordingSoundProcessor Processor;
    std::unique_ptr<FSoundDriver> Driver;
    FInstrumentBank Bank;
    FSoundSequence SetOne;
    FSoundSequence SetTwo;
    FSoundBankSlot* Slot = nullptr;
};

// Packs the id the way the driver takes it, the set in the upper 16 bits and the number in the
// lower: Effect(1, 2) is 0x10002.
constexpr std::int32_t Effect(std::int32_t set, std::int32_t number)
{
    return set << 16 | number;
}

// Songs.

TEST_F(SoundPlayerTest, FourSongsAtMost)
{
    std::vector<FSoundPlayer*> players;
    for (int i = 0; i < 4; ++i)
        players.push_back(Driver->AddSong(Support::MakeSong(static_cast<std::uint16_t>(i), 2)));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(players[i], &Driver->Players[i]);
    EXPECT_EQ(Driver->AddSong(Support::MakeSong(9, 2)), nullptr) << "a fifth song";
    EXPECT_EQ(Driver->AddSong(nullptr), nullptr);
    // Four songs plus the effects player, which stays in the list at its end.
    ASSERT_EQ(Driver->PlayingCount, 5u);
    EXPECT_EQ(Driver->PlayingList[0], players[3]) << "newest first";
    EXPECT_EQ(Driver->PlayingList[4], &Driver->EffectsPlayer());

    // A weak pointer, so that the test does not itself keep the song alive; with a shared one the
    // expiry check below could not hold.
    std::weak_ptr<FSoundSong> song = players[1]->Song;
    Driver->RemoveSong(*players[1]);
    EXPECT_TRUE(song.expired()) << "the player lets go of its song";
    EXPECT_EQ(Driver->PlayingCount, 4u);
    // The list was 3, 2, 1, 0, effects. Taking out player 1 closes the gap, so player 0 moves from
    // index 3 to 2.
    EXPECT_EQ(Driver->PlayingList[2], players[0]);
    EXPECT_EQ(Driver->AddSong(Support::MakeSong(10, 2)), players[1]);
}

TEST_F(SoundPlayerTest, ABoundSongIsResetAndNotPlaying)
{
    FSoundPlayer& player = Bind(3);
    EXPECT_EQ(player.InUse, 1);
    EXPECT_EQ(player.Flags, SoundPlayerSongBound);
    EXPECT_EQ(player.TrackCount, 3);
    EXPECT_EQ(player.BankId, 5);
    // One bit per track, bits 0 to 2 for three tracks.
    EXPECT_EQ(player.ActiveMask, 0x7u);
    EXPECT_EQ(player.Measure, 1);
    EXPECT_EQ(player.TicksPerBeat, 48);
    // Tempo and rate keep their whole part above 16 fraction bits, volume above 24.
    EXPECT_EQ(player.Tempo.Value, 102 << 16);
    EXPECT_EQ(player.Rate.Value, 256 << 16);
    EXPECT_EQ(player.Volume.Value, 127 << 24);
    // Whole rate times whole tempo: 256 * 102 = 26112 = 0x6600.
    EXPECT_EQ(player.TickStep, 0x6600);
    EXPECT_EQ(player.TempoAccumulator, 0x10000);

    const FSoundTrack& track = player.Tracks[1];
    // Bit 0x8000 is the one for the selected instrument: the same song track without a bank has
    // 0x401.
    EXPECT_EQ(track.Flags, 0x8401) << "active, released, its instrument selected";
    EXPECT_EQ(track.Requests, 0x170);
    EXPECT_EQ(track.Priority, 16);
    EXPECT_EQ(track.Index, 1);
    EXPECT_EQ(track.Id, 0x77);
    EXPECT_EQ(track.Pan, 0x4000);
    EXPECT_EQ(track.NoteVolume, 0x6000);
    EXPECT_EQ(track.TrackVolume, 127 << 24);
    EXPECT_EQ(track.OctaveBase, 60);
    EXPECT_EQ(track.GateRatio, 15);
    EXPECT_EQ(track.LoopDepth, -1);
    EXPECT_EQ(track.Class, ESoundClass::Music);
    EXPECT_EQ(track.Bank, Slot);
    EXPECT_EQ(track.BankId, 5);
    EXPECT_EQ(track.VoicePriority, 0x100);
    // The cursor walks the song's own bytes, not a copy, so they must stay in place for as long as
    // the song is bound.
    EXPECT_EQ(track.Cursor.Data, player.Song->Bytes.data());
    EXPECT_EQ(track.Cursor.Position, player.Song->TrackOffsets[1]);
    EXPECT_EQ(track.Cursor.Size, player.Song->Bytes.size());
    EXPECT_EQ(player.Tracks[3].Flags, 0) << "past the song's tracks";

    // Instrument 0 of the bank.
    const FInstrumentRow& row = Bank.Rows[0];
    // Sample offsets count units of 8 bytes. The start address includes the slot's base, while the
    // loop address below is relative to it: the sample's offset plus the loop's offset within the
    // sample, without the base.
    EXPECT_EQ(track.StartAddress, Slot->Base + row.SampleOffset * 8);
    EXPECT_EQ(track.LoopAddress, (row.SampleOffset + row.LoopOffset) * 8);
    EXPECT_EQ(track.AttackRate, row.AttackRate());
    EXPECT_EQ(track.ReleaseRate, row.ReleaseRate());
    EXPECT_EQ(track.InstrumentReleaseRate, row.ReleaseRate());
    EXPECT_EQ(track.SustainMode, row.SustainMode());

    // The song's reverb settings are the driver's.
    EXPECT_EQ(Driver->Reverb.Preset, player.Song->ReverbType());
}

TEST_F(SoundPlayerTest, TheVoicesOfSongTracks)
{
    // More tracks than voices: track 0 has none, tracks 1 to 24 take voices 0 to 23, and 25 to 31
    // are left over.
    FSoundPlayer& player = Bind(32);
    EXPECT_EQ(player.Tracks[0].Voice, SoundNoVoice) << "track 0 never sounds on a voice";
    for (std::uint32_t v = 0; v < 24; ++v)
    {
        EXPECT_EQ(player.Tracks[v + 1].Voice, v);
        EXPECT_EQ(Driver->VoiceOwners[v], &player.Tracks[v + 1]) << "voice " << v;
    }
    for (std::uint32_t t = 25; t < 32; ++t)
        EXPECT_EQ(player.Tracks[t].Voice, SoundNoVoice) << "track " << t;
    EXPECT_EQ(Driver->OwnerChangedMask & 0xFFFFFF, 0xFFFFFFu);
    // Track 24 holds voice 23, the last one. A new owner has to write all of its registers,
    // because the voice still has the settings of whoever used it before.
    EXPECT_EQ(player.Tracks[24].RegisterRequests, SoundRegistersAll);
}

TEST_F(SoundPlayerTest, ASongOfEmptyTracksAndOneWithoutABank)
{
    Support::FSmdsWriter writer = Support::SongWriter(3, 3, 9);
    writer.Tracks[1].clear();
    // This unloads the fixture's only bank, so there is nothing to select an instrument from.
    Driver->UnloadInstrumentBank(Slot);
    FSoundPlayer* player = Driver->AddSong(std::make_shared<FSoundSong>(Support::ParseSongFixture(writer)));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Tracks[1].Flags, 0) << "an empty track stays idle";
    // Bits 0 and 2; the empty track 1 leaves its bit clear but does not shift the tracks after it.
    EXPECT_EQ(player->ActiveMask, 0x5u);
    EXPECT_EQ(player->Tracks[2].Flags, 0x401) << "no bank: no instrument";
    EXPECT_EQ(player->Tracks[2].Bank, nullptr);
    EXPECT_EQ(player->Tracks[2].StartAddress, 0u);
}

TEST_F(SoundPlayerTest, StartingASongAtItsVolumeOrFadedIn)
{
    struct FCase
    {
        // The first two fields are the call's arguments, the rest is the volume fade expected from
        // it. A fade of 100 over 4 ticks starts at 0 with a step of (100 << 16) / 4 * 256, which
        // is 25 << 24. Dividing before the last 8 bits are added loses the remainder: three steps
        // towards 127 end 256 short of 127 << 24, so the steps alone do not hit the target
        // exactly.
        std::int32_t Volume, Ticks;
        std::int32_t Value;
        std::uint16_t Count;
        std::int32_t Step;
    };
    const FCase cases[] = {
        {127, 0, 127 << 24, 0, 0},
        {100, 0, 100 << 24, 0, 0},
        {100, 4, 0, 4, (100 << 16) / 4 * 256},
        {127, 3, 0, 3, (127 << 16) / 3 * 256},
        {0, 10, 0, 0, 0}, // already there: no fade
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "volume " << c.Volume << " over " << c.Ticks);
        FSoundPlayer& player = Bind();
        // Clears what binding requested, so that the 0x170 checked below must come from
        // PlaySequence.
        player.Tracks[1].Requests = 0;
        Driver->PlaySequence(player, c.Volume, c.Ticks);
        EXPECT_TRUE(player.IsPlaying());
        EXPECT_EQ(player.Volume.Value, c.Value);
        EXPECT_EQ(player.Volume.Count, c.Count);
        EXPECT_EQ(player.Volume.Step, c.Step);
        // The target has 8 fraction bits, against 24 in the value.
        EXPECT_EQ(player.Volume.Target, c.Volume * 256);
        // A start without a fade also asks for the volume. With ticks given this bit is absent,
        // even for volume 0 over 10, where no fade is set up.
        EXPECT_EQ(player.Tracks[1].Requests, c.Ticks == 0 ? 0x170 | SoundRequestVolume : 0x170);
        // There are five cases and four song players, so without this the last Bind would get no
        // player.
        Driver->RemoveSong(player);
    }
}

TEST_F(SoundPlayerTest, ASilencedSongResumesWhenItsVolumeRises)
{
    // The silencing itself happens at a sequencer tick; here the player is as the tick leaves it.
    FSoundPlayer& player = Bind(4);
    Driver->PlaySequence(player, 127, 0);
    Driver->FadeSequenceVolume(player, 0, 0);
    Driver->ReleaseSongVoices(player);
    player.Flags |= SoundPlayerSilenced;
    player.Tracks[1].Flags |= SoundTrackSounding;                        // resumes with a key on
    player.Tracks[2].Flags |= SoundTrackSounding | SoundTrackMuted;      // muted
    player.Tracks[3].Flags |= SoundTrackSounding | SoundTrackPercussion; // percussion
    for (FSoundTrack& track : player.Tracks)
        track.Requests = track.RegisterRequests = 0;
    // Clears the preset so that the check at the end shows resuming the song puts it back.
    Driver->Reverb.Preset = 0;

    Driver->FadeSequenceVolume(player, 0, 5);
    EXPECT_TRUE(player.Flags & SoundPlayerSilenced) << "volume 0 does not resume it";

    Driver->FadeSequenceVolume(player, 90, 5);
    EXPECT_FALSE(player.Flags & SoundPlayerSilenced);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(player.Volume.Count, 5);
    // Key-on is requested just for a track that is sounding and neither muted nor percussion; the
    // other three each miss one of these conditions.
    EXPECT_EQ(player.Tracks[1].Requests, SoundRequestKeyOn);
    EXPECT_EQ(player.Tracks[2].Requests, 0);
    EXPECT_EQ(player.Tracks[3].Requests, 0);
    EXPECT_EQ(player.Tracks[0].Requests, 0) << "not sounding";
    // The registers are a separate matter from the key-on: muted, percussion and silent tracks are
    // all marked to rewrite them, as their voices were released.
    for (std::size_t t = 0; t < 4; ++t)
        EXPECT_EQ(player.Tracks[t].RegisterRequests, SoundRegistersAll) << "track " << t;
    EXPECT_EQ(Driver->Reverb.Preset, player.Song->ReverbType()) << "its reverb again";
}

TEST_F(SoundPlayerTest, StoppingAllSongsLeavesTheEffects)
{
    FSoundPlayer& player = Bind(4);
    Driver->PlaySequence(player, 127, 0);
    // Caller channel 2 becomes pair 10 by flipping bit 3.
    Driver->PlayEffectOnChannel(Effect(1, 0), 2); // pair 10: voices 18 and 19
    Driver->StopAllSequences();
    EXPECT_FALSE(player.IsPlaying());
    for (std::uint32_t v = 0; v < 3; ++v)
        EXPECT_EQ(Driver->VoiceOwners[v], nullptr) << "voice " << v;
    EXPECT_TRUE(Driver->EffectsPlayer().IsPlaying());
    // The id -1 matches any sequence. The mask numbers effect channels, not voices: bits 10 and 11
    // here are voices 18 and 19.
    EXPECT_EQ(Driver->VoicesOfSequence(-1), 0xC00u);
    EXPECT_EQ(Driver->VoiceOwners[18], &Channel(10));
    // Stopping leaves the active mask alone, which is why PlaySequence can start the same bound
    // song again below.
    EXPECT_EQ(player.ActiveMask, 0xFu) << "stopped, not ended";

    Driver->StopSequence(player);
    Driver->PlaySequence(player, 127, 0);
    EXPECT_EQ(Driver->VoiceOwners[0], &player.Tracks[1]) << "a bound song starts again";
}

TEST_F(SoundPlayerTest, RatePitchAndPan)
{
    FSoundPlayer& player = Bind();
    Driver->SetSequenceRate(player, 0, 0);
    EXPECT_EQ(player.Rate.Value, 256 << 16) << "rate 0 is 256";
    Driver->SetSequenceRate(player, 128, 0);
    EXPECT_EQ(player.Rate.Value, 128 << 16);
    // With ticks 0 the tick step follows at once: 128 * 102 = 13056.
    EXPECT_EQ(player.TickStep, 128 * 102);
    Driver->SetSequenceRate(player, 128, 8);
    EXPECT_EQ(player.Rate.Count, 0) << "already at that rate";
    Driver->SetSequenceRate(player, 512, 8);
    EXPECT_EQ(player.Rate.Count, 8);
    // From 128 to 512 is 384, over 8 ticks 48 a tick.
    EXPECT_EQ(player.Rate.Step, (384 << 16) / 8);
    EXPECT_EQ(player.Rate.Target, 512);
    EXPECT_EQ(player.TickStep, 128 * 102) << "the fade changes it tick by tick";

    for (FSoundTrack& track : player.Tracks)
        track.Requests = 0;
    Driver->FadeSongPitch(player, -12, 0);
    // Written as a product because shifting a negative number left is undefined before C++20.
    EXPECT_EQ(player.PitchOffset.Value, -12 * (1 << 24));
    EXPECT_EQ(player.Tracks[1].Requests, SoundRequestPitch);
    Driver->FadeSongPitch(player, 12, 6);
    EXPECT_EQ(player.PitchOffset.Count, 6);
    // The fade runs from the current -12, not from 0: a distance of 24 over 6 ticks is 4 << 24 a
    // tick.
    EXPECT_EQ(player.PitchOffset.Step, (24 << 16) / 6 * 256);
    EXPECT_EQ(player.PitchOffset.Target, 12 * 256);

    Driver->FadeSongPan(player, 0x20, 0);
    EXPECT_EQ(player.PanOffset.Value, 0x20 << 24);
    // The pitch bit is still pending from the pitch change above; the pan change adds the volume
    // bit beside it.
    EXPECT_EQ(player.Tracks[2].Requests, SoundRequestPitch | SoundRequestVolume);
    Driver->FadeSongPan(player, 0x20, 3);
    EXPECT_EQ(player.PanOffset.Count, 0) << "already there";
}

TEST_F(SoundPlayerTest, MutingAndUnmutingTracks)
{
    FSoundPlayer& player = Bind(4);
    Driver->PlaySequence(player, 127, 0);
    // Starting the song touches both masks, so they are cleared to leave just the bits that muting
    // sets.
    Driver->KeyOffMask = Driver->KeyOnMask = 0;
    player.Tracks[2].Flags |= SoundTrackSounding;
    Driver->SetTrackMutes(player, 0x6);
    EXPECT_EQ(player.MuteMask, 0x6u);
    EXPECT_TRUE(player.Tracks[1].Flags & SoundTrackMuted);
    EXPECT_TRUE(player.Tracks[2].Flags & SoundTrackMuted);
    EXPECT_FALSE(player.Tracks[3].Flags & SoundTrackMuted);
    // Mute bits count tracks and key bits count voices: 0x6 is tracks 1 and 2, which sit on voices
    // 0 and 1, hence 0x3.
    EXPECT_EQ(Driver->KeyOffMask, 0x3u) << "the voices of tracks 1 and 2";

    // The new mask replaces the old one rather than adding to it: track 2 is unmuted because its
    // bit is gone, and track 1 stays muted.
    Driver->SetTrackMutes(player, 0x2);
    EXPECT_FALSE(player.Tracks[2].Flags & SoundTrackMuted);
    EXPECT_EQ(Driver->KeyOnMask, 0x2u) << "the sounding track is keyed on again";
    EXPECT_TRUE(player.Tracks[1].Flags & SoundTrackMuted);

    // A muted track starts muted when the song starts again.
    Driver->PlaySequence(player, 127, 0);
    // 0x401 of a freshly started track plus 0x20 for muted. The mask drops the higher bits, such
    // as 0x8000 for the selected instrument.
    EXPECT_EQ(player.Tracks[1].Flags & 0x7FF, 0x421);

    // A stopped song is muted without key-offs; with a replacement recording every track recomputes
    // its volumes.
    Driver->StopSequence(player);
    Driver->KeyOffMask = 0;
    player.Song->Replacement = std::make_shared<FWaveMusic>();
    for (FSoundTrack& track : player.Tracks)
        track.Requests = 0;
    Driver->SetTrackMutes(player, 0xF);
    EXPECT_EQ(Driver->KeyOffMask, 0u);
    EXPECT_EQ(player.Tracks[3].Requests, SoundRequestVolume);
}

TEST_F(SoundPlayerTest, RebindingBanksAfterAReload)
{
    FSoundPlayer& player = Bind(3);
    Driver->PlaySequence(player, 127, 0);
    Driver->UnloadInstrumentBank(Slot);
    FSoundBankSlot* other = Driver->LoadInstrumentBank(Support::MakeBank(6, 0x100), 0);
    FSoundBankSlot* moved = Driver->LoadInstrumentBank(Bank, -1);
    ASSERT_NE(moved, nullptr);
    // The test depends on this: at an unchanged base, addresses that were never recomputed would
    // pass the checks below.
    ASSERT_NE(moved->Base, Slot->Base);
    // Binding selects instrument 0. Changing the number here shows that rebinding looks up the
    // track's current instrument in the new bank.
    player.Tracks[1].Instrument = 2;
    player.Tracks[2].BankId = 6;
    player.Tracks[0].BankId = 77; // no such bank
    player.Volume.Value = 127 << 24;
    Driver->RebindBanks(player, 100, 0);

    EXPECT_EQ(player.Tracks[1].Bank, moved);
    EXPECT_EQ(player.Tracks[1].StartAddress, moved->Base + Bank.Rows[2].SampleOffset * 8);
    EXPECT_EQ(player.Tracks[1].LoopAddress, (Bank.Rows[2].SampleOffset + Bank.Rows[2].LoopOffset) * 8);
    EXPECT_EQ(player.Tracks[2].Bank, other);
    EXPECT_EQ(player.Tracks[0].Bank, nullptr) << "no fallback to the first bank";
    EXPECT_EQ(player.Tracks[0].StartAddress, 0u);
    EXPECT_EQ(player.Tracks[1].RegisterRequests, SoundRegistersAll);
    EXPECT_EQ(player.Volume.Value, 100 << 24);
    EXPECT_FALSE(player.Flags & SoundPlayerSilenced) << "resumed";
    EXPECT_TRUE(player.IsPlaying());
}

// Effects.

TEST_F(SoundPlayerTest, AnEffectOnItsTwoChannels)
{
    Driver->TickCounter = 41;
    // The low byte of the first argument is the first channel and the next byte the priority:
    // 0x3004 is channels 4 and 5 at priority 0x30.
    Driver->PlayEffect(4 | 0x30 << 8, Effect(1, 2), 0x6000, 0x3000);
    const std::vector<std::uint16_t> offsets = Support::EffectSetWriter(1, 4, 5).ChannelOffsets();
    for (std::uint32_t c : {4u, 5u})
    {
        SCOPED_TRACE(testing::Message() << "channel " << c);
        const FSoundTrack& channel = Channel(c);
        // A song track's 0x8401 plus bit 0x8.
        EXPECT_EQ(channel.Flags, 0x8409);
        EXPECT_EQ(channel.Requests, 0x170);
        EXPECT_EQ(channel.Id, Effect(1, 2));
        // The tick counter at the start is kept as the effect's age; PickEffectPair uses it to
        // find the oldest pair.
        EXPECT_EQ(channel.StartStamp, 41u);
        EXPECT_EQ(channel.Priority, 0x30);
        EXPECT_EQ(channel.Class, ESoundClass::Effects);
        EXPECT_EQ(channel.VoicePriority, 0x200);
        EXPECT_EQ(channel.Voice, c + 8);
        EXPECT_EQ(Driver->VoiceOwners[c + 8], &channel);
        EXPECT_EQ(channel.Pan, 0x3000);
        // The call's volume scaled by the effect's own: 0x6000 * 127 / 128 = 0x5F40.
        EXPECT_EQ(channel.NoteVolume, 0x6000 * 127 / 128);
        EXPECT_EQ(channel.TrackVolume, 127 << 24);
        EXPECT_EQ(channel.OctaveBase, 60);
        EXPECT_EQ(channel.LoopDepth, -1);
        EXPECT_EQ(channel.Bank, Slot);
        // The channel reads the set's own bytes, not a copy, so they must stay in place while the
        // effect plays.
        EXPECT_EQ(channel.Cursor.Data, SetOne.Bytes.data());
        // The offsets come two per effect, one for each channel: effect 2 has entries 4 and 5.
        EXPECT_EQ(channel.Cursor.Position, offsets[2 * 2 + (c - 4)]);
    }
    EXPECT_EQ(Driver->EffectsPlayer().ActiveMask, 0x30u);
    EXPECT_TRUE(Driver->EffectsPlayer().IsPlaying());
    EXPECT_EQ(Driver->VoicesOfSequence(Effect(1, 2)), 0x30u);
    EXPECT_EQ(Driver->VoicesOfSequence(Effect(1, 1)), 0u);
}

TEST_F(SoundPlayerTest, TheNoteVolumeOfAnEffect)
{
    struct FCase
    {
        // The product of the two volumes is shifted right by 7, unless bit 22 is set, when the
        // result is 0x7FFF. So 0x2FA000 gives 0x5F40, and 0x3FFF * 255 = 0x3FBF01 just stays below
        // the limit and gives 0x7F7E.
        std::int32_t Volume;
        std::uint8_t EffectVolume;
        std::uint16_t NoteVolume;
    };
    // 0x6000 × 255 = 0x5FA000 has bit 22 set: the loudest note volume. 0x6000 × 127 = 0x2FA000.
    const FCase cases[] = {
        {0x6000, 255, 0x7FFF}, {0x6000, 127, 0x5F40}, {0x6000, 0, 0},
        {0x7F00, 128, 0x7F00}, {0x3FFF, 255, 0x7F7E},
    };
    for (const FCase& c : cases)
    {
        // The cast makes the volume print as a number; an 8-bit value would be streamed as a
        // character.
        SCOPED_TRACE(testing::Message() << "volume " << c.Volume << " by " << int(c.EffectVolume));
        Support::FSedsWriter writer = Support::EffectSetWriter(3, 1);
        writer.Effects[0].Volume = c.EffectVolume;
        const FSoundSequence set = Support::ParseEffectSetFixture(writer);
        ASSERT_TRUE(Driver->AddSequence(set));
        Driver->PlayEffect(6, Effect(3, 0), c.Volume, 0x4000);
        EXPECT_EQ(Channel(6).NoteVolume, c.NoteVolume);
        // The set is local to this round and the next round adds another of the same id, so it has
        // to leave the driver here.
        Driver->RemoveSequence(set);
    }
}

TEST_F(SoundPlayerTest, AnEffectWithASilentSecondChannel)
{
    Support::FSedsWriter writer = Support::EffectSetWriter(3, 1);
    writer.Flags = SoundSequenceNoReverb;
    writer.Effects[0].Second.clear();
    const FSoundSequence set = Support::ParseEffectSetFixture(writer);
    ASSERT_TRUE(Driver->AddSequence(set));
    Driver->PlayEffect(0, Effect(1, 0), 0x6000, 0x4000); // something on channel 1 first
    Driver->PlayEffect(0, Effect(3, 0), 0x6000, 0x4000);
    // The 0x8409 of an ordinary effect channel plus bit 0x2, which comes from the set's flag.
    EXPECT_EQ(Channel(0).Flags, 0x840B) << "no reverb";
    EXPECT_EQ(Channel(1).Flags, 0);
    // The silent channel still takes the new effect's id, although it is inactive and its voice is
    // free.
    EXPECT_EQ(Channel(1).Id, Effect(3, 0));
    EXPECT_EQ(Driver->EffectsPlayer().ActiveMask, 0x1u);
    EXPECT_EQ(Driver->VoiceOwners[9], nullptr);
    Driver->RemoveSequence(set);
}

TEST_F(SoundPlayerTest, EffectsThatDoNotStart)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Pair, Id;
    };
    // Set 1 has effects 0 to 3, so 4 is the first number out of range. A first channel of 15 would
    // need a second channel 16, one past the last.
    const FCase cases[] = {
        {"a negative id", 0, -1},
        {"an unknown set", 0, Effect(9, 0)},
        {"an effect number past the set's", 0, Effect(1, 4)},
        {"a first channel of 15", 15, Effect(1, 0)},
        {"a first channel past the channels", 0xFE, Effect(1, 0)},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Driver->PlayEffect(c.Pair, c.Id, 0x6000, 0x4000);
        EXPECT_EQ(Driver->EffectsPlayer().ActiveMask, 0u);
        EXPECT_FALSE(Driver->EffectsPlayer().IsPlaying());
    }

    // With effects off, none of the starting calls starts anything.
    Driver->Flags = static_cast<std::uint16_t>(Driver->Flags & ~SoundDriverEffectsOn);
    Driver->PlayEffect(0, Effect(1, 0), 0x6000, 0x4000);
    Driver->PlayEffectAuto(Effect(1, 0));
    Driver->PlayEffectWith(Effect(1, 0), 100, 64);
    Driver->PlayEffectOnChannelWith(Effect(1, 0), 3, 100, 64);
    Driver->PlayEffectOnPair12(Effect(1, 0));
    Driver->PlaySystemEffect(Effect(1, 0));
    // The return value tells whether the effect was taken: the channel itself when it was refused,
    // 0 when it started, as the last line of this test shows.
    EXPECT_EQ(Driver->PlayEffectOnChannel(Effect(1, 0), 3), 3) << "the channel given back";
    EXPECT_EQ(Driver->EffectsPlayer().ActiveMask, 0u);
    Driver->Flags |= SoundDriverEffectsOn;
    EXPECT_EQ(Driver->PlayEffectOnChannel(Effect(1, 0), 3), 0);
}

TEST_F(SoundPlayerTest, TheChannelNumbersOfTheCallers)
{
    struct FCase
    {
        std::int32_t Channel, Pair;
    };
    // The pair is the low byte with bit 0 cleared and bit 3 flipped: 9 becomes 8 and then 0, 7
    // becomes 6 and then 14, and 0x108 counts as 8. Neighbouring even and odd channels therefore
    // share a pair.
    for (const FCase& c : {FCase{0, 8}, FCase{1, 8}, FCase{9, 0}, FCase{6, 14}, FCase{7, 14}, FCase{14, 6},
                           FCase{15, 6}, FCase{0x108, 0}})
    {
        SCOPED_TRACE(testing::Message() << "channel " << c.Channel);
        Driver->StopEffectChannels();
        Driver->PlayEffectOnChannel(Effect(1, 0), c.Channel);
        EXPECT_EQ(Driver->VoicesOfSequence(-1), 0x3u << c.Pair);
        EXPECT_EQ(Channel(static_cast<std::size_t>(c.Pair)).Priority, 0x20);
    }
    Driver->StopEffectChannels();
    // 0x10 with bit 3 flipped is 24, past the 16 channels, so nothing starts.
    Driver->PlayEffectOnChannel(Effect(1, 0), 0x10); // pair 24: none
    EXPECT_EQ(Driver->VoicesOfSequence(-1), 0u);

    Driver->PlayEffectOnPair12(Effect(1, 0));
    Driver->PlaySystemEffect(Effect(1, 1));
    EXPECT_EQ(Driver->VoicesOfSequence(Effect(1, 0)), 0x3000u);
    EXPECT_EQ(Channel(12).Priority, 0x60);
    EXPECT_EQ(Driver->VoicesOfSequence(Effect(1, 1)), 0xC000u);
    EXPECT_EQ(Channel(14).Priority, 0x80);

    Driver->PlayEffectWith(Effect(1, 2), 0xFF, 0x20); // signed bytes: volume -256
    // Pair 12 is already busy, so the automatic choice falls on pair 10. The pan argument is
    // scaled by 256, from 0x20 to 0x2000.
    EXPECT_EQ(Channel(10).Pan, 0x2000);
    // Caller channel 9 is pair 0, and 0x40 becomes the volume 0x4000 before the effect's own
    // volume scales it.
    Driver->PlayEffectOnChannelWith(Effect(1, 3), 9, 0x40, 0x60);
    EXPECT_EQ(Channel(0).Pan, 0x6000);
    EXPECT_EQ(Channel(0).NoteVolume, 0x4000 * 127 / 128);
}

TEST_F(SoundPlayerTest, PickingAPair)
{
    // The first free of 12, 10, 8; an effect already playing ends first.
    Driver->PlayEffectAuto(Effect(1, 0));
    Driver->PlayEffectAuto(Effect(1, 1));
    EXPECT_EQ(Driver->VoicesOfSequence(Effect(1, 0)), 0x3000u);
    EXPECT_EQ(Driver->VoicesOfSequence(Effect(1, 1)), 0x0C00u);
    Driver->StopEffect(Effect(1, 0));
    // Effect (1, 1) is still on pair 10 here. It is ended there and started again on pair 12,
    // which the line above freed, so it does not sound twice.
    Driver->PlayEffectAuto(Effect(1, 1));
    EXPECT_EQ(Driver->VoicesOfSequence(Effect(1, 1)), 0x3000u)
        << "restarted on pair 12, its old channels ended";
    EXPECT_EQ(Driver->VoicesOfSequence(-1), 0x3000u);

    struct FBusy
    {
        std::int32_t Priority;
        std::uint32_t Stamp;
    };
    struct FCase
    {
        const char* Name;
        FBusy Busy[3]; // pairs 12, 10, 8
        std::int32_t Pair;
    };
    // With no pair free, those at priority 0x20 or below compete first and the oldest stamp wins;
    // just when there are none do the higher ones compete by the same rule. In the fourth case
    // pair 12 is older, stamp 1 against 9, but its priority 0x60 keeps it out. Equal stamps go to
    // the earlier pair in the order 12, 10, 8.
    const FCase cases[] = {
        {"the oldest of automatic priority", {{0x20, 5}, {0x20, 3}, {0x20, 4}}, 10},
        {"equal stamps: the order 12, 10, 8", {{0x20, 3}, {0x20, 3}, {0x20, 3}}, 12},
        {"equal stamps of 10 and 8", {{0x20, 7}, {0x20, 3}, {0x20, 3}}, 10},
        {"only automatic ones count", {{0x60, 1}, {0x20, 9}, {0x60, 2}}, 10},
        {"a priority below automatic", {{0x60, 1}, {0x60, 2}, {0x10, 9}}, 8},
        {"all busy at 0x60: the oldest", {{0x60, 6}, {0x60, 7}, {0x60, 2}}, 8},
        {"all at 0x60, 10 older than 12", {{0x60, 6}, {0x60, 5}, {0x60, 5}}, 10},
        {"all at 0x60 of one stamp", {{0x60, 4}, {0x60, 4}, {0x60, 4}}, 12},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Driver->StopEffectChannels();
        const std::int32_t pairs[] = {12, 10, 8};
        for (int i = 0; i < 3; ++i)
        {
            // The stamp is taken from the tick counter when the effect starts, so this has to be
            // set before each PlayEffect.
            Driver->TickCounter = c.Busy[i].Stamp;
            Driver->PlayEffect(pairs[i] | c.Busy[i].Priority << 8, Effect(1, i), 0x6000, 0x4000);
        }
        // Set 2's effect is not playing in any of these cases, so there is no earlier instance of
        // it to end and the choice rests on priority and stamp alone.
        EXPECT_EQ(Driver->PickEffectPair(Effect(2, 0)), c.Pair);
        // A pair is busy while either of its channels plays.
        Driver->EndEffectChannel(Channel(static_cast<std::size_t>(c.Pair)));
        EXPECT_EQ(Driver->PickEffectPair(Effect(2, 0)), c.Pair);
        Driver->EndEffectChannel(Channel(static_cast<std::size_t>(c.Pair) + 1));
    }
}

TEST_F(SoundPlayerTest, StoppingEffects)
{
    // Starts from no effects and fills channels 2 to 9, a mask of 0x3FC; each check below is that
    // mask minus the stopped channels.
    const auto playSome = [&]
    {
        Driver->StopEffectChannels();
        Driver->PlayEffectOnChannel(Effect(1, 0), 0);  // 8, 9
        Driver->PlayEffectOnChannel(Effect(1, 0), 10); // 2, 3
        Driver->PlayEffectOnChannel(Effect(1, 1), 12); // 4, 5
        Driver->PlayEffectOnChannel(Effect(2, 0), 14); // 6, 7
    };
    playSome();
    Driver->StopEffect(Effect(1, 0));
    // Effect (1, 0) plays on two pairs and both end, channels 8 and 9 as well as 2 and 3, leaving
    // 4 to 7.
    EXPECT_EQ(Driver->VoicesOfSequence(-1), 0xF0u);
    EXPECT_EQ(Driver->VoiceOwners[16], nullptr);
    playSome();
    Driver->StopEffectsOfSet(SetOne);
    EXPECT_EQ(Driver->VoicesOfSequence(-1), 0xC0u);
    playSome();
    Driver->StopChannelPair(13); // pair 4
    // Without channels 4 and 5, 0x3FC becomes 0x3CC.
    EXPECT_EQ(Driver->VoicesOfSequence(-1), 0x3CCu);
    Driver->StopChannelPair(0x10); // pair 24: nothing
    EXPECT_EQ(Driver->VoicesOfSequence(-1), 0x3CCu);
    Driver->StopEffectChannels();
    EXPECT_EQ(Driver->EffectsPlayer().ActiveMask, 0u);
    EXPECT_EQ(Driver->VoicesOfSequence(-1), 0u);
    for (std::uint32_t v = 8; v < 24; ++v)
        EXPECT_EQ(Driver->VoiceOwners[v], nullptr);
}

TEST_F(SoundPlayerTest, EffectVolumesAndPan)
{
    Driver->PlayEffectOnChannel(Effect(1, 0), 0); // 8, 9
    Driver->PlayEffectOnChannel(Effect(1, 1), 2); // 10, 11
    Driver->SetEffectVolume(Effect(1, 0), 0x30);
    EXPECT_EQ(Channel(8).NoteVolume, 0x3000);
    EXPECT_EQ(Channel(9).Requests, SoundRequestVolume) << "replacing the requests pending";
    EXPECT_EQ(Channel(10).Requests, 0x170);
    Driver->SetChannelPairVolume(3, 0x20);
    EXPECT_EQ(Channel(11).NoteVolume, 0x2000);
    EXPECT_EQ(Channel(11).Requests, SoundRequestVolume);
    Driver->SetChannelPairPan(1, 0x10);
    EXPECT_EQ(Channel(8).Pan, 0x1000);
    EXPECT_EQ(Channel(9).Pan, 0x1000);

    Driver->FadeEffectVolume(Effect(1, 0), 0x50, 4);
    EXPECT_TRUE(Channel(8).SlideFlags & SoundSlideFade);
    EXPECT_EQ(Channel(8).FadeTarget, 0x5000);
    EXPECT_EQ(Channel(8).FadeCount, 4);
    // From 0x3000 to 0x5000 in 4 steps is 0x800 a step.
    EXPECT_EQ(Channel(8).FadeStep, 0x800);
    Driver->FadeChannelPairVolume(2, 0x00, 0);
    EXPECT_EQ(Channel(10).FadeCount, 1) << "ticks 0 is one step";
    EXPECT_EQ(Channel(10).FadeStep, -0x2000);
    EXPECT_EQ(Channel(10).FadeTarget, 0);
    Channel(11).SlideFlags = 0;
    // The comparison is with the current note volume, not with the target of a running fade.
    // Channel 10 is still at 0x2000, so the call starts nothing and its pending one-step fade to 0
    // stays as it was.
    Driver->FadeChannelPairVolume(2, 0x20, 7); // both at 0x2000 since SetChannelPairVolume
    EXPECT_EQ(Channel(11).SlideFlags, 0) << "already at that volume";
    EXPECT_EQ(Channel(10).FadeCount, 1);
    Driver->FadeChannelPairVolume(2, 0x21, 7);
    EXPECT_EQ(Channel(11).FadeCount, 7);
    // The division truncates to 36, and 7 steps cover 252 of the 256.
    EXPECT_EQ(Channel(11).FadeStep, 0x100 / 7);
}

// Voice ownership.

TEST_F(SoundPlayerTest, EffectChannelsTakeVoicesFromSongTracks)
{
    // Twelve tracks reach voices 0 to 10, which overlap the effect channels' voices from 8 up.
    FSoundPlayer& player = Bind(12);
    FSoundTrack& track = player.Tracks[9]; // voice 8
    ASSERT_EQ(Driver->VoiceOwners[8], &track);
    Driver->PlayEffectOnChannel(Effect(1, 0), 8); // pair 0: voices 8 and 9
    EXPECT_EQ(Driver->VoiceOwners[8], &Channel(0));
    EXPECT_TRUE(track.IsActive()) << "the song track runs on without its voice";
    // Song tracks have voice priority 0x100 and effect channels 0x200, so claiming, rekeying,
    // keying off and releasing by the song track all leave the effect's voice untouched.
    Driver->ClaimVoice(track, 8);
    EXPECT_EQ(Driver->VoiceOwners[8], &Channel(0)) << "a song track cannot take it back";
    Driver->RekeyVoice(track, 8);
    EXPECT_EQ(Driver->VoiceOwners[8], &Channel(0));
    Driver->RequestKeyOff(track, 8);
    EXPECT_FALSE(Driver->KeyOffMask & 0x100) << "not its voice";
    Driver->ReleaseVoice(track, 8);
    EXPECT_EQ(Driver->VoiceOwners[8], &Channel(0));
    Driver->StopEffectChannels();
    // Ending the effects frees the voice but does not hand it back; the song track gets it when it
    // next asks for it.
    Driver->RekeyVoice(track, 8);
    EXPECT_EQ(Driver->VoiceOwners[8], &track) << "free again";
}

TEST_F(SoundPlayerTest, TheVoiceMasks)
{
    FSoundTrack a, b;
    a.VoicePriority = b.VoicePriority = 0x100;
    a.Class = ESoundClass::Music;
    b.Class = ESoundClass::BattleVoices;
    Driver->KeyOnMask = Driver->KeyOffMask = Driver->OwnerChangedMask = 0;

    // Voices run from 0 to 23, so 24 is the first number to be ignored.
    Driver->ClaimVoice(a, 24);
    Driver->ClaimVoice(a, SoundNoVoice);
    EXPECT_EQ(Driver->OwnerChangedMask, 0u) << "no voice";

    Driver->KeyOnMask = 0x20;
    Driver->ClaimVoice(a, 5);
    EXPECT_EQ(Driver->VoiceOwners[5], &a);
    EXPECT_EQ(a.RegisterRequests, SoundRegistersAll);
    EXPECT_EQ(Driver->OwnerChangedMask, 0x20u);
    // A key-on pending for the previous owner is dropped, so the new owner's voice does not start
    // a note it did not ask for.
    EXPECT_EQ(Driver->KeyOnMask, 0u);
    Driver->OwnerChangedMask = 0;
    a.RegisterRequests = 0;
    Driver->ClaimVoice(a, 5);
    EXPECT_EQ(Driver->OwnerChangedMask, 0x20u) << "its own voice: keyed off at the end of the tick";
    EXPECT_EQ(a.RegisterRequests, 0);

    Driver->ClaimVoice(b, 5);
    EXPECT_EQ(Driver->VoiceOwners[5], &b) << "equal priority takes it";
    // Rekeying claims the voice as well as keying it on, and an equal priority is enough to win it
    // back.
    Driver->RekeyVoice(a, 5);
    EXPECT_EQ(Driver->VoiceOwners[5], &a);
    EXPECT_EQ(Driver->KeyOnMask, 0x20u);
    EXPECT_EQ(Driver->VoiceClasses[5], ESoundClass::Music);
    Driver->RequestKeyOff(a, 5);
    Driver->RequestKeyOff(a, 99);
    EXPECT_EQ(Driver->KeyOffMask, 0x20u);

    a.Flags = 0x8501;
    a.Requests = 0x303;
    a.Voice = 5;
    // Ending a track clears all its flags and the low request bits, keeps 0x300, frees its voice
    // and withdraws the key-on set above.
    Driver->EndTrack(a);
    EXPECT_EQ(a.Flags, 0);
    EXPECT_EQ(a.Requests, 0x300);
    EXPECT_EQ(Driver->VoiceOwners[5], nullptr);
    EXPECT_EQ(Driver->KeyOnMask, 0u);

    FSoundPlayer& player = Bind(3);
    for (FSoundTrack& track : player.Tracks)
        track.Requests = 0;
    player.Tracks[1].Flags = 0;
    Driver->MarkTracks(player, 0x300);
    EXPECT_EQ(player.Tracks[0].Requests, 0x300);
    EXPECT_EQ(player.Tracks[1].Requests, 0) << "not active";
    EXPECT_EQ(player.Tracks[5].Requests, 0);
}

TEST_F(SoundPlayerTest, MarkedBanksMakeBattleVoices)
{
    const FInstrumentBank voices = Support::MakeBank(8, 0x100);
    ASSERT_NE(Driver->LoadInstrumentBankMarked(voices, 0), nullptr);
    const FSoundSequence set = Support::MakeEffectSet(4, 1, 8);
    ASSERT_TRUE(Driver->AddSequence(set));
    // The class follows the bank that the effect's set names: set 4 uses marked bank 8. The same
    // call with set 1, on the ordinary bank 5, gives a plain effect on the next free pair.
    Driver->PlayEffectAuto(Effect(4, 0));
    EXPECT_EQ(Channel(12).Class, ESoundClass::BattleVoices);
    Driver->PlayEffectAuto(Effect(1, 0));
    EXPECT_EQ(Channel(10).Class, ESoundClass::Effects);
    Driver->RemoveSequence(set);
}

} // namespace
} // namespace Varnoth
