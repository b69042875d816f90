// Pitch, track volume and pan: detune, pitch slides and portamento; the track's volume, its slide and the
// note volume envelope; the pan and its slide.

#include "core/base/ConsoleMath.h"
#include "core/sound/SoundCommands.h"

namespace Varnoth::SoundCommands
{
namespace
{

// Shared end of the four detune commands: the sum wraps to 16 bits and the pitch request is set.
// By PlayNote's sum, 256 units are one semitone.
FSoundCursor Detune(FContext& c, std::int32_t detune, std::uint32_t operands)
{
    c.Track.Detune = Wrap16(detune);
    c.Track.Requests |= SoundRequestPitch;
    return c.After(operands);
}

FSoundCursor SetDetune(FContext& c)
{
    // 32 units a step, an eighth of a semitone: operand 8 gives 256, one semitone up, and -128
    // gives -4096, sixteen down.
    return Detune(c, c.SignedOperand(0) * 32, 1);
}

FSoundCursor DetuneStep(FContext& c)
{
    return Detune(c, c.Track.Detune + c.SignedOperand(0) * 32, 1);
}

FSoundCursor DetuneFineStep(FContext& c)
{
    // Four times finer than DetuneStep: 32 steps make a semitone.
    return Detune(c, c.Track.Detune + c.SignedOperand(0) * 8, 1);
}

FSoundCursor DetuneWordStep(FContext& c)
{
    // A signed word, high byte first: 0xFF and 0x00 make -256, one semitone down.
    return Detune(c, c.Track.Detune + static_cast<std::int16_t>(c.Operand(0) << 8 | c.Operand(1)), 2);
}

void ClearSlides(FSoundTrack& track, std::uint16_t slides)
{
    track.SlideFlags = static_cast<std::uint16_t>(track.SlideFlags & ~slides);
}

FSoundCursor PitchSlide(FContext& c)
{
    FSoundTrack& t = c.Track;
    const std::int32_t n = c.Operand(0);
    const std::int32_t s = c.SignedOperand(1);
    if (n != 0 && s != 0)
    {
        // s semitones over n sequencer ticks.
        t.SlideFlags |= SoundSlidePitch;
        // For s = 12 and n = 24 the step is 0x0C000000 / 24 = 0x00800000, half a semitone a tick.
        // If either operand is 0, a slide under way ends instead.
        t.PitchSlideCount = static_cast<std::uint16_t>(n);
        t.PitchSlideStep = ConsoleDivide(ShiftLeft32(s, 24), n);
    }
    else
        ClearSlides(t, SoundSlidePitch);
    return c.After(2);
}

FSoundCursor EndlessSlide(FContext& c)
{
    // A toggle, so a second command undoes the first.
    c.Track.SlideFlags ^= SoundSlidePitchEndless;
    return c.After(0);
}

FSoundCursor Portamento(FContext& c)
{
    FSoundTrack& t = c.Track;
    t.PortamentoTime = c.Operand(0);
    // A time of 0 switches portamento off; there is no separate command for that here.
    if (t.PortamentoTime != 0)
        t.SlideFlags |= SoundSlidePortamento;
    else
        ClearSlides(t, SoundSlidePortamento);
    return c.After(1);
}

FSoundCursor StopPitchSlide(FContext& c)
{
    ClearSlides(c.Track, SoundSlidePitch);
    return c.After(0);
}

// A volume set outright ends the slide and the note envelope, which would otherwise go on changing
// it.
FSoundCursor TrackVolume(FContext& c, std::int32_t volume)
{
    c.Track.TrackVolume = volume;
    ClearSlides(c.Track, SoundSlideVolume | SoundSlideNoteEnvelope);
    c.Track.Requests |= SoundRequestVolume;
    return c.After(1);
}

FSoundCursor SetTrackVolume(FContext& c)
{
    return TrackVolume(c, ShiftLeft32(c.Operand(0), 24));
}

FSoundCursor TrackVolumeStep(FContext& c)
{
    // The mask keeps the volume from turning negative and wraps it at 128: 100 + 40 gives 12.
    // Operand 255 steps down by one, so 100 becomes 99.
    return TrackVolume(c, Add32(c.Track.TrackVolume, ShiftLeft32(c.Operand(0), 24)) & 0x7FFFFFFF);
}

FSoundCursor TrackVolumeSlide(FContext& c)
{
    FSoundTrack& t = c.Track;
    const std::int32_t n = c.Operand(0);
    const std::int32_t wanted = ShiftLeft32(c.Operand(1), 24);
    if (n != 0 && wanted != t.TrackVolume)
    {
        t.VolumeSlideCount = static_cast<std::uint16_t>(n);
        // From 100 to 40 in 30 ticks the step is -2 << 24. With no ticks or no difference nothing
        // is touched, so an earlier slide or envelope goes on.
        t.VolumeSlideStep = ConsoleDivide(Sub32(wanted, t.TrackVolume), n);
        t.SlideFlags |= SoundSlideVolume;
        // Slide and note envelope both drive the volume, so setting up one clears the other;
        // NoteEnvelope does the same the other way round.
        ClearSlides(t, SoundSlideNoteEnvelope);
    }
    return c.After(2);
}

FSoundCursor NoteEnvelope(FContext& c)
{
    FSoundTrack& t = c.Track;
    const std::int32_t a = c.Operand(0);
    const std::int32_t n = c.Operand(1);
    const std::int32_t b = c.Operand(2);
    if (a != b && n != 0)
    {
        // Every following note starts its volume at a and slides it to b over n ticks.
        t.NoteEnvelopeStart = static_cast<std::uint16_t>(a * 256);
        // The start is kept in 8.8, the step in units of 1 << 24: from a = 100 to b = 20 over 40
        // ticks it is -2 << 24. Equal ends or no length switch the envelope off.
        t.NoteEnvelopeLength = static_cast<std::uint16_t>(n);
        t.NoteEnvelopeStep = ConsoleDivide(ShiftLeft32(b - a, 24), n);
        t.SlideFlags |= SoundSlideNoteEnvelope;
        ClearSlides(t, SoundSlideVolume);
    }
    else
        ClearSlides(t, SoundSlideNoteEnvelope);
    return c.After(3);
}

FSoundCursor SetPan(FContext& c)
{
    c.Track.Pan = static_cast<std::uint16_t>(c.Operand(0) * 256);
    // A new pan is asked for through the volume request.
    c.Track.Requests |= SoundRequestVolume;
    return c.After(1);
}

FSoundCursor PanStep(FContext& c)
{
    // The mask wraps the pan at 128: 120 + 16 = 136 becomes 8.
    c.Track.Pan = static_cast<std::uint16_t>((c.Operand(0) * 256 + c.Track.Pan) & 0x7FFF);
    c.Track.Requests |= SoundRequestVolume;
    return c.After(1);
}

FSoundCursor PanSlide(FContext& c)
{
    FSoundTrack& t = c.Track;
    const std::int32_t n = c.Operand(0);
    const std::int32_t q = c.SignedOperand(1);
    // Only the whole part of the present pan counts. From 64 to 32 in 16 ticks d is -32 and the
    // step -32 * 256 / 16 = -512, two units a tick.
    const std::int32_t d = q - ShiftRightArithmetic(static_cast<std::int16_t>(t.Pan), 8);
    if (n != 0 && d != 0)
    {
        t.SlideFlags |= SoundSlidePan;
        t.PanSlideCount = static_cast<std::uint16_t>(n);
        t.PanSlideStep = ConsoleDivide(d * 256, n);
        // The console ended the slide on the difference instead of the target.
        t.PanSlideTarget = static_cast<std::uint16_t>((c.Driver.Fix.PanSlidesEndOnTarget ? q : d) * 256);
    }
    return c.After(2);
}

} // namespace

// The gaps in these codes are taken: 0xD7-0xDB, 0xE3-0xE7 and 0xEB-0xEF belong to
// AddModulatorCommands.
void AddPitchCommands(FTable& t)
{
    Set(t, 0xD0, SetDetune, true);
    Set(t, 0xD1, DetuneStep, true);
    Set(t, 0xD2, DetuneFineStep, true);
    Set(t, 0xD3, DetuneWordStep, true);
    Set(t, 0xD4, PitchSlide, true);
    Set(t, 0xD5, EndlessSlide, true);
    Set(t, 0xD6, Portamento, true);
    Set(t, 0xDC, StopPitchSlide, true);
    Set(t, 0xE0, SetTrackVolume, true);
    Set(t, 0xE1, TrackVolumeStep, true);
    Set(t, 0xE2, TrackVolumeSlide, true);
    Set(t, 0xF8, NoteEnvelope, true);
    Set(t, 0xE8, SetPan, true);
    Set(t, 0xE9, PanStep, true);
    Set(t, 0xEA, PanSlide, true);
}

} // namespace Varnoth::SoundCommands
