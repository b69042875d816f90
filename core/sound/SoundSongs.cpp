// The song players: binding a song, starting, stopping, fading and muting it, and the instrument
// selection that song tracks and effect channels share.

#include "core/base/ConsoleMath.h"
#include "core/sound/SoundDriver.h"

namespace Varnoth
{
namespace
{

// Track and player volumes carry their byte in the top 8 bits, so this equals what SetSongVolume
// stores for volume 127.
constexpr std::int32_t FullTrackVolume = 127 << 24;

// The row of the track's bank (zeros without a bank) into the track's instrument state.
void SelectInstrumentRow(FSoundTrack& track, std::uint8_t instrument)
{
    static const FInstrumentRow NoRow{};
    const FInstrumentRow& row = track.Bank ? track.Bank->Rows[instrument] : NoRow;
    const std::uint32_t base = track.Bank ? track.Bank->Base : 0;
    track.Instrument = instrument;
    track.Tuning = row.Tuning;
    // Row offsets count 8-byte units: an offset of 0x10 lies 0x80 bytes past the bank's base.
    track.StartAddress = base + row.SampleOffset * 8;
    track.LoopAddress = (row.SampleOffset + row.LoopOffset) * 8; // without the bank's base
    track.AttackMode = row.AttackMode();
    track.SustainMode = row.SustainMode();
    track.ReleaseMode = row.ReleaseMode();
    track.AttackRate = row.AttackRate();
    track.DecayRate = row.DecayRate();
    track.SustainLevel = row.SustainLevel();
    track.SustainRate = row.SustainRate();
    track.ReleaseRate = row.ReleaseRate();
    // This second copy keeps the row's own rate, because StepTrackTimers overwrites ReleaseRate
    // with 6 just before a following note.
    track.InstrumentReleaseRate = row.ReleaseRate();
    track.Flags |= SoundTrackInstrumentChanged;
}

// A fade of a player's pitch or pan offset (value byte × 2^24, target byte × 256) to `offset`; with no
// ticks the value is set at once and the tracks recompute `requests`.
bool StartOffsetFade(FSoundFade& fade, std::int32_t offset, std::int32_t ticks)
{
    // StepFade shifts the target left by 16 at its last step, so a negative offset survives the
    // 16-bit cast: -1 becomes 0xFF00 and lands as 0xFF000000, which is -1 × 2^24.
    fade.Target = static_cast<std::uint16_t>(Mul32(offset, 256));
    if (ticks > 0)
    {
        // The difference is taken at 1/256 of the value's scale, since at full scale a move from
        // -100 to 100 would overflow 32 bits. From 0 to 64 in 128 ticks, 4,194,304 / 128 = 32,768,
        // and × 256 that is half a unit per tick.
        const std::int32_t current = ConsoleDivide(fade.Value, 256);
        const std::int32_t wanted = Mul32(offset, 65536);
        if (wanted != current)
        {
            fade.Count = static_cast<std::uint16_t>(ticks);
            fade.Step = Mul32(ConsoleDivide(Sub32(wanted, current), ticks), 256);
        }
        // Nothing to request yet: StepSequence marks the tracks at each step of the fade.
        return false;
    }
    fade.Value = ShiftLeft32(offset, 24);
    return true;
}

} // namespace

// Music tracks keep their class; any other track takes it from its bank's voices mark, and counts
// as effects when it has no bank.
void FSoundDriver::SetInstrument(FSoundTrack& track, std::uint8_t instrument)
{
    if (track.Class != ESoundClass::Music)
        track.Class = track.Bank && track.Bank->VoicesMark ? ESoundClass::BattleVoices : ESoundClass::Effects;
    SelectInstrumentRow(track, instrument);
}

// Binds the song to the first free song player and puts it on the playing list without starting
// it; PlaySequence does that. Returns null for a null song or when every song player is in use.
FSoundPlayer* FSoundDriver::AddSong(std::shared_ptr<FSoundSong> song)
{
    if (!song)
        return nullptr;
    for (std::size_t i = 0; i < SoundSongPlayers; ++i)
    {
        FSoundPlayer& player = Players[i];
        if (player.InUse)
            continue;
        player = FSoundPlayer{};
        player.InUse = 1;
        player.Song = std::move(song);
        // The header comes first: it sets the track count and bank id that ResetTracks reads, and
        // clears the active mask that ResetTracks fills.
        ResetSongHeader(player);
        ResetTracks(player);
        player.MuteMask = 0;
        AddToPlayingList(player);
        FlushUploads();
        return &player;
    }
    return nullptr;
}

// Voices are released while the tracks still name them, and the player leaves the playing list
// before its song goes. The slot is then free for AddSong.
void FSoundDriver::RemoveSong(FSoundPlayer& player)
{
    ReleaseSongVoices(player);
    RemoveFromPlayingList(player);
    player.InUse = 0;
    // The player lets go of its song; its tracks, never read again until the next binding makes them
    // idle, keep no cursor into the song's bytes.
    for (FSoundTrack& track : player.Tracks)
    {
        track.Cursor = {};
        track.LoopPoint = {};
        for (FSoundLoopFrame& frame : track.Loops)
            frame.Start = frame.Exit = {};
    }
    player.Song.reset();
}

// Leaves the mute mask alone, so a song restarted by PlaySequence keeps its muted tracks.
void FSoundDriver::ResetSongHeader(FSoundPlayer& player)
{
    if (!player.Song)
        return; // the effects player, or a player whose song was removed
    const FSoundSong& song = *player.Song;
    player.Flags |= SoundPlayerSongBound;
    player.TrackCount = static_cast<std::uint8_t>(song.TrackOffsets.size());
    player.BankId = song.BankId;
    player.ReverbPreset = song.ReverbType();
    player.ReverbDepth = static_cast<std::uint16_t>(song.ReverbDepth() * 256);
    player.ReverbDelay = song.ReverbDelay();
    player.ReverbFeedback = song.ReverbFeedback();
    // The reverb settings are stored in the player even when they are not applied here, because
    // SetSongVolume reads them again when a silenced song resumes.
    if (Flags & SoundDriverSongsSetReverb)
        SetReverb(player.ReverbPreset, player.ReverbDepth, player.ReverbDelay, player.ReverbFeedback);
    ResetPlayerTiming(player);
}

void FSoundDriver::ResetPlayerTiming(FSoundPlayer& player)
{
    player.Measure = 1;
    player.Beat = 0;
    // The first sequencer tick brings this to 0 and raises Beat from 0 to 1, so the song opens on
    // measure 1, beat 1.
    player.TickCountdown = 1;
    player.BeatsPerMeasure = 4;
    player.TicksPerBeat = 48;
    player.NoteValue = 4;
    player.ActiveMask = 0;
    // Running fades stop. Rate, volume and tempo get new values below, while the pitch and pan
    // offsets stay where they had got to.
    for (FSoundFade* fade :
         {&player.Tempo, &player.Rate, &player.Volume, &player.PitchOffset, &player.PanOffset})
        fade->Count = 0;
    player.ReplacementPosition = 0;
    player.PlayedSamples = 0;
    player.ReplacementContinues = 0;
    player.Rate.Value = 256 << 16;
    player.Volume.Value = FullTrackVolume;
    player.Tempo.Value = 102 << 16;
    // The product TickStepOf would give for the two values above. 26,112 / 65,536 is about 0.4
    // sequencer ticks per driver tick, or roughly 120 beats a minute at 48 ticks per beat.
    player.TickStep = 256 * 102;
    player.Marker = 0;
    player.Selector = 0; // what command 0x8D compares with, 0 for a song that starts
    // One whole tick in hand: 65,536 falls to 39,424, then 13,312, then below zero, so the first
    // sequencer tick comes on the third driver tick.
    player.TempoAccumulator = 0x10000;
}

void FSoundDriver::ResetTracks(FSoundPlayer& player)
{
    if (!player.Song)
        return;
    const FSoundSong& song = *player.Song;
    FSoundBankSlot* bank = FindInstrumentBankOrFirst(player.BankId);
    for (std::uint32_t i = 0; i < player.TrackCount && i < song.TrackOffsets.size(); ++i)
    {
        FSoundTrack& track = player.Tracks[i];
        const std::uint16_t offset = song.TrackOffsets[i];
        if (offset == 0)
        {
            // Zero flags make the timers and the interpreter pass over the track, and its active
            // bit stays clear.
            track.Flags = 0;
            continue;
        }
        track = FSoundTrack{};
        // Bit 0x20 is added for a track in the mute mask: with mask 0x4, track 2 starts at 0x421
        // and the others at 0x401.
        track.Flags = (player.MuteMask >> i) & 1 ? 0x421 : 0x401;
        track.Requests = 0x170;
        track.Priority = 16;
        track.Index = static_cast<std::uint8_t>(i);
        track.Id = song.SongId;
        track.Pan = 0x4000;
        track.NoteVolume = 0x6000;
        track.TrackVolume = FullTrackVolume;
        track.OctaveBase = 60;
        track.GateRatio = 15;
        // No loop frame is open; the look-ahead in FinishTrackStep accepts depths from 0 up.
        track.LoopDepth = -1;
        track.Class = ESoundClass::Music;
        track.Cursor = FSoundCursor::At(song.Bytes, offset);
        track.Bank = bank;
        // The id the song asked for, even if the bank above is the fallback, so RebindBanks can
        // later find the right one.
        track.BankId = static_cast<std::uint8_t>(player.BankId);
        if (bank)
            SelectInstrumentRow(track, 0); // the class stays music
        // Track 0 never sounds; tracks 1-24 start on voices 0-23, later ones have none until command 0xAA
        // gives them one.
        track.Voice = i >= 1 && i <= SoundVoiceCount ? static_cast<std::uint8_t>(i - 1) : SoundNoVoice;
        track.VoicePriority = 0x100;
        track.VoiceSwitches = 0;
        ClaimVoice(track, track.Voice);
        // StepSequence stops the player once this mask is empty, and RunTracks clears a track's
        // bit when it ends.
        player.ActiveMask |= std::uint32_t{1} << i;
    }
}

void FSoundDriver::PlaySequence(FSoundPlayer& player, std::int32_t volume, std::int32_t ticks)
{
    player.Flags = static_cast<std::uint16_t>(player.Flags & ~SoundPlayerPlaying);
    ResetSongHeader(player);
    ResetTracks(player);
    // ResetSongHeader has just set full volume; starting from 0 makes a timed start fade in from
    // silence.
    player.Volume.Value = 0;
    SetSongVolume(player, volume, ticks);
    player.Flags |= SoundPlayerPlaying;
    FlushUploads();
}

// Sets the volume at once, or fades to it over `ticks` driver ticks, about 240 a second. A nonzero
// volume also resumes a silenced player.
void FSoundDriver::SetSongVolume(FSoundPlayer& player, std::int32_t volume, std::int32_t ticks)
{
    player.Volume.Target = static_cast<std::uint16_t>(Mul32(volume, 256));
    if (ticks > 0)
    {
        const std::int32_t current = ConsoleDivide(player.Volume.Value, 256);
        const std::int32_t wanted = Mul32(volume, 65536);
        if (wanted == current)
            return;
        player.Volume.Count = static_cast<std::uint16_t>(ticks);
        // From 0 to 127 in 240 ticks, 8,323,072 / 240 is cut to 34,679, and × 256 gives the step.
        // The lost fraction does no harm, as the last step takes the target itself.
        player.Volume.Step = Mul32(ConsoleDivide(Sub32(wanted, current), ticks), 256);
    }
    else
    {
        player.Volume.Value = ShiftLeft32(volume, 24);
        // A fade still running would otherwise overwrite the new value at the next driver tick.
        player.Volume.Count = 0;
        MarkTracks(player, SoundRequestVolume);
    }

    if ((player.Flags & SoundPlayerSilenced) && volume != 0)
    {
        // A silenced song resumes where it stopped, its sounding tracks keyed on anew.
        if (Flags & SoundDriverSongsSetReverb)
            SetReverb(player.ReverbPreset, player.ReverbDepth, player.ReverbDelay, player.ReverbFeedback);
        for (FSoundTrack& track : player.Tracks)
        {
            if (track.IsActive())
                track.RegisterRequests = SoundRegistersAll;
            // Bits 0x1 and 0x100 must be set and 0x10 and 0x20 clear: 0x501 passes, 0x521 does
            // not. A track fresh from ResetTracks, at 0x401, is not keyed on either.
            if ((track.Flags & 0x131) == 0x101)
                track.Requests |= SoundRequestKeyOn;
        }
        // Playing must be set again even for a fade, since Tick steps the fades of playing players
        // only.
        player.Flags = static_cast<std::uint16_t>((player.Flags & ~SoundPlayerSilenced) | SoundPlayerPlaying);
    }
}

void FSoundDriver::FadeSequenceVolume(FSoundPlayer& player, std::int32_t volume, std::int32_t ticks)
{
    SetSongVolume(player, volume, ticks);
    FlushUploads();
}

// Cursors and timers stay as they are, which is what lets a silenced song go on from the same
// place.
void FSoundDriver::ReleaseSongVoices(FSoundPlayer& player)
{
    // Also ends a recording that was playing on after its song's tracks.
    player.ReplacementContinues = 0;
    player.Flags = static_cast<std::uint16_t>(player.Flags & ~SoundPlayerPlaying);
    for (FSoundTrack& track : player.Tracks)
        ReleaseVoice(track, track.Voice);
}

// Unlike StepSequence at volume 0, this does not set the silenced flag, and without that flag a
// later volume change does not restart the song.
void FSoundDriver::StopSequence(FSoundPlayer& player)
{
    ReleaseSongVoices(player);
}

void FSoundDriver::StopAllSequences()
{
    // Song players only: the effects player plays on.
    for (std::uint32_t i = 0; i < PlayingCount; ++i)
        if (PlayingList[i]->Flags & SoundPlayerSongBound)
            ReleaseSongVoices(*PlayingList[i]);
}

void FSoundDriver::SetSequenceRate(FSoundPlayer& player, std::int32_t rate, std::int32_t ticks)
{
    // 256 is the rate a song starts with, so 0 means back to normal; StepSequence passes 0 at the
    // rate-reset measure.
    if (rate == 0)
        rate = 256;
    player.Rate.Target = static_cast<std::uint16_t>(rate);
    const std::int32_t wanted = Mul32(rate, 65536);
    if (ticks > 0)
    {
        if (wanted == player.Rate.Value)
            return;
        player.Rate.Count = static_cast<std::uint16_t>(ticks);
        player.Rate.Step = ConsoleDivide(Sub32(wanted, player.Rate.Value), ticks);
        return;
    }
    player.Rate.Value = wanted;
    player.Rate.Count = 0;
    // StepSequence recomputes the step only while a fade runs, so an immediate change does it
    // here. Rate 512 at tempo 102 gives 52,224, twice the starting speed.
    player.TickStep = Mul32(rate, ConsoleDivide(player.Tempo.Value, 65536));
}

void FSoundDriver::FadeSongPitch(FSoundPlayer& player, std::int32_t offset, std::int32_t ticks)
{
    if (StartOffsetFade(player.PitchOffset, offset, ticks))
        MarkTracks(player, SoundRequestPitch);
}

void FSoundDriver::FadeSongPan(FSoundPlayer& player, std::int32_t offset, std::int32_t ticks)
{
    // Pan has no request of its own: a change goes through the volume request, as it does in
    // StepSequence.
    if (StartOffsetFade(player.PanOffset, offset, ticks))
        MarkTracks(player, SoundRequestVolume);
}

void FSoundDriver::SetTrackMutes(FSoundPlayer& player, std::uint32_t mask)
{
    // Kept for ResetTracks, so the mutes outlast a restart and also reach tracks that are idle
    // now.
    player.MuteMask = mask;
    // With a replacement recording the voice volumes depend on the mask.
    if (player.Song && player.Song->Replacement)
        MarkTracks(player, SoundRequestVolume);
    const bool playing = player.IsPlaying();
    for (std::uint32_t i = 0; i < SoundPlayerTracks; ++i)
    {
        FSoundTrack& track = player.Tracks[i];
        if (track.Flags == 0)
            continue;
        const bool muted = (track.Flags & SoundTrackMuted) != 0;
        if ((mask >> i) & 1)
        {
            // Only a change of state acts, so a track already muted gets no second key-off.
            if (muted)
                continue;
            track.Flags |= SoundTrackMuted;
            if (playing)
                RequestKeyOff(track, track.Voice);
        }
        else if (muted)
        {
            track.Flags = static_cast<std::uint16_t>(track.Flags & ~SoundTrackMuted);
            // Only a track in the middle of a note is keyed again, and percussion tracks are left
            // out.
            if ((track.Flags & (SoundTrackSounding | SoundTrackPercussion)) == SoundTrackSounding && playing)
                RekeyVoice(track, track.Voice);
        }
    }
}

void FSoundDriver::RebindBanks(FSoundPlayer& player, std::int32_t volume, std::int32_t ticks)
{
    // After banks were reloaded: each track finds its own bank again by its exact id, with no fallback.
    for (FSoundTrack& track : player.Tracks)
    {
        track.Bank = FindInstrumentBank(track.BankId);
        static const FInstrumentRow NoRow{};
        const FInstrumentRow& row = track.Bank ? track.Bank->Rows[track.Instrument] : NoRow;
        // The bank may now have another base, so both addresses are worked out again for the
        // current instrument; the envelope rates stay as the track has them.
        track.StartAddress = (track.Bank ? track.Bank->Base : 0) + row.SampleOffset * 8;
        track.LoopAddress = (row.SampleOffset + row.LoopOffset) * 8;
        track.RegisterRequests = SoundRegistersAll;
    }
    // Zero volume and the silenced flag lead SetSongVolume into its resume branch, which keys the
    // sounding tracks on again. With the old volume left in place, a fade to that same volume
    // would return early and skip it. A `volume` of 0 leaves the player silenced.
    player.Volume.Value = 0;
    player.Flags |= SoundPlayerSilenced;
    SetSongVolume(player, volume, ticks);
    FlushUploads();
}

} // namespace Varnoth
