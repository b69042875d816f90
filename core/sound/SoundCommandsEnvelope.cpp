// The envelope commands: modes, rates and the sustain level, which the next tick packs into the voice's
// envelope registers.

#include "core/sound/SoundCommands.h"

namespace Varnoth::SoundCommands
{
namespace
{

// One envelope byte of the track from operand 0, and the register requests that write it.
template <std::uint8_t FSoundTrack::*Field, std::uint16_t Requests> FSoundCursor SetEnvelopeByte(FContext& c)
{
    // Field and register mask are template arguments, so each instance is a plain function that
    // fits the table's handler pointer.
    c.Track.*Field = c.Operand(0);
    // Or-ed in, so that requests raised by earlier commands and not yet carried out stay pending.
    c.Track.RegisterRequests |= Requests;
    return c.After(1);
}

FSoundCursor Modes(FContext& c)
{
    c.Track.AttackMode = c.Operand(0);
    c.Track.SustainMode = c.Operand(1);
    c.Track.ReleaseMode = c.Operand(2);
    // All five parts are requested, although the decay rate and the sustain level keep their
    // values here.
    c.Track.RegisterRequests |= SoundRegistersAttack | SoundRegistersDecay | SoundRegistersSustain |
                                SoundRegistersRelease | SoundRegistersSustainLevel;
    return c.After(3);
}

FSoundCursor ReleaseRate(FContext& c)
{
    // The instrument's release rate changes along with the track's, which is why this command
    // cannot use SetEnvelopeByte.
    c.Track.ReleaseRate = c.Track.InstrumentReleaseRate = c.Operand(0);
    c.Track.RegisterRequests |= SoundRegistersRelease;
    return c.After(1);
}

FSoundCursor DecayAndSustainLevel(FContext& c)
{
    // The same effect as 0xC3 followed by 0xC6: operands 5 and 10 give decay rate 5 and sustain
    // level 10.
    c.Track.DecayRate = c.Operand(0);
    c.Track.SustainLevel = c.Operand(1);
    c.Track.RegisterRequests |= SoundRegistersDecay | SoundRegistersSustainLevel;
    return c.After(2);
}

} // namespace

void AddEnvelopeCommands(FTable& t)
{
    // The true flag routes each of these through RunVoiceCommand. The operands a handler steps
    // over must agree with the stream checker's count for its code, or playback would read other
    // events than the ones checked.
    Set(t, 0xC1, Modes, true);
    Set(t, 0xC2, SetEnvelopeByte<&FSoundTrack::AttackRate, SoundRegistersAttack>, true);
    Set(t, 0xC3, SetEnvelopeByte<&FSoundTrack::DecayRate, SoundRegistersDecay>, true);
    Set(t, 0xC4, SetEnvelopeByte<&FSoundTrack::SustainRate, SoundRegistersSustain>, true);
    Set(t, 0xC5, ReleaseRate, true);
    Set(t, 0xC6, SetEnvelopeByte<&FSoundTrack::SustainLevel, SoundRegistersSustainLevel>, true);
    Set(t, 0xC7, DecayAndSustainLevel, true);
    Set(t, 0xC8, SetEnvelopeByte<&FSoundTrack::AttackMode, SoundRegistersAttack>, true);
    Set(t, 0xC9, SetEnvelopeByte<&FSoundTrack::SustainMode, SoundRegistersSustain>, true);
    Set(t, 0xCA, SetEnvelopeByte<&FSoundTrack::ReleaseMode, SoundRegistersRelease>, true);
}

} // namespace Varnoth::SoundCommands
