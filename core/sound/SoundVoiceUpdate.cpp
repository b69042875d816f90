// The bridge from the tracks to the processor's voices: once per driver tick every track's requests
// become register values, voice ownership and key-ons and key-offs; the register values go out at the
// start of the next tick and the key-offs at the end of this one.

#include "core/base/ConsoleMath.h"
#include "core/sound/SoundDriver.h"
#include "core/sound/SoundVoiceValues.h"

namespace Varnoth
{
namespace
{

// The shift is defined only for voices below 32, so an index from a track is checked against
// SoundVoiceCount first.
constexpr std::uint32_t VoiceBit(std::uint32_t voice) noexcept
{
    return std::uint32_t{1} << voice;
}

constexpr std::uint16_t PanCentreVolume = 0x5A00;
// Serves both as the highest pan position and as the loudest side's scale.
constexpr std::int32_t PanRight = 0x7F00;
constexpr std::uint16_t HighestPitchRegister = 0x3FFF;
constexpr std::int16_t HighestTablePitch = 21503; // the last 1/256 of semitone 83

// Register request bits that name a change of a voice set rather than a register of the voice.
constexpr std::uint16_t PitchModulationChanged = 0x1000;
constexpr std::uint16_t NoiseChanged = 0x2000;
constexpr std::uint16_t ReverbChanged = 0x4000;

// Spreads a set over two registers, voices 0 to 15 in the low one and 16 to 23 in the next: voice
// 17 alone writes 0 and then 0x0002.
void WriteVoiceSet(FSoundProcessor& processor, std::uint32_t low, std::uint32_t set)
{
    processor.WriteRegister(low, static_cast<std::uint16_t>(set & 0xFFFF));
    processor.WriteRegister(low + 2, static_cast<std::uint16_t>((set >> 16) & 0xFF));
}

} // namespace

std::uint16_t PitchRegisterOf(const FSoundDriverTables& tables, std::uint16_t pitch, bool highNotesStayHigh)
{
    // The comparison is signed, so a pitch that has gone below zero, such as 0xFFFF, does not
    // count as a high note.
    if (highNotesStayHigh && static_cast<std::int16_t>(pitch) > HighestTablePitch)
        return HighestPitchRegister;
    // The high byte of the pitch is the semitone and the low byte its 1/256 parts. The octave
    // byte's low four bits choose the table row and its high four the shift: 0x40 shifts right by
    // 2, 0x70 left by 1.
    const std::uint8_t octave = tables.OctaveByte((pitch >> 8) & 0x7F);
    const std::int32_t v = static_cast<std::int16_t>(tables.PitchEntry(octave & 0xF, pitch & 0xFF));
    const std::int32_t shift = 6 - octave / 16;
    const std::int32_t shifted = shift >= 0 ? ShiftRightArithmetic(v, static_cast<unsigned>(shift))
                                            : ShiftLeft32(v, static_cast<unsigned>(-shift));
    // Keeps the low 14 bits without clamping, so a shifted value of 0x4000 becomes 0.
    return static_cast<std::uint16_t>(shifted & HighestPitchRegister);
}

FVoiceVolumes VoiceVolumesOf(const FVoiceVolumeInputs& in) noexcept
{
    std::int32_t t = ConsoleDivide(in.TrackVolume, 65536);
    // A positive offset lowers the volume and a negative one raises it: t = 0x4000 with offset
    // 0x4000 loses 0x2000. The clamp keeps t from turning negative in the products below.
    t = Clamp(Sub32(t, ConsoleDivide(Mul32(t, in.VolumeOffset), 32768)), 0, 0x7FFF);
    const std::int32_t p =
        Clamp(Add32(Add32(ConsoleDivide(in.PlayerPanOffset, 65536), in.PanOffset), in.Pan), 0, PanRight);
    // The last shift is 16, not 15, which halves the result: a note volume and t of 0x4000 give
    // 0x2000, and a player volume of 0x40000000 then gives 0x800. Inputs within 0x7FFF therefore
    // stay below 0x4000.
    const std::int32_t a = ShiftRightArithmetic(
        Mul32(ShiftRightArithmetic(Mul32(in.NoteVolume, t), 15), ShiftRightArithmetic(in.PlayerVolume, 16)),
        16);

    const auto side = [a](std::int32_t scale)
    { return static_cast<std::uint16_t>(ConsoleDivide(Mul32(a, scale), 32768)); };
    // Without separate sides both get the scale that pan 0x4000 gives, so the loudness matches a
    // centred voice.
    if (!in.TwoSides)
        return {side(PanCentreVolume), side(PanCentreVolume)};
    // Pan 0 gives scales of 0x7F00 and 0, and pan 0x2000 gives 0x6C80 and 0x2D00. Both branches
    // meet at 0x5A00 for each side when p is 0x4000, so the sound does not jump at the centre.
    if (p < 0x4000)
        return {side(PanRight - ConsoleDivide(Mul32(p, 0x2500), 16384)),
                side(ConsoleDivide(Mul32(p, PanCentreVolume), 16384))};
    return {side(ConsoleDivide(Sub32(0x2D000000, Mul32(p, PanCentreVolume)), 16384)),
            side(PanRight - ConsoleDivide(Sub32(0x12800000, Mul32(p, 0x2500)), 16384))};
}

// Replaces the high byte and keeps decay and sustain level. Subtracting 128 sets bit 15 once the
// value is cut to 16 bits: rate 0x10 in mode 5 gives 0x90 in the high byte.
std::uint16_t PackAttack(std::uint16_t r, std::uint8_t rate, std::uint8_t mode) noexcept
{
    // An exponential attack (mode bit 2) sets the register's top bit.
    const std::int32_t value = (mode & 4) ? rate - 128 : rate;
    return static_cast<std::uint16_t>(Mul32(value, 256) | (r & 0xFF));
}

// Rate 3 turns 0x12FA into 0x123A. The rate is added, not masked, so one above 15 would carry into
// the attack bits.
std::uint16_t PackDecay(std::uint16_t r, std::uint8_t rate) noexcept
{
    return static_cast<std::uint16_t>((r & 0xFF0F) + rate * 16);
}

// The level must be at most 15, or it would carry into the decay rate.
std::uint16_t PackSustainLevel(std::uint16_t r, std::uint8_t level) noexcept
{
    return static_cast<std::uint16_t>((r & 0xFFF0) + level);
}

// Halving the mode puts its bit 2 in bit 15 (exponential) and its bit 1 in bit 14 (falling): mode
// 3 gives 0x4000 and mode 7 gives 0xC000. The release bits are kept.
std::uint16_t PackSustain(std::uint16_t r, std::uint8_t rate, std::uint8_t mode) noexcept
{
    return static_cast<std::uint16_t>(((rate * 64) & 0x3FFF) | (r & 0x3F) | ((mode / 2) * 16384));
}

// Mode bit 2 becomes bit 5, the exponential flag. The rate must fit in five bits and the mode in
// three, since both are added without a mask.
std::uint16_t PackRelease(std::uint16_t r, std::uint8_t rate, std::uint8_t mode) noexcept
{
    return static_cast<std::uint16_t>((r & 0xFFC0) + (mode / 4) * 32 + rate);
}

// Only stores values and masks, with no register written here. Tracks are taken in order, so of
// two with equal priority that ask for one voice in the same tick, the later one gets it.
void FSoundDriver::UpdateTrackVoices(FSoundPlayer& player)
{
    // Any muted part in MuteMask lets the tracks' own volumes through again.
    const bool replaced = player.Song && player.Song->Replacement && player.MuteMask == 0;
    for (FSoundTrack& track : player.Tracks)
    {
        if (track.Flags == 0)
            continue;
        if (track.Requests & SoundRequestVolume)
        {
            const FVoiceVolumes volumes = VoiceVolumesOf(
                {track.TrackVolume, track.VolumeModulation, player.PanOffset.Value, track.PanModulation,
                 track.Pan, track.NoteVolume, player.Volume.Value, (Flags & SoundDriverTwoSides) != 0});
            // A song with a replacement recording is heard as the recording instead.
            track.VolumeLeft = replaced ? 0 : volumes.Left;
            track.VolumeRight = replaced ? 0 : volumes.Right;
            track.RegisterRequests |= SoundRegistersVolume;
        }
        if (track.Requests & SoundRequestPitch)
        {
            const auto pitch = static_cast<std::uint16_t>(Add32(
                Add32(ConsoleDivide(track.Pitch, 65536), ConsoleDivide(player.PitchOffset.Value, 65536)),
                track.PitchModulation));
            track.PitchRegister = PitchRegisterOf(Tables, pitch, Fix.HighNotesStayHigh != 0);
            track.RegisterRequests |= SoundRegistersPitch;
        }
        const std::uint32_t voice = track.Voice;
        if ((track.Requests & SoundRequestKeyOn) && !(track.Flags & SoundTrackMuted) &&
            voice < SoundVoiceCount)
        {
            FSoundTrack*& owner = VoiceOwners[voice];
            // A track that already owns the voice only restarts it, and just the registers it has
            // asked for are rewritten.
            if (owner == &track)
            {
                KeyOnMask |= VoiceBit(voice);
                VoiceClasses[voice] = track.Class;
            }
            else if (!owner || track.VoicePriority >= owner->VoicePriority)
            {
                // The voice still holds the former owner's settings, so every register is
                // requested. The former owner's later key-offs fail the ownership test below and
                // cannot cut this note.
                owner = &track;
                track.RegisterRequests = SoundRegistersAll;
                OwnerChangedMask |= VoiceBit(voice);
                KeyOnMask |= VoiceBit(voice);
                VoiceClasses[voice] = track.Class;
            }
        }
        if ((track.Requests & SoundRequestKeyOff) && voice < SoundVoiceCount && VoiceOwners[voice] == &track)
            KeyOffMask |= VoiceBit(voice);
        // Cleared even when the key-on was refused, so a note that loses on priority is dropped,
        // not tried again next tick.
        track.Requests = 0;
    }
}

void FSoundDriver::WriteVoiceRegisters()
{
    std::uint16_t changes = 0;
    std::uint32_t pitchModulation = 0, noise = 0, reverb = 0;
    for (std::uint32_t voice = 0; voice < SoundVoiceCount; ++voice)
    {
        FSoundTrack* owner = VoiceOwners[voice];
        if (!owner)
            continue;
        const std::uint16_t requests = owner->RegisterRequests;
        const auto reg = [voice](std::uint32_t offset) { return SoundVoiceRegister(voice, offset); };
        if (requests & SoundRegistersVolume)
        {
            Processor.WriteRegister(reg(SoundVoiceVolumeLeft), owner->VolumeLeft);
            Processor.WriteRegister(reg(SoundVoiceVolumeRight), owner->VolumeRight);
        }
        if (requests & SoundRegistersPitch)
            Processor.WriteRegister(reg(SoundVoicePitch), owner->PitchRegister);
        if (requests & SoundRegistersAddresses)
        {
            // The track's byte addresses become 8-byte units: 0x1010 is written as 0x202.
            Processor.WriteRegister(reg(SoundVoiceStartAddress),
                                    static_cast<std::uint16_t>(owner->StartAddress / 8));
            Processor.WriteRegister(reg(SoundVoiceRepeatAddress),
                                    static_cast<std::uint16_t>(owner->LoopAddress / 8));
        }
        // Attack, decay and sustain level share one register, sustain and release the other. Each
        // change reads the register back and replaces its own bits, so several requests in one
        // tick build on one another.
        const auto repack = [&](std::uint32_t offset, auto pack)
        { Processor.WriteRegister(reg(offset), pack(Processor.ReadRegister(reg(offset)))); };
        if (requests & SoundRegistersAttack)
            repack(SoundVoiceEnvelope1,
                   [owner](std::uint16_t r) { return PackAttack(r, owner->AttackRate, owner->AttackMode); });
        if (requests & SoundRegistersDecay)
            repack(SoundVoiceEnvelope1, [owner](std::uint16_t r) { return PackDecay(r, owner->DecayRate); });
        if (requests & SoundRegistersSustain)
            repack(SoundVoiceEnvelope2, [owner](std::uint16_t r)
                   { return PackSustain(r, owner->SustainRate, owner->SustainMode); });
        if (requests & SoundRegistersRelease)
            repack(SoundVoiceEnvelope2, [owner](std::uint16_t r)
                   { return PackRelease(r, owner->ReleaseRate, owner->ReleaseMode); });
        if (requests & SoundRegistersSustainLevel)
            repack(SoundVoiceEnvelope1,
                   [owner](std::uint16_t r) { return PackSustainLevel(r, owner->SustainLevel); });
        owner->RegisterRequests = 0;
        changes |= requests & (PitchModulationChanged | NoiseChanged | ReverbChanged);
    }
    // Each set register covers all voices, so a change in one voice needs the whole set rebuilt
    // from the present owners; writing just the changed voice would switch the others off.
    for (std::uint32_t voice = 0; voice < SoundVoiceCount; ++voice)
        if (const FSoundTrack* owner = VoiceOwners[voice])
        {
            if (owner->VoiceSwitches & SoundSwitchPitchModulation)
                pitchModulation |= VoiceBit(voice);
            if (owner->VoiceSwitches & SoundSwitchNoise)
                noise |= VoiceBit(voice);
            if (owner->VoiceSwitches & SoundSwitchReverb)
                reverb |= VoiceBit(voice);
        }
    if (changes & PitchModulationChanged)
        WriteVoiceSet(Processor, SoundPitchModulationLow, pitchModulation);
    if (changes & NoiseChanged)
        WriteVoiceSet(Processor, SoundNoiseLow, noise);
    if (changes & ReverbChanged)
        WriteVoiceSet(Processor, SoundReverbOnLow, reverb);
    // Key-on comes after the other registers because KeyOn copies the start address and decodes
    // the attack at that moment. The mask is cleared so that the next tick does not restart the
    // notes.
    if (KeyOnMask != 0)
    {
        WriteVoiceSet(Processor, SoundKeyOnLow, KeyOnMask);
        KeyOnMask = 0;
    }
}

void FSoundDriver::FinishKeyOffs()
{
    for (std::uint32_t voice = 0; voice < SoundVoiceCount; ++voice)
        if (OwnerChangedMask & VoiceBit(voice))
        {
            // Release rate 6, linear: a voice that changes hands fades quickly.
            const std::uint32_t reg = SoundVoiceRegister(voice, SoundVoiceEnvelope2);
            // Clears the low six bits except 1 and 2, which the OR then sets, so 0x5FFF becomes
            // 0x5FC6. This must precede the key-off write, as the release rate is decoded when the
            // phase is entered; a voice already in its release keeps its old step.
            Processor.WriteRegister(reg,
                                    static_cast<std::uint16_t>((Processor.ReadRegister(reg) & 0xFFC6) | 6));
        }
    if ((OwnerChangedMask | KeyOffMask) != 0)
        WriteVoiceSet(Processor, SoundKeyOffLow, OwnerChangedMask | KeyOffMask);
    OwnerChangedMask = 0;
    KeyOffMask = 0;
}

} // namespace Varnoth
