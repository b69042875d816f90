// The tracks' low-frequency modulators: four a track, each a square, triangle, sawtooth or random wave
// that moves the track's pitch (vibrato), volume (tremolo) or pan once per driver tick, after a delay and
// with a fade-in.

#include "core/base/ConsoleMath.h"
#include "core/sound/SoundDriver.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

// The fade level at which a modulator's value passes unscaled; lower levels scale it by Fade /
// 1024.
constexpr std::uint16_t FullFade = 1024;

// The driver's random generator: a shift-register step on its 32-bit state.
std::int32_t NextRandom(std::int32_t& state) noexcept
{
    // State 1 becomes 131073 here and 131077 after the next line. A state of 0 would stay 0 for
    // good.
    state ^= ShiftLeft32(state, 17);
    state ^= ShiftRightArithmetic(state, 15);
    return state;
}

} // namespace

// Restarts the wave from its beginning, whatever the modulator did before. Fade is set to full, so
// a fade-in has to be set up after this call.
void FSoundTrack::SetModulator(std::uint32_t n, std::uint8_t kind, std::uint8_t target, std::uint16_t flags,
                               std::uint16_t delay, std::int32_t depth, std::uint16_t period) noexcept
{
    if (n >= Modulators.size())
        return;
    FSoundModulator& m = Modulators[n];
    m.Depth = depth;
    m.Period = period;
    m.FadeStep = FullFade;
    m.Fade = FullFade;
    // The two half-wave bits are the wave's running state; cleared, they make it start with a
    // positive, single-length half.
    m.Flags = static_cast<std::uint16_t>(flags & ~(SoundModulatorPastFirstHalf | SoundModulatorNegativeHalf));
    m.Delay = delay;
    m.DelayCounter = delay;
    m.NominalKind = kind;
    m.Kind = std::min(kind, SoundModulatorOff);
    m.Target = target;
    ModulatorsOn |= static_cast<std::uint16_t>(1u << n);
    // The first step after the delay then counts as the end of a period, which loads the real
    // period and sets the wave going at once.
    m.PeriodCounter = 1;
    m.Value = 0;
}

// Kinds 2 to 5 add Depth on every tick, so a peak has to be spread over the period first. Kind 4
// spends one tick of each period at 0: depth 900 over period 10 gives 100, and the wave runs 0,
// 100, up to 900. Period 0, and period 1 for kind 4, skip the division by zero.
std::int32_t ModulatorDepthPerTick(std::int32_t depth, std::uint16_t period,
                                   std::uint8_t nominalKind) noexcept
{
    if (depth == 0 || period == 0 || nominalKind <= 1)
        return depth;
    if (nominalKind == 2 || nominalKind == 3)
        return ConsoleDivide(depth, period);
    if (nominalKind == 4 && period != 1)
        return ConsoleDivide(depth, period - 1);
    return depth;
}

std::int32_t FSoundDriver::StepModulator(FSoundModulator& m)
{
    if (m.Kind >= SoundModulatorOff)
    {
        // The value is returned this once more; from the next tick StepModulators passes the
        // modulator over.
        m.Flags = static_cast<std::uint16_t>(m.Flags & ~SoundModulatorOn);
        return m.Value;
    }
    const bool periodEnds = m.PeriodCounter-- == 1;
    if (periodEnds)
    {
        // Kind 3 starts from the centre: its first half period is a plain one, every later one twice as
        // long, so that the wave swings between -depth and +depth.
        const bool doubled = m.Kind == 3 && (m.Flags & SoundModulatorPastFirstHalf);
        m.PeriodCounter = doubled ? static_cast<std::uint16_t>(m.Period * 2) : m.Period;
        if (m.Kind == 3)
            m.Flags |= SoundModulatorPastFirstHalf;
    }
    // Read before the cases below flip the bit, so it tells the sign of the half that starts now.
    const bool negative = (m.Flags & SoundModulatorNegativeHalf) != 0;
    switch (m.Kind)
    {
    case 0:
        if (periodEnds)
            m.Value = m.Value != 0 ? 0 : m.Depth;
        break;
    case 1:
        if (periodEnds)
        {
            m.Value = negative ? Neg32(m.Depth) : m.Depth;
            m.Flags ^= SoundModulatorNegativeHalf;
        }
        break;
    case 2:
    case 3:
        if (periodEnds)
        {
            m.Step = negative ? Neg32(m.Depth) : m.Depth;
            m.Flags ^= SoundModulatorNegativeHalf;
        }
        // With a Depth of 100 and a period of 8, kind 2 climbs to 800 and returns to 0, while kind
        // 3 climbs to 800, then falls for 16 ticks to -800.
        m.Value = Add32(m.Value, m.Step);
        break;
    case 4:
    case 5:
        m.Value = periodEnds ? 0 : Add32(m.Value, m.Depth);
        break;
    case 6:
        // Kind 6 draws on every tick and once more at a period's end, kind 7 only at the end. They
        // share RandomState, so the order of tracks and modulators decides which numbers each
        // gets.
        NextRandom(RandomState);
        if (periodEnds)
            m.Value = Mul32(NextRandom(RandomState) & 0x7FFF, ShiftRightArithmetic(m.Depth, 15));
        break;
    case 7:
        if (periodEnds)
            m.Value =
                Sub32(Mul32(NextRandom(RandomState) & 0x7FFF, ShiftRightArithmetic(m.Depth, 14)), m.Depth);
        break;
    default:
        break;
    }
    return m.Value;
}

void FSoundDriver::StepModulators(FSoundPlayer& player)
{
    for (FSoundTrack& track : player.Tracks)
    {
        if (track.Flags == 0)
            continue;
        // Cleared on each tick because the modulators below add to them, so several with one
        // target sum up.
        track.PitchModulation = track.VolumeModulation = track.PanModulation = 0;
        if (track.ModulatorsOn == 0)
            continue;
        for (FSoundModulator& m : track.Modulators)
        {
            if (!(m.Flags & SoundModulatorOn))
                continue;
            if (m.DelayCounter > 0)
            {
                --m.DelayCounter;
                continue;
            }
            std::int32_t v = StepModulator(m);
            if (m.Fade < FullFade)
            {
                const std::uint16_t fade = m.Fade;
                m.Fade = static_cast<std::uint16_t>(m.Fade + m.FadeStep);
                // Divided first so that the product stays in 32 bits: 6553600 at fade 512 gives
                // 6400 * 512 = 3276800, an offset of 50 instead of 100. Only the copy is scaled;
                // the wave's own Value runs on unfaded.
                v = Mul32(ConsoleDivide(v, 1024), fade);
            }
            const std::int32_t offset = ConsoleDivide(v, 65536);
            switch (m.Target)
            {
            case 0:
                track.PitchModulation = Add16(track.PitchModulation, offset);
                track.Requests |= SoundRequestPitch;
                break;
            case 1:
                track.VolumeModulation = Add16(track.VolumeModulation, offset);
                track.Requests |= SoundRequestVolume;
                break;
            case 2:
                track.PanModulation = Add16(track.PanModulation, offset);
                // Pan raises the volume request, as there is no separate one for it here.
                track.Requests |= SoundRequestVolume;
                break;
            default:
                break;
            }
        }
    }
}

} // namespace Varnoth
