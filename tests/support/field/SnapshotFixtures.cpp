/*
 * Builds a deterministic field snapshot of a size the caller picks, with values derived from each
 * element's index, so a lost or swapped actor or word shows up in a comparison.
 */
#include "tests/support/field/SnapshotFixtures.h"

namespace Varnoth::Test
{

FFieldSnapshot MakeSampleFieldSnapshot(std::size_t actors, std::size_t words)
{
    FFieldSnapshot snapshot;
    snapshot.ScriptChecksum = 0x1234ABCD;
    for (std::size_t i = 0; i < actors; ++i)
    {
        FFieldActorSave actor;
        actor.Rotation = {static_cast<std::int16_t>(i), -2, 3};
        actor.KindFlags = 0x40;
        actor.Sprite.X = -static_cast<std::int32_t>(i) * 65536;
        actor.Sprite.MotionUnit = 7;
        // Sums wrap at a byte, so b + i = 260 is stored as 4.
        for (std::size_t b = 0; b < FFieldActorScript::Size; ++b)
            actor.Script.Bytes()[b] = static_cast<std::uint8_t>(b + i);
        snapshot.Actors.push_back(actor);
    }
    // Word 3 is 0x03000003; from word 256 the top byte wraps to 0 and the low bits keep the words
    // apart.
    for (std::size_t i = 0; i < words; ++i)
        snapshot.WalkmeshAttributes.push_back(static_cast<std::uint32_t>(0x01000000 * i + i));
    snapshot.Variables[1023] = 0xFFFF;
    snapshot.Camera.Eye = {1, 2, 3};
    snapshot.Screen.Wave.Active = 1;
    snapshot.ExtraByteWord = 0x0201;
    snapshot.PartySpriteCodes = {255, 255, 255};
    snapshot.RideFlags = {1, 0, 1};
    return snapshot;
}

} // namespace Varnoth::Test
