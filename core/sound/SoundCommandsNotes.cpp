// Notes and what shapes them: the note itself, octaves, the gate, legato and percussion; the instrument,
// bank and voice of a track and its voice switches (pitch modulation, noise, reverb).

#include "core/base/ConsoleMath.h"
#include "core/sound/SoundCommandStream.h"
#include "core/sound/SoundCommands.h"

namespace Varnoth
{

// Reads a note of two or three bytes, sets the track's volume, length and pitch, and leaves
// requests for the registers instead of writing them. flagsAtStart is the caller's snapshot of the
// flags; it decides between a new key-on and a glide.
FSoundCursor FSoundDriver::PlayNote(FSoundPlayer& player, FSoundTrack& track, FSoundCursor cursor,
                                    std::uint16_t flagsAtStart)
{
    const auto byteAt = [&cursor](std::uint32_t i) { return SoundCommands::OperandAt(cursor, i); };
    const std::uint8_t velocity = byteAt(0);
    const std::uint8_t keyAndLength = byteAt(1);
    // With the volume kept, the velocity byte is still part of the note and is passed over unused.
    if (!(track.Flags & SoundTrackKeepVolume))
        track.NoteVolume = static_cast<std::uint16_t>(velocity * 256);

    // One byte packs key * SoundNoteLengthCount + length index. Index 0 means that the length
    // follows in a third byte, which is why the cursor then moves by three.
    const std::uint32_t lengthIndex = keyAndLength % SoundNoteLengthCount;
    const auto note =
        static_cast<std::uint8_t>(keyAndLength / SoundNoteLengthCount + (track.OctaveBase & 0xFF));
    track.CurrentNote = note;
    track.RemainingTicks = lengthIndex == 0 ? byteAt(2) : SoundNoteLengths[lengthIndex];
    FSoundCursor next = cursor;
    next.Position += lengthIndex == 0 ? 3 : 2;

    // Each note starts from the instrument's release rate, so a value put into ReleaseRate for an
    // earlier note does not carry over.
    track.ReleaseRate = track.InstrumentReleaseRate;
    track.RegisterRequests |= SoundRegistersRelease;

    if (track.Flags & SoundTrackPercussion)
    {
        // Static, because the reference below may refer to it. It stands in when there is no song
        // or the note lies beyond the percussion map.
        static const FPercussionEntry NoEntry{};
        const FPercussionEntry& entry =
            player.Song && note < PercussionKeyCount ? player.Song->PercussionMap[note] : NoEntry;
        // The note picks the row of the map; the row's Key, not the note, then gives the pitch.
        // SetInstrument must run before Tuning is read below.
        SetInstrument(track, entry.Instrument);
        track.Pan = static_cast<std::uint16_t>(entry.Pan * 256);
        // The entry's instrument brings its own tuning.
        track.Pitch = Add32(Mul32(track.Detune + track.Tuning, 65536), ShiftLeft32(entry.Key, 24));
    }
    else
        track.Pitch = Add32(Mul32(track.Detune + track.Tuning, 65536), ShiftLeft32(note, 24));

    track.Requests |= SoundRequestVolume | SoundRequestPitch;
    track.Flags |= SoundTrackNoteStarted | SoundTrackSounding;
    // After a rest or a released note a new key-on; otherwise the sounding voice glides to the new pitch.
    if (flagsAtStart & SoundTrackReleased)
        track.Requests |= SoundRequestKeyOn;
    if (track.Flags & SoundTrackInstrumentChanged)
    {
        // Done once after a change of instrument: the flag is cleared with the request, so the
        // next note asks for the full set only if the flag is set again.
        track.RegisterRequests = SoundRegistersAll;
        track.Flags = static_cast<std::uint16_t>(track.Flags & ~SoundTrackInstrumentChanged);
    }
    return next;
}

namespace SoundCommands
{
namespace
{

FSoundCursor Octave(FContext& c)
{
    // Twelve keys to the octave: operand 5 makes the base 60, which PlayNote adds to the key.
    c.Track.OctaveBase = static_cast<std::uint16_t>(c.Operand(0) * 12);
    return c.After(1);
}

FSoundCursor OctaveUp(FContext& c)
{
    c.Track.OctaveBase = static_cast<std::uint16_t>(c.Track.OctaveBase + 12);
    return c.After(0);
}

FSoundCursor OctaveDown(FContext& c)
{
    // May wrap below 0 without harm: 0 - 12 is 0xFFF4, PlayNote takes the low byte 0xF4, and with
    // key 20 the sum 264 becomes note 8, which is 20 - 12.
    c.Track.OctaveBase = static_cast<std::uint16_t>(c.Track.OctaveBase - 12);
    return c.After(0);
}

FSoundCursor GateRatio(FContext& c)
{
    c.Track.GateRatio = c.Operand(0);
    return c.After(1);
}

FSoundCursor GateAdjust(FContext& c)
{
    const std::int32_t a = c.Operand(0);
    // Operand 0 resets the adjustment. Any other is added in 8 bits, so 255 acts as -1: 5 + 255 =
    // 260 wraps to 4.
    c.Track.GateAdjust = a == 0 ? 0 : Wrap8(c.Track.GateAdjust + a);
    return c.After(1);
}

FSoundCursor SetFlag(FSoundTrack& track, std::uint16_t flag, bool on, FSoundCursor next)
{
    track.Flags = static_cast<std::uint16_t>(on ? track.Flags | flag : track.Flags & ~flag);
    return next;
}

FSoundCursor LegatoOn(FContext& c)
{
    return SetFlag(c.Track, SoundTrackLegato, true, c.After(0));
}

FSoundCursor LegatoOff(FContext& c)
{
    return SetFlag(c.Track, SoundTrackLegato, false, c.After(0));
}

FSoundCursor PercussionOn(FContext& c)
{
    // Without a percussion map in the song the track stays melodic, and the command is simply
    // passed over.
    if (c.Player.Song && c.Player.Song->HasPercussion)
        c.Track.Flags |= SoundTrackPercussion;
    return c.After(0);
}

FSoundCursor PercussionOff(FContext& c)
{
    return SetFlag(c.Track, SoundTrackPercussion, false, c.After(0));
}

FSoundCursor Instrument(FContext& c)
{
    c.Driver.SetInstrument(c.Track, c.Operand(0));
    return c.After(1);
}

FSoundCursor SameInstrument(FContext& c)
{
    // Bank changes the bank without calling SetInstrument; this command makes that call with the
    // number the track already has.
    c.Driver.SetInstrument(c.Track, c.Track.Instrument);
    return c.After(0);
}

void SelectBank(FContext& c, std::uint8_t bankId)
{
    // BankId keeps the number asked for even when the lookup falls back to the first bank. Bank is
    // null when no bank is loaded.
    c.Track.BankId = bankId;
    c.Track.Bank = c.Driver.FindInstrumentBankOrFirst(bankId);
}

FSoundCursor BankAndInstrument(FContext& c)
{
    // The bank goes first, so that SetInstrument runs with the new bank already in the track.
    SelectBank(c, c.Operand(0));
    c.Driver.SetInstrument(c.Track, c.Operand(1));
    return c.After(2);
}

FSoundCursor Bank(FContext& c)
{
    SelectBank(c, c.Operand(0));
    return c.After(1);
}

FSoundCursor Voice(FContext& c)
{
    const std::uint8_t voice = c.Operand(0);
    if (voice <= SoundVoiceCount) // 24 is no voice
    {
        // The old voice is released while the track still holds its number. Operand 24 therefore
        // gives up the voice and takes no real one; higher operands change nothing.
        c.Driver.ReleaseVoice(c.Track, c.Track.Voice);
        c.Track.Voice = voice;
        c.Driver.ClaimVoice(c.Track, voice);
    }
    return c.After(1);
}

// A voice switch on or off, with the register request that writes its set at the next tick.
FSoundCursor Switch(FContext& c, std::uint16_t flag, bool on, std::uint16_t request,
                    std::uint32_t operands = 0)
{
    // operands is the number of bytes the command brought, which the cursor has to pass: 1 for the
    // two noise clock commands, 0 for plain switches.
    FSoundTrack& t = c.Track;
    t.VoiceSwitches = static_cast<std::uint16_t>(on ? t.VoiceSwitches | flag : t.VoiceSwitches & ~flag);
    t.RegisterRequests |= request;
    return c.After(operands);
}

// Pitch modulation follows the voice below: only odd voices take it.
FSoundCursor PitchModulationOn(FContext& c)
{
    return (c.Track.Voice & 1) ? Switch(c, SoundSwitchPitchModulation, true, 0x1000) : c.After(0);
}

FSoundCursor PitchModulationOff(FContext& c)
{
    return (c.Track.Voice & 1) ? Switch(c, SoundSwitchPitchModulation, false, 0x1000) : c.After(0);
}

// The clock belongs to the player and goes to the port at once; the noise switch belongs to the
// track and waits as a register request. NoiseClockStep counts on from the stored clock.
FSoundCursor StartNoise(FContext& c, std::uint8_t clock)
{
    c.Player.NoiseClock = clock;
    c.Driver.Port.SetNoiseClock(clock);
    return Switch(c, SoundSwitchNoise, true, 0x2000, 1);
}

FSoundCursor NoiseClock(FContext& c)
{
    return StartNoise(c, c.Operand(0));
}

FSoundCursor NoiseClockStep(FContext& c)
{
    // The clock wraps within 0 to 63: 60 + 8 = 68 becomes 4, and operand 255 steps down by one, as
    // 10 + 255 = 265 becomes 9.
    return StartNoise(c, static_cast<std::uint8_t>((c.Player.NoiseClock + c.Operand(0)) & 63));
}

FSoundCursor NoiseOn(FContext& c)
{
    return Switch(c, SoundSwitchNoise, true, 0x2000);
}

FSoundCursor NoiseOff(FContext& c)
{
    return Switch(c, SoundSwitchNoise, false, 0x2000);
}

FSoundCursor Reverb(FContext& c)
{
    FSoundPlayer& p = c.Player;
    p.ReverbDepth = static_cast<std::uint16_t>(c.Operand(0) * 256);
    p.ReverbDelay = c.Operand(1);
    p.ReverbFeedback = c.Operand(2);
    // Preset -1 keeps the current reverb preset, so only depth, delay and feedback change. They
    // are the driver's settings and so reach beyond this track.
    c.Driver.SetReverb(-1, c.Operand(0) * 256, c.SignedOperand(1), c.SignedOperand(2));
    return c.After(3);
}

FSoundCursor ReverbOn(FContext& c)
{
    // An effect channel takes reverb only when effects may and its set allows it.
    if ((c.Player.Flags & SoundPlayerEffects) &&
        (!(c.Driver.Flags & SoundDriverEffectsTakeReverb) || (c.Track.Flags & SoundTrackNoReverb)))
        return c.After(0);
    return Switch(c, SoundSwitchReverb, true, 0x4000);
}

// Has no condition, unlike ReverbOn: an effect channel may drop its reverb at any time.
FSoundCursor ReverbOff(FContext& c)
{
    return Switch(c, SoundSwitchReverb, false, 0x4000);
}

} // namespace

void AddNoteCommands(FTable& t)
{
    Set(t, 0x94, Octave);
    Set(t, 0x95, OctaveUp);
    Set(t, 0x96, OctaveDown);
    Set(t, 0xA9, GateRatio);
    Set(t, 0xAD, GateAdjust);
    Set(t, 0xB0, LegatoOn);
    Set(t, 0xB1, LegatoOff);
    Set(t, 0xAE, PercussionOn);
    Set(t, 0xAF, PercussionOff);
    Set(t, 0xAA, Voice);
    Set(t, 0xB4, NoiseClock);
    Set(t, 0xB5, NoiseClockStep);
    Set(t, 0xB6, NoiseOn);
    Set(t, 0xB7, NoiseOff);
    Set(t, 0xB8, Reverb);
    Set(t, 0xBA, ReverbOn);
    Set(t, 0xBB, ReverbOff);

    Set(t, 0xAC, Instrument, true);
    Set(t, 0xC0, SameInstrument, true);
    Set(t, 0xFC, BankAndInstrument, true);
    Set(t, 0xFE, Bank, true);
    Set(t, 0xB2, PitchModulationOn, true);
    Set(t, 0xB3, PitchModulationOff, true);
}

} // namespace SoundCommands
} // namespace Varnoth
