// The driver's clock. One driver tick (about 240 a second of output) advances every playing player: its
// fades, its tempo accumulator and, for each sequencer tick that falls due, its tracks' timers and
// command streams; then the modulators, the voices and the key-offs.

#include "core/base/ConsoleMath.h"
#include "core/base/ConsoleMath64.h"
#include "core/formats/WaveMusic.h"
#include "core/sound/SoundDriver.h"

namespace Varnoth
{
namespace
{

constexpr std::int32_t AccumulatorUnit = 0x10000;

constexpr std::uint32_t TrackBit(std::uint32_t index) noexcept
{
    return std::uint32_t{1} << (index & 31);
}

// Sequencer ticks per driver tick × 65,536: tempo and rate in 16.16, each taken as a signed 16-bit
// number.
std::int32_t TickStepOf(std::int32_t tempo, std::int32_t rate) noexcept
{
    return std::int32_t{Wrap16(ConsoleDivide(tempo, 65536))} * Wrap16(ConsoleDivide(rate, 65536));
}

// One step of a player's fade; true while it ran. The last step lands on the target (× 65,536).
bool StepFade(FSoundFade& fade) noexcept
{
    if (fade.Count == 0)
        return false;
    --fade.Count;
    fade.Value = fade.Count == 0 ? ShiftLeft32(fade.Target, 16) : Add32(fade.Value, fade.Step);
    return true;
}

// Counts a slide down; true when this was its last step.
bool CountDown(std::uint16_t& count) noexcept
{
    return --count == 0;
}

// One step of a slide of a 16-bit value of the track that takes its target at the last step; the
// track's volumes are worked out again.
void StepSlideToTarget(FSoundTrack& track, std::uint16_t flag, std::uint16_t& count, std::uint16_t& value,
                       std::int32_t step, std::uint16_t target) noexcept
{
    if (CountDown(count))
    {
        value = target;
        track.SlideFlags = static_cast<std::uint16_t>(track.SlideFlags & ~flag);
    }
    else
        value = static_cast<std::uint16_t>(Add32(value, step));
    track.Requests |= SoundRequestVolume;
}

} // namespace

void FSoundDriver::Advance()
{
    Tick();
    FlushUploads();
}

void FSoundDriver::Tick()
{
    if (Flags & SoundDriverPaused)
        return;
    TickCommandsLeft = SoundCommandsPerDriverTick;
    if (TickCounter++ & 1)
    {
        StepCdVolumeFade();
        if (CommonAttributes.Mask != 0)
        {
            Port.SetCommonAttributes(CommonAttributes);
            CommonAttributes.Mask = 0;
        }
    }
    WriteVoiceRegisters();
    for (std::uint32_t i = 0; i < PlayingCount; ++i)
        if (PlayingList[i]->IsPlaying())
            StepSequence(*PlayingList[i]);
    for (std::uint32_t i = 0; i < PlayingCount; ++i)
    {
        FSoundPlayer& player = *PlayingList[i];
        if (player.IsPlaying() && player.TrackCount > 0)
        {
            StepModulators(player);
            UpdateTrackVoices(player);
        }
    }
    FinishKeyOffs();
}

void FSoundDriver::StepSequence(FSoundPlayer& player)
{
    if (StepFade(player.Rate))
        player.TickStep = TickStepOf(player.Tempo.Value, player.Rate.Value);
    if (StepFade(player.Volume))
        MarkTracks(player, SoundRequestVolume);
    if (StepFade(player.PitchOffset))
        MarkTracks(player, SoundRequestPitch);
    if (StepFade(player.PanOffset))
        MarkTracks(player, SoundRequestVolume);

    // A negative step would make the accumulator climb without end: it stops at the top instead, and the
    // player runs no sequencer ticks.
    player.TempoAccumulator = Saturate32(std::int64_t{player.TempoAccumulator} - player.TickStep);
    std::uint32_t ticks = 0;
    while (player.TempoAccumulator < 0)
    {
        if (ticks++ == SoundSequencerTicksPerDriverTick)
        {
            // The ticks past the cap are dropped; the accumulator keeps its fraction of a tick.
            player.TempoAccumulator &= AccumulatorUnit - 1;
            break;
        }
        player.TempoAccumulator += AccumulatorUnit;

        if (--player.TickCountdown == 0)
        {
            player.TickCountdown = player.TicksPerBeat;
            if (++player.Beat > player.BeatsPerMeasure)
            {
                ++player.Measure;
                player.Beat = 1;
            }
        }
        if (player.TrackCount > 0)
        {
            StepTrackTimers(player);
            RunTracks(player);
        }
        if (player.ActiveMask == 0)
        {
            player.Flags = static_cast<std::uint16_t>(player.Flags & ~SoundPlayerPlaying);
            // A recording that does not loop plays on to its end after the song's own tracks have ended.
            if (player.Song && player.Song->Replacement && !player.Song->Replacement->HasLoop)
                player.ReplacementContinues = 1;
            break;
        }
        if (player.Volume.Value == 0)
        {
            ReleaseSongVoices(player);
            player.Flags |= SoundPlayerSilenced;
        }
        if (player.Measure == player.RateResetMeasure)
        {
            SetSequenceRate(player, 0, 0);
            player.RateResetMeasure = 0;
        }
    }
}

void FSoundDriver::StepTrackTimers(FSoundPlayer& player)
{
    if (StepFade(player.Tempo))
        player.TickStep = TickStepOf(player.Tempo.Value, player.Rate.Value);

    for (FSoundTrack& track : player.Tracks)
    {
        if (track.Flags == 0 || track.RemainingTicks == 0)
            continue;
        if (track.SlideFlags & SoundSlideVolume)
        {
            const bool last = CountDown(track.VolumeSlideCount);
            track.TrackVolume = Add32(track.TrackVolume, track.VolumeSlideStep);
            if (last)
                track.SlideFlags = static_cast<std::uint16_t>(track.SlideFlags & ~SoundSlideVolume);
            track.Requests |= SoundRequestVolume;
        }
        if (track.SlideFlags & SoundSlidePitch)
        {
            if (!(track.SlideFlags & SoundSlidePitchEndless) && CountDown(track.PitchSlideCount))
                track.SlideFlags = static_cast<std::uint16_t>(track.SlideFlags & ~SoundSlidePitch);
            track.Pitch = Add32(track.Pitch, track.PitchSlideStep);
            track.Requests |= SoundRequestPitch;
        }
        // The pan slide and the volume fade land on their targets at their last step.
        if (track.SlideFlags & SoundSlidePan)
            StepSlideToTarget(track, SoundSlidePan, track.PanSlideCount, track.Pan, track.PanSlideStep,
                              track.PanSlideTarget);
        if (track.SlideFlags & SoundSlideFade)
            StepSlideToTarget(track, SoundSlideFade, track.FadeCount, track.NoteVolume, track.FadeStep,
                              track.FadeTarget);
        --track.RemainingTicks;
        --track.KeyOffCountdown;
        if (track.RemainingTicks == 1 && (track.Flags & SoundTrackNextIsNote))
        {
            // The note fades quickly before the next one starts.
            track.ReleaseRate = 6;
            track.RegisterRequests |= SoundRegistersRelease;
        }
        if (track.KeyOffCountdown == 0)
        {
            track.Requests |= SoundRequestKeyOff;
            track.Flags |= SoundTrackReleased;
        }
    }
}

void FSoundDriver::RunTracks(FSoundPlayer& player)
{
    for (FSoundTrack& track : player.Tracks)
    {
        if (track.Flags == 0 || track.RemainingTicks != 0)
            continue;
        const std::uint16_t flagsAtStart = track.Flags;
        track.Flags = static_cast<std::uint16_t>(track.Flags &
                                                 ~(SoundTrackSounding | SoundTrackTied | SoundTrackReleased));
        if (track.Flags == 0)
        {
            player.ActiveMask &= ~TrackBit(track.Index);
            continue;
        }

        bool noteRead = false;
        bool durationSet = false;
        for (std::uint32_t n = 0; n < SoundCommandsPerStep && track.Flags != 0; ++n)
        {
            // A track that asks for a command when the driver tick has spent its share ends.
            if (!TakeTickCommand(track))
                break;
            const FSoundCursor cursor = track.Cursor;
            // Streams are checked whole before they play, so this is only a net: a cursor that reads
            // nothing ends its track.
            if (!cursor.IsSet() || cursor.Position >= cursor.Size)
            {
                EndTrack(track);
                break;
            }
            const std::uint8_t b = cursor.Data[cursor.Position];
            if (b < 0x80)
            {
                track.Cursor = PlayNote(player, track, cursor, flagsAtStart);
                noteRead = true;
            }
            else
            {
                FSoundCursor after = cursor;
                ++after.Position;
                track.Cursor = RunCommand(b, player, track, after);
            }
            if (track.Flags & (SoundTrackSounding | SoundTrackReleased))
            {
                durationSet = true;
                break;
            }
        }
        if (track.Flags == 0)
        {
            player.ActiveMask &= ~TrackBit(track.Index);
            continue;
        }
        if (!durationSet)
        {
            // A stream that sets no duration in 65,536 commands ends.
            EndTrack(track);
            player.ActiveMask &= ~TrackBit(track.Index);
            continue;
        }
        FinishTrackStep(track, noteRead);
        if (track.Flags == 0)
            player.ActiveMask &= ~TrackBit(track.Index); // its look-ahead found the tick's share spent
    }
}

bool FSoundDriver::TakeTickCommand(FSoundTrack& track)
{
    // A track that asks for more than the driver tick's SoundCommandsPerDriverTick ends, as one that
    // passes SoundCommandsPerStep does.
    if (TickCommandsLeft == 0)
    {
        EndTrack(track);
        return false;
    }
    --TickCommandsLeft;
    return true;
}

void FSoundDriver::FinishTrackStep(FSoundTrack& track, bool noteRead)
{
    if (track.Flags & SoundTrackLegato)
        track.Flags |= SoundTrackTied;

    // Whether the next event is a note, looked up without changing the track. Where the interpreter would
    // end the track (a loop command without its frame or its cursor, the end of a stream that does not
    // loop) the look-ahead ends too, with no note: the console read a frame below the loop stack or went
    // on at a null cursor there.
    bool nextIsNote = false;
    FSoundCursor c = track.Cursor;
    std::int32_t depth = track.LoopDepth;
    for (std::uint32_t n = 0; n < SoundCommandsPerStep; ++n)
    {
        if (!c.IsSet() || c.Position >= c.Size)
            break;
        // Each byte read counts against the driver tick's commands; with none left the track ends.
        if (!TakeTickCommand(track))
            return;
        const std::uint8_t b = c.Data[c.Position];
        if (b < 0x80)
        {
            nextIsNote = true;
            break;
        }
        if (b == 0x80 || b == 0xB0 || b == 0xB1)
        {
            track.Flags = static_cast<std::uint16_t>(track.Flags & ~SoundTrackTied);
            break;
        }
        if (b == 0x81)
        {
            track.Flags |= SoundTrackTied;
            break;
        }
        const bool frameOpen = depth >= 0 && depth < static_cast<std::int32_t>(track.Loops.size());
        if (b == 0x90)
        {
            if (!track.LoopPoint.IsSet())
                break;
            c = track.LoopPoint;
            continue;
        }
        if (b == 0x99)
        {
            if (!frameOpen || !track.Loops[static_cast<std::size_t>(depth)].Start.IsSet())
                break;
            const FSoundLoopFrame& frame = track.Loops[static_cast<std::size_t>(depth)];
            if (frame.Remaining > 0)
            {
                c = frame.Start;
                continue;
            }
            --depth;
        }
        else if (b == 0x9A)
        {
            if (!frameOpen)
                break;
            const FSoundLoopFrame& frame = track.Loops[static_cast<std::size_t>(depth)];
            if (frame.Remaining == 0)
            {
                if (!frame.Exit.IsSet())
                    break;
                c = frame.Exit;
                --depth;
                continue;
            }
        }
        c.Position += Tables.CommandLength(b);
    }
    track.Flags = static_cast<std::uint16_t>(nextIsNote ? track.Flags | SoundTrackNextIsNote
                                                        : track.Flags & ~SoundTrackNextIsNote);

    std::int16_t h = Add16(track.RemainingTicks, track.GateAdjust);
    if (h < 1)
    {
        h = Add16(2 * track.RemainingTicks, track.GateAdjust);
        track.GateAdjust = Wrap8(track.GateAdjust + track.RemainingTicks);
    }
    std::int32_t gate = 0x7FFF;
    if (!(track.Flags & (SoundTrackTied | SoundTrackReleased)))
    {
        if (track.GateRatio == 15)
            gate = h - 1;
        else if (track.GateRatio == 16)
            gate = h;
        else
            gate = ShiftRightArithmetic(Mul32(h, track.GateRatio), 4);
        if (gate == 0 && track.GateRatio != 16)
            gate = 1;
    }
    track.RemainingTicks = static_cast<std::uint16_t>(h);
    track.KeyOffCountdown = static_cast<std::uint16_t>(h < 0 ? gate - 1 : gate);

    if (!noteRead)
        return;
    if ((track.SlideFlags & SoundSlidePortamento) && track.CurrentNote != track.PreviousNote)
    {
        track.SlideFlags |= SoundSlidePitch;
        track.PitchSlideCount = track.PortamentoTime;
        track.Pitch = Add32(Mul32(track.Detune + track.Tuning, 65536), ShiftLeft32(track.PreviousNote, 24));
        track.PitchSlideStep = track.PortamentoTime == 0
                                   ? 0
                                   : ConsoleDivide(ShiftLeft32(track.CurrentNote - track.PreviousNote, 24),
                                                   track.PortamentoTime);
    }
    track.PreviousNote = track.CurrentNote;
    if (track.SlideFlags & SoundSlideNoteEnvelope)
    {
        track.VolumeSlideCount = track.NoteEnvelopeLength;
        track.VolumeSlideStep = track.NoteEnvelopeStep;
        track.TrackVolume = ShiftLeft32(track.NoteEnvelopeStart, 16);
        track.SlideFlags |= SoundSlideVolume;
    }
    for (FSoundModulator& m : track.Modulators)
        if ((m.Flags & (SoundModulatorOn | SoundModulatorRestartWithNote)) ==
            (SoundModulatorOn | SoundModulatorRestartWithNote))
        {
            m.DelayCounter = m.Delay;
            m.Fade = m.FadeStep;
            m.Value = 0;
            m.PeriodCounter = 1;
            m.Flags = static_cast<std::uint16_t>(m.Flags &
                                                 ~(SoundModulatorPastFirstHalf | SoundModulatorNegativeHalf));
            track.Requests |= SoundRequestVolume;
        }
}

} // namespace Varnoth
