// Time and song volume: the time signature and position, tempo, tempo slides and the rate, the player's
// marker, and the song's volume and its fade.

#include "core/base/ConsoleMath.h"
#include "core/sound/SoundCommands.h"

namespace Varnoth::SoundCommands
{
namespace
{

// Song volume fades count in units of this many driver ticks.
constexpr std::uint16_t DriverTicksPerVolumeStep = 32;

FSoundCursor TimeSignature(FContext& c)
{
    FSoundPlayer& p = c.Player;
    const std::uint8_t noteValue = c.Operand(1);
    p.BeatsPerMeasure = c.Operand(0);
    p.NoteValue = noteValue;
    // The parsers refuse a note value of 0; the console's division would give all bits set.
    p.TicksPerBeat = static_cast<std::uint16_t>(ConsoleDivide(192, noteValue));
    // The running beat starts over at the new length. A note value of 4 gives 192 / 4 = 48 ticks a
    // beat.
    p.TickCountdown = p.TicksPerBeat;
    return c.After(2);
}

FSoundCursor Position(FContext& c)
{
    FSoundPlayer& p = c.Player;
    p.Measure = c.Operand(0);
    p.Beat = c.Operand(1);
    // Starts a full beat at the current length, so a new time signature has to come before the
    // position.
    p.TickCountdown = p.TicksPerBeat;
    return c.After(2);
}

FSoundCursor Tempo(FContext& c)
{
    FSoundPlayer& p = c.Player;
    const std::int32_t t = c.Operand(0);
    p.Tempo.Value = ShiftLeft32(t, 16);
    // The step is tempo times rate in 8.8. Tempo 120 at rate 64 gives 120 * 64 * 256 = 1966080;
    // Rate works out the same product from its side, so either may come first.
    p.TickStep = Mul32(t, ConsoleDivide(p.Rate.Value, 65536));
    return c.After(1);
}

FSoundCursor TempoChange(FContext& c)
{
    FSoundPlayer& p = c.Player;
    p.Tempo.Value = Add32(p.Tempo.Value, ShiftLeft32(c.SignedOperand(0), 16));
    // The player stands until a rate change (or a later tempo command) works the step out again.
    p.TickStep = 0;
    return c.After(1);
}

FSoundCursor TempoSlide(FContext& c)
{
    FSoundPlayer& p = c.Player;
    const std::int32_t n = c.Operand(0);
    const std::int32_t t = c.Operand(1);
    p.Tempo.Target = static_cast<std::uint16_t>(t);
    const std::int32_t wanted = ShiftLeft32(t, 16);
    if (n != 0 && wanted != p.Tempo.Value)
    {
        p.Tempo.Count = static_cast<std::uint16_t>(n);
        // From 120 to 90 over 60 ticks the step is -30 * 65536 / 60 = -32768, half a unit.
        // TickStep is not touched here.
        p.Tempo.Step = ConsoleDivide(Sub32(wanted, p.Tempo.Value), n);
    }
    return c.After(2);
}

FSoundCursor Rate(FContext& c)
{
    FSoundPlayer& p = c.Player;
    const std::int32_t r = c.Operand(0);
    // A rate of 0 is ignored, so this command cannot bring the player to a stand.
    if (r != 0)
    {
        p.Rate.Value = ShiftLeft32(r, 24);
        p.TickStep = Mul32(r * 256, ConsoleDivide(p.Tempo.Value, 65536));
    }
    return c.After(1);
}

FSoundCursor Marker(FContext& c)
{
    c.Player.Marker = c.Operand(0);
    return c.After(1);
}

FSoundCursor MarkerStep(FContext& c)
{
    // Wraps at 256: 250 + 10 gives 4, and operand 255 steps down by one.
    c.Player.Marker = static_cast<std::uint8_t>(c.Player.Marker + c.Operand(0));
    return c.After(1);
}

FSoundCursor SongVolume(FContext& c)
{
    c.Player.Volume.Value = ShiftLeft32(c.Operand(0), 24);
    // The song's volume is part of every track's, so the tracks have to work theirs out again.
    c.Driver.MarkTracks(c.Player, SoundRequestVolume);
    return c.After(1);
}

FSoundCursor SongVolumeFade(FContext& c)
{
    FSoundFade& volume = c.Player.Volume;
    const std::int32_t n = c.Operand(0);
    const std::int32_t v = c.Operand(1);
    const std::int32_t wanted = ShiftLeft32(v, 24);
    if (n != 0 && wanted != volume.Value)
    {
        // With n = 2 from 127 to 63 the count is 64 and the step -64 << 24 over 64, one unit each.
        // The largest count, 255 * 32 = 8160, fits in 16 bits.
        volume.Count = static_cast<std::uint16_t>(n * DriverTicksPerVolumeStep);
        volume.Target = static_cast<std::uint16_t>(v * 256);
        volume.Step = ConsoleDivide(Sub32(wanted, volume.Value), n * DriverTicksPerVolumeStep);
    }
    return c.After(2);
}

} // namespace

void AddTimeCommands(FTable& t)
{
    Set(t, 0x97, TimeSignature);
    Set(t, 0xF9, Position);
    Set(t, 0xA0, Tempo);
    Set(t, 0xA1, TempoChange);
    Set(t, 0xA2, TempoSlide);
    Set(t, 0xFD, Rate);
    Set(t, 0xA4, Marker);
    Set(t, 0xA5, MarkerStep);
    Set(t, 0xA6, SongVolume);
    Set(t, 0xA7, SongVolumeFade);
}

} // namespace Varnoth::SoundCommands
