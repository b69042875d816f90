// The modulator commands: vibrato (modulator 0, the pitch), tremolo (1, the volume) and pan modulation
// (2), each with its fade-in, set-up, general set-up, on and off; and the commands that set any of the
// four modulators up step by step.

#include "core/base/ConsoleMath.h"
#include "core/sound/SoundCommands.h"

#include <cstdlib>

namespace Varnoth
{
namespace SoundCommands
{
namespace
{

// The fade level a modulator reaches when its fade-in is complete; FadeStepOf divides it, and
// Select uses it as a step so that no fade-in remains.
constexpr std::uint16_t FullFade = 1024;
constexpr std::uint16_t OnAndRestart = SoundModulatorOn | SoundModulatorRestartWithNote;

// The division drops fractions: f = 0 gives 1024 / 4 = 256, f = 3 gives 64, and f = 254 still
// gives 1024 / 1020 = 1, so the step is never 0.
std::uint16_t FadeStepOf(std::uint8_t f) noexcept
{
    return static_cast<std::uint16_t>(FullFade / ((f + 1) * 4));
}

// The modulator of the command: 0xD7-0xDB the first, 0xE3-0xE7 the second, 0xEB-0xEF the third.
constexpr std::uint32_t ModulatorOf(std::uint8_t code) noexcept
{
    // The bounds only tell the three groups apart and reject nothing, so a handler that calls this
    // must be bound to codes of those groups alone.
    return code < 0xE0 ? 0 : code < 0xE8 ? 1 : 2;
}

FSoundCursor FadeIn(FContext& c)
{
    const std::uint8_t f = c.Operand(0);
    // 255 leaves the fade as it is. The operand is passed over either way, or the next command
    // would be read from the wrong byte.
    if (f != 255)
    {
        FSoundModulator& m = c.Track.Modulators[ModulatorOf(c.Code)];
        m.Fade = m.FadeStep = FadeStepOf(f);
    }
    return c.After(1);
}

// Operands: period, signed depth, delay in units of four. A zero period or depth leaves the
// modulator untouched, but the three bytes are still passed over.
FSoundCursor Start(FContext& c)
{
    const std::uint32_t n = ModulatorOf(c.Code);
    const std::uint8_t p = c.Operand(0);
    const std::int32_t d = c.SignedOperand(1);
    if (p != 0 && d != 0)
    {
        const std::uint16_t period = ModulatorPeriodOf(p);
        // Vibrato's depth grows with the square of its operand.
        const std::int32_t depth = n == 0 ? d * std::abs(d) * 16384 : ShiftLeft32(d, 24);
        // 0xE4 is tremolo's set-up, the one command here that takes kind 2.
        const std::uint8_t kind = c.Code == 0xE4 ? 2 : 3;
        // The square keeps its sign through abs: d = -4 gives -4 * 4 * 16384 = -262144. Even d =
        // -128 reaches only -2^28, so the product fits in 32 bits.
        c.Track.SetModulator(n, kind, static_cast<std::uint8_t>(n), OnAndRestart,
                             static_cast<std::uint16_t>(c.Operand(2) * 4), ConsoleDivide(depth, period),
                             period);
    }
    return c.After(3);
}

FSoundCursor General(FContext& c)
{
    const std::uint32_t n = ModulatorOf(c.Code);
    // The driver's method moves the cursor past the operands itself, so After must not be called
    // here as well.
    return c.Driver.SetModulatorFromCommand(c.Track, c.Cursor, n, n == 0);
}

FSoundCursor On(FContext& c)
{
    const std::uint32_t n = ModulatorOf(c.Code);
    // The flag and the bit in ModulatorsOn say the same thing and must change together, as they do
    // in Stop. Counters and value are not reset; StartModulator does that.
    c.Track.Modulators[n].Flags |= SoundModulatorOn;
    c.Track.ModulatorsOn |= static_cast<std::uint16_t>(1u << n);
    return c.After(0);
}

// Depth, period and counters stay, so On can bring the modulator back without a new set-up.
void Stop(FSoundTrack& track, std::uint32_t n)
{
    track.Modulators[n].Flags = static_cast<std::uint16_t>(track.Modulators[n].Flags & ~SoundModulatorOn);
    track.ModulatorsOn = static_cast<std::uint16_t>(track.ModulatorsOn & ~(1u << n));
}

FSoundCursor Off(FContext& c)
{
    Stop(c.Track, ModulatorOf(c.Code));
    return c.After(0);
}

FSoundModulator* Selected(FSoundTrack& track)
{
    return track.SelectedModulator < track.Modulators.size() ? &track.Modulators[track.SelectedModulator]
                                                             : nullptr;
}

// Comes first in the step-by-step set-up: SelectedShape and SelectedDelayAndFade work on the
// modulator chosen here, and StartModulator switches it on.
FSoundCursor Select(FContext& c)
{
    FSoundTrack& t = c.Track;
    const std::uint8_t k = c.Operand(1);
    t.SelectedModulator = c.Operand(0); // kept when it names no modulator; the next two then do nothing
    if (FSoundModulator* m = Selected(t))
    {
        // Bit 3 of k switches the kind off, while NominalKind keeps the full number for
        // SelectedShape's depth. With k = 0x1A, NominalKind is 10, Kind is off and Flags is 0.
        m->NominalKind = k & 15;
        m->Kind = (k & 8) ? SoundModulatorOff : static_cast<std::uint8_t>(k & 15);
        m->FadeStep = FullFade;
        m->Flags = (k & 0x10) ? 0 : SoundModulatorRestartWithNote;
        m->Delay = 0;
        m->Target = c.Operand(2);
    }
    return c.After(3);
}

FSoundCursor SelectedShape(FContext& c)
{
    if (FSoundModulator* m = Selected(c.Track))
    {
        // The depth is a signed word, high byte first: operands 0x01 and 0x80 make 0x0180, which
        // is shifted to 0x01800000.
        const std::uint16_t period = ModulatorPeriodOf(c.Operand(0));
        const std::int32_t depth =
            ShiftLeft32(static_cast<std::int16_t>(c.Operand(1) << 8 | c.Operand(2)), 16);
        m->Depth = ModulatorDepthPerTick(depth, period, m->NominalKind);
        m->Period = period;
    }
    return c.After(3);
}

FSoundCursor SelectedDelayAndFade(FContext& c)
{
    const std::uint8_t f = c.Operand(1);
    FSoundModulator* m = Selected(c.Track);
    // A fade of 255 skips the delay too, not just the fade.
    if (m && f != 255)
    {
        m->Delay = static_cast<std::uint16_t>(c.Operand(0) * 4);
        m->Fade = m->FadeStep = FadeStepOf(f);
    }
    return c.After(2);
}

// Takes the modulator's number from its own operand, not from the selection. It reloads the delay
// and the fade, so the wave begins afresh.
FSoundCursor StartModulator(FContext& c)
{
    const std::uint32_t n = c.Operand(0);
    if (n < c.Track.Modulators.size())
    {
        FSoundModulator& m = c.Track.Modulators[n];
        m.PeriodCounter = 1;
        m.Value = 0;
        m.DelayCounter = m.Delay;
        m.Fade = m.FadeStep;
        // Both half-wave flags are cleared along with the value; otherwise the wave would go on in
        // the half where it last stopped.
        m.Flags = static_cast<std::uint16_t>(
            (m.Flags & ~(SoundModulatorPastFirstHalf | SoundModulatorNegativeHalf)) | SoundModulatorOn);
        c.Track.ModulatorsOn |= static_cast<std::uint16_t>(1u << n);
    }
    return c.After(1);
}

FSoundCursor StopModulator(FContext& c)
{
    const std::uint32_t n = c.Operand(0);
    if (n < c.Track.Modulators.size())
        Stop(c.Track, n);
    return c.After(1);
}

} // namespace

void AddModulatorCommands(FTable& t)
{
    // Each base covers five codes in a row, as 0xD7 to 0xDB; ModulatorOf relies on these same
    // groups.
    for (std::uint8_t base : {0xD7, 0xE3, 0xEB})
    {
        Set(t, base, FadeIn, true);
        Set(t, static_cast<std::uint8_t>(base + 1), Start, true);
        Set(t, static_cast<std::uint8_t>(base + 2), General, true);
        Set(t, static_cast<std::uint8_t>(base + 3), On, true);
        Set(t, static_cast<std::uint8_t>(base + 4), Off, true);
    }
    Set(t, 0xF0, Select, true);
    Set(t, 0xF1, SelectedShape, true);
    Set(t, 0xF2, SelectedDelayAndFade, true);
    Set(t, 0xF6, StartModulator, true);
    Set(t, 0xF7, StopModulator, true);
}

} // namespace SoundCommands

// Works on its own copy of the cursor and returns it three bytes further on, whether or not a
// modulator was set.
FSoundCursor FSoundDriver::SetModulatorFromCommand(FSoundTrack& track, FSoundCursor cursor, std::uint32_t n,
                                                   bool squaredDepth)
{
    const std::uint8_t p = SoundCommands::OperandAt(cursor, 0);
    const std::int32_t d = static_cast<std::int8_t>(SoundCommands::OperandAt(cursor, 1));
    const std::uint8_t k = SoundCommands::OperandAt(cursor, 2);
    if (d != 0 && p != 0)
    {
        const std::int32_t depth = squaredDepth ? d * std::abs(d) * 16384 : ShiftLeft32(d, 24);
        const std::uint16_t period = SoundCommands::ModulatorPeriodOf(p);
        // The low four bits of k are the kind and 0x10 leaves out the restart with each note: k =
        // 0x12 is kind 2, switched on but not restarted.
        const auto kind = static_cast<std::uint8_t>(k & 15);
        track.SetModulator(n, kind, static_cast<std::uint8_t>(n),
                           (k & 0x10) ? SoundModulatorOn
                                      : std::uint16_t{SoundModulatorOn | SoundModulatorRestartWithNote},
                           0, ModulatorDepthPerTick(depth, period, kind), period);
    }
    cursor.Position += 3;
    return cursor;
}

} // namespace Varnoth
