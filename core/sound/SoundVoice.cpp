/*
 * Register writes land in plain fields here, and entering an envelope phase turns them into
 * running state. SetEnvelopePhase decodes Envelope1 and Envelope2 on entry, so a write in the
 * middle of a phase leaves that phase's step as it was. KeyOn and KeyOff call it, and so does
 * Advance when a phase reaches its target or a sound ends.
 */
#include "core/sound/SoundVoice.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>

namespace Varnoth
{

void FSoundVoice::WriteRegister(std::uint32_t offset, std::uint16_t value) noexcept
{
    // The mask drops bit 0, so offset 0x5 writes the pitch like 0x4.
    switch (offset & 0xE)
    {
    case SoundVoiceVolumeLeft:
        VolumeLeft.Write(value);
        break;
    case SoundVoiceVolumeRight:
        VolumeRight.Write(value);
        break;
    case SoundVoicePitch:
        Pitch = value;
        break;
    case SoundVoiceStartAddress:
        StartAddress = value;
        break;
    case SoundVoiceEnvelope1:
        Envelope1 = value;
        break;
    case SoundVoiceEnvelope2:
        Envelope2 = value;
        break;
    case SoundVoiceEnvelopeLevel:
        EnvelopeLevel = static_cast<std::int16_t>(value);
        break;
    case SoundVoiceRepeatAddress:
        RepeatAddress = value;
        break;
    }
}

void FSoundVoice::KeyOn() noexcept
{
    CurrentAddress = StartAddress;
    PitchCounter = 0;
    // Makes the next FetchBlock decode at StartAddress; the cleared samples keep the old sound out
    // of the interpolation.
    BlockDecoded = 0;
    Samples.fill(0);
    History = {};
    EnvelopeLevel = 0;
    SetEnvelopePhase(ESoundEnvelopePhase::Attack);
}

void FSoundVoice::KeyOff() noexcept
{
    // A repeated key-off must not restart the release's counter.
    if (Phase != ESoundEnvelopePhase::Release)
        SetEnvelopePhase(ESoundEnvelopePhase::Release);
}

void FSoundVoice::SetEnvelopePhase(ESoundEnvelopePhase phase) noexcept
{
    Phase = phase;
    EnvelopeCounter = 0;
    const std::uint32_t r1 = Envelope1;
    const std::uint32_t r2 = Envelope2;
    switch (phase)
    {
    case ESoundEnvelopePhase::Attack:
        EnvelopeStep = FEnvelopeStepState::Make((r1 & 0x8000) != 0, false, false, (r1 >> 10) & 0x1F,
                                                (r1 >> 8) & 3, (r1 & 0x7F00) == 0x7F00);
        PhaseTarget = 0x7FFF;
        break;
    case ESoundEnvelopePhase::Decay:
        EnvelopeStep = FEnvelopeStepState::Make(true, true, false, (r1 >> 4) & 0xF, 0, false);
        // Level 0 gives 0x800; level 15 gives 0x8000, above any 16-bit level, so decay ends at its
        // first step.
        PhaseTarget = static_cast<std::int32_t>((r1 & 0xF) + 1) * 0x800;
        break;
    case ESoundEnvelopePhase::Sustain:
        EnvelopeStep = FEnvelopeStepState::Make((r2 & 0x8000) != 0, (r2 & 0x4000) != 0, false,
                                                (r2 >> 8) & 0x1F, (r2 >> 6) & 3, (r2 & 0x1FC0) == 0x1FC0);
        break;
    case ESoundEnvelopePhase::Release:
        EnvelopeStep =
            FEnvelopeStepState::Make((r2 & 0x20) != 0, true, false, r2 & 0x1F, 0, (r2 & 0x1F) == 0x1F);
        PhaseTarget = 0;
        break;
    }
}

} // namespace Varnoth
