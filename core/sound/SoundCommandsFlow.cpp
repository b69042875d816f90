// Flow and structure: rests and ties, the loop point and the end of a stream, the loop stack, the jump
// into an effect channel, the wait for a silent voice, the commands that do nothing, and the effects a
// stream starts and stops.

#include "core/base/ConsoleMath.h"
#include "core/sound/SoundCommands.h"

namespace Varnoth::SoundCommands
{
namespace
{

FSoundCursor Rest(FContext& c)
{
    c.Track.RemainingTicks = c.Operand(0);
    // A rest releases the voice, whereas Tie below only sets a new duration and raises no key-off,
    // so a held note carries on.
    c.Track.Requests |= SoundRequestKeyOff;
    c.Track.Flags |= SoundTrackReleased;
    return c.After(1);
}

FSoundCursor Tie(FContext& c)
{
    c.Track.RemainingTicks = c.Operand(0);
    c.Track.Flags |= SoundTrackSounding;
    return c.After(1);
}

// The loop point at `at`; the played-sample count is recorded before the first loop-back.
void SetLoopPoint(FContext& c, FSoundCursor at)
{
    c.Track.LoopPoint = at;
    // EndOfStream puts this octave back, so every pass from the loop point starts in the same
    // octave however the stream shifts it later.
    c.Track.LoopOctave = static_cast<std::uint8_t>(c.Track.OctaveBase);
    if (c.Track.LoopCount == 0)
        c.Track.LoopPointSamples = c.Player.PlayedSamples;
}

FSoundCursor LoopPoint(FContext& c)
{
    SetLoopPoint(c, c.After(0));
    return c.After(0);
}

FSoundCursor SelectedLoopPoint(FContext& c)
{
    // A stream may hold several of these; the last one met whose operand equals the player's
    // selector sets the loop point. The operand is stepped over either way.
    if (c.Operand(0) == c.Player.Selector)
        SetLoopPoint(c, c.After(1));
    return c.After(1);
}

FSoundCursor EndOfStream(FContext& c)
{
    FSoundTrack& t = c.Track;
    if (!t.LoopPoint.IsSet())
        return c.EndTrack();
    t.OctaveBase = t.LoopOctave;
    // Tested before the count goes up, so only the first loop-back is recorded; less
    // LoopPointSamples, it gives the length of that first pass in samples.
    if (t.LoopCount == 0)
        t.LoopBackSamples = c.Player.PlayedSamples;
    ++t.LoopCount;
    return t.LoopPoint;
}

FSoundLoopFrame* OpenFrame(FSoundTrack& track)
{
    // Depths 0 to 3 name an open frame; any other depth gives null, and the loop commands then end
    // the track.
    if (track.LoopDepth < 0 || track.LoopDepth >= static_cast<std::int16_t>(LoopFrames))
        return nullptr;
    return &track.Loops[static_cast<std::size_t>(track.LoopDepth)];
}

FSoundCursor LoopBegin(FContext& c)
{
    FSoundTrack& t = c.Track;
    // The depth goes up before the frame is looked up, so -1 means that no loop is open, and a
    // fifth nested loop ends the track.
    ++t.LoopDepth;
    FSoundLoopFrame* frame = OpenFrame(t);
    if (!frame)
        return c.EndTrack(1);
    // The exit cursor and the end octave stay as an earlier loop at this depth left them.
    frame->Remaining = static_cast<std::uint8_t>(c.Operand(0) - 1); // 0 repeats 256 times
    frame->StartOctave = static_cast<std::uint8_t>(t.OctaveBase);
    frame->Start = c.After(1);
    return c.After(1);
}

FSoundCursor LoopEnd(FContext& c)
{
    FSoundTrack& t = c.Track;
    FSoundLoopFrame* frame = OpenFrame(t);
    if (!frame || !frame->Start.IsSet())
        return c.EndTrack();
    // Operand 3 leaves Remaining at 2: this test sees 2, 1 and 0, jumps back twice and falls
    // through, three passes in all. The last decrement wraps to 255, but LoopBegin sets the count
    // anew.
    if (frame->Remaining-- != 0)
    {
        // Kept for LoopBreak, which on the last pass leaves from the middle of the loop and needs
        // the place and octave that follow its end.
        frame->Exit = c.After(0);
        frame->EndOctave = static_cast<std::uint8_t>(t.OctaveBase);
        t.OctaveBase = frame->StartOctave;
        return frame->Start;
    }
    --t.LoopDepth;
    return c.After(0);
}

FSoundCursor LoopBreak(FContext& c)
{
    FSoundTrack& t = c.Track;
    FSoundLoopFrame* frame = OpenFrame(t);
    if (!frame)
        return c.EndTrack();
    // Remaining is 0 only during the last pass; on the earlier ones the break does nothing.
    if (frame->Remaining != 0)
        return c.After(0);
    if (!frame->Exit.IsSet())
        return c.EndTrack();
    t.OctaveBase = frame->EndOctave;
    --t.LoopDepth;
    return frame->Exit;
}

FSoundCursor JumpToChannel(FContext& c)
{
    FSoundDriver& d = c.Driver;
    const FSoundSequence* set = nullptr;
    if (c.Track.Id >= 0)
    {
        // The upper half of the track's id names its effect set, and 0 there accepts the first
        // registered sequence. A track with a negative id finds no set and ends.
        const std::int32_t setId = c.Track.Id >> 16;
        for (std::uint32_t i = 0; i < d.SequenceCount && !set; ++i)
            if (setId == 0 || d.Sequences[i]->SetId == setId)
                set = d.Sequences[i];
    }
    // Two channels per effect, the number low byte first and signed: operands 5, 0, 1 give channel
    // 11, while 0xFF, 0xFF, 0 give -2, which the test below refuses.
    const std::int64_t j =
        std::int64_t{static_cast<std::int16_t>(c.Operand(1) << 8 | c.Operand(0))} * 2 + c.Operand(2);
    if (!set || j < 0 || j >= static_cast<std::int64_t>(2 * set->EffectCount()) ||
        static_cast<std::uint64_t>(j) >= set->ChannelOffsets.size() ||
        static_cast<std::uint64_t>(j) >= set->JumpBits.size() || !set->JumpBits[static_cast<std::size_t>(j)])
        return c.EndTrack(3);
    return FSoundCursor::At(set->Bytes, set->ChannelOffsets[static_cast<std::size_t>(j)] + 3u);
}

FSoundCursor EndWhenSilent(FContext& c)
{
    const std::uint32_t voice = c.Track.Voice;
    // A track without a valid voice number ends at once, and the port is not asked about it. While
    // the voice still sounds the stream simply goes on, so waiting takes a loop in the stream
    // around this command.
    if (voice >= SoundVoiceCount || c.Driver.Port.GetVoiceEnvelopeLevel(voice) == 0)
        return c.EndTrack();
    return c.After(0);
}

FSoundCursor Nothing(FContext& c)
{
    return c.After(0);
}

FSoundCursor SkipThree(FContext& c)
{
    // The operands must still be stepped over, or they would be played as notes and commands.
    return c.After(3);
}

FSoundCursor PlayEffectHere(FContext& c)
{
    // Low byte first: 0x34, 0x12 is effect 0x1234. The third operand is skipped unread.
    c.Driver.PlayEffectFromSequence(c.Operand(1) << 8 | c.Operand(0), 127, 64);
    return c.After(3);
}

FSoundCursor StopEffectHere(FContext& c)
{
    c.Driver.StopEffectFromSequence(c.Operand(1) << 8 | c.Operand(0));
    return c.After(2);
}

} // namespace

void AddFlowCommands(FTable& t)
{
    // None of these passes the voice flag, so RunCommand carries them out itself.
    Set(t, 0x80, Rest);
    Set(t, 0x81, Tie);
    Set(t, 0x91, LoopPoint);
    Set(t, 0x8D, SelectedLoopPoint);
    Set(t, 0x90, EndOfStream);
    Set(t, 0x98, LoopBegin);
    Set(t, 0x99, LoopEnd);
    Set(t, 0x9A, LoopBreak);
    Set(t, 0x9E, JumpToChannel);
    Set(t, 0xFF, EndWhenSilent);
    // These five codes have no operands, so returning the cursor as it came is enough.
    for (std::uint8_t code : {0x8A, 0x8F, 0xBD, 0xBE, 0xF5})
        Set(t, code, Nothing);
    Set(t, 0x8E, SkipThree);
    Set(t, 0xBC, SkipThree);
    Set(t, 0x9C, PlayEffectHere);
    Set(t, 0x9D, StopEffectHere);
}

} // namespace Varnoth::SoundCommands
