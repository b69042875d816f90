// The positional sounds: actors that scripts gave a looping sound (a waterfall, a machine) are heard from
// the listener. Each frame the three sounding actors nearest to it play on the effect channels 0, 2 and
// 4, at a volume that falls with the distance out to the range and with a pan from where the actor stands
// on screen; the channel of an actor that dropped out of the nearest three stops. The three slots of
// ScriptWords remember which actor and sound each channel plays (0xFFFF: free).

#include "core/base/ConsoleMath.h"
#include "core/field/FieldState.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"
#include "core/sound/FieldSoundLink.h"

#include <algorithm>
#include <array>
#include <string>

namespace Varnoth
{
namespace
{

constexpr std::uint16_t FreeSlotWord = 0xFFFF;
constexpr std::uint8_t NoPositionalSound = 255;
constexpr std::int32_t SlotCount = 3;
constexpr std::int32_t StoppedChannels = 4; // 0, 2, 4 and 6

constexpr std::int32_t ChannelOfSlot(std::int32_t slot) noexcept
{
    return 2 * slot;
}

// A slot holds a sound while it names an actor; both its words are 0xFFFF once it is freed.
bool SlotInUse(const FFieldSoundSlot& slot) noexcept
{
    return slot.Actor != FreeSlotWord;
}

void FreeSoundSlot(FFieldSoundSlot& slot) noexcept
{
    slot.Actor = FreeSlotWord;
    slot.Sound = FreeSlotWord;
}

void StopChannel(IFieldSoundEffects* effects, std::int32_t channel)
{
    if (effects != nullptr)
        effects->StopChannelPair(channel);
}

// The whole map units of a 16.16 position.
std::int32_t Whole(std::int32_t fixed) noexcept
{
    return ShiftRightArithmetic(fixed, 16);
}

// The volume at a distance: full (a little above the actor's volume, 128/127 of it) at distance 0,
// falling in steps of 1/128 to about 1/127 of it at the range and beyond. A range of 0 divides to -1.
std::int32_t DistanceVolume(std::int16_t range, std::int32_t distance, std::uint8_t volume) noexcept
{
    const std::int32_t d = std::min<std::int32_t>(range, distance);
    const std::int32_t step = ConsoleDivide(0x7F0000, range);
    const std::int32_t level = Sub32(128, ShiftRightArithmetic(Mul32(step, d), 16));
    const std::uint32_t scaled =
        ConsoleDivideUnsigned(static_cast<std::uint32_t>(ShiftLeft32(level, 16)), 127) * volume;
    return Wrap16(ShiftRightLogical(scaled, 16));
}

// The pan from the x on screen: 0 at the left edge to 127 at the right; an x left of the screen pans as
// 0 and one right of 320 as 319 (320 itself is kept).
std::int32_t ScreenPan(std::int32_t screenX) noexcept
{
    const std::int32_t x = screenX < 0 ? 0 : (screenX > 320 ? 319 : screenX);
    return ShiftRightArithmetic(Mul32(x, 0x6666), 16);
}

} // namespace

FOptionalError FFieldState::UpdatePositionalSounds()
{
    std::array<std::int32_t, 3> listener{};
    switch (ScriptWords.Listener)
    {
    case 0:
    {
        if (LeaderActor >= ActorScripts.size())
            return FError("the positional sounds are heard by the leader, actor " +
                          std::to_string(LeaderActor) + ", which has no script state");
        const FFieldActorScript& leader = ActorScripts[LeaderActor];
        for (std::int32_t axis = 0; axis < 3; ++axis)
            listener[static_cast<std::size_t>(axis)] = Whole(leader.Position(axis));
        break;
    }
    case 1:
        listener = {Whole(Camera.Eye.X), Whole(Camera.Eye.Y), Whole(Camera.Eye.Z)};
        break;
    case 2:
        listener = {Whole(Camera.Target.X), Whole(Camera.Target.Y), Whole(Camera.Target.Z)};
        break;
    default:
        return std::nullopt; // the positional sounds are switched off
    }

    // The three nearest sounding actors. An actor replaces the farthest of the three (of equal ones, the
    // later in the list below) when it is strictly nearer.
    std::array<FPositionalSound, 3> nearest{};
    for (std::size_t a = 0; a < ActorScripts.size(); ++a)
    {
        const FFieldActorScript& script = ActorScripts[a];
        // The screen position comes from the actor record: an actor without one is not heard.
        if (script.ActorSoundMode() == NoPositionalSound || a >= Actors.size())
            continue;
        std::int32_t sum = 0;
        for (std::int32_t axis = 0; axis < 3; ++axis)
        {
            const std::int32_t d =
                Wrap16(Sub32(listener[static_cast<std::size_t>(axis)], Whole(script.Position(axis))));
            sum = Add32(sum, Mul32(d, d));
        }
        // Two axes of 32,768 units reach 2^31; the console's square root would read past its table.
        if (sum < 0)
            return FError("actor " + std::to_string(a) +
                          "'s positional sound lies so far from its listener that libgte's square root reads "
                          "outside its table");
        const std::int32_t distance = SquareRootFixed(sum);
        std::size_t farthest = 0;
        if (nearest[0].Distance < nearest[1].Distance)
            farthest = nearest[1].Distance < nearest[2].Distance ? 2 : 1;
        else
            farthest = nearest[0].Distance < nearest[2].Distance ? 2 : 0;
        FPositionalSound& replaced = nearest[farthest];
        if (distance < replaced.Distance)
        {
            replaced.Distance = distance;
            replaced.Sound = script.ActorSound();
            replaced.Volume = script.ActorSoundParam();
            replaced.Actor = static_cast<std::int32_t>(a);
        }
    }

    // Sounds already playing keep their slots.
    for (FPositionalSound& sound : nearest)
    {
        if (sound.Sound < 0)
            continue;
        for (std::int32_t slot = 0; slot < SlotCount; ++slot)
        {
            const FFieldSoundSlot& held = ScriptWords.Slots[static_cast<std::size_t>(slot)];
            if (SlotInUse(held) && held.Actor == sound.Actor)
            {
                sound.Slot = slot;
                break;
            }
        }
    }
    for (std::int32_t slot = 0; slot < SlotCount; ++slot)
    {
        FFieldSoundSlot& held = ScriptWords.Slots[static_cast<std::size_t>(slot)];
        const bool kept = std::any_of(nearest.begin(), nearest.end(),
                                      [slot](const FPositionalSound& sound) { return sound.Slot == slot; });
        if (SlotInUse(held) && !kept)
        {
            StopChannel(SoundDriver, ChannelOfSlot(slot));
            FreeSoundSlot(held);
        }
    }

    for (const FPositionalSound& sound : nearest)
    {
        if (sound.Sound < 0)
            continue;
        if (sound.Slot >= 0)
        {
            UpdateSlotSound(sound);
            continue;
        }
        const auto free = std::find_if(ScriptWords.Slots.begin(), ScriptWords.Slots.end(),
                                       [](const FFieldSoundSlot& slot) { return !SlotInUse(slot); });
        if (free == ScriptWords.Slots.end())
            continue;
        free->Actor = static_cast<std::uint16_t>(sound.Actor);
        free->Sound = static_cast<std::uint16_t>(sound.Sound);
        const std::int32_t channel =
            ChannelOfSlot(static_cast<std::int32_t>(free - ScriptWords.Slots.begin()));
        if (SoundDriver != nullptr)
        {
            SoundDriver->StopChannelPair(channel);
            SoundDriver->PlayEffectOnChannelWith(
                sound.Sound, channel, DistanceVolume(ScriptWords.Range, sound.Distance, sound.Volume),
                ScreenPan(ActorScreenX(sound.Actor)));
        }
    }
    return std::nullopt;
}

void FFieldState::UpdateSlotSound(const FPositionalSound& sound)
{
    if (SoundDriver == nullptr || sound.Slot < 0 || sound.Slot >= SlotCount)
        return;
    const std::int32_t channel = ChannelOfSlot(sound.Slot);
    SoundDriver->SetChannelPairVolume(channel,
                                      DistanceVolume(ScriptWords.Range, sound.Distance, sound.Volume));
    SoundDriver->SetChannelPairPan(channel, ScreenPan(ActorScreenX(sound.Actor)));
}

std::int32_t FFieldState::ActorScreenX(std::int32_t actor) const
{
    if (actor < 0 || static_cast<std::size_t>(actor) >= Actors.size())
        return 0;
    const FFieldActor& record = Actors[static_cast<std::size_t>(actor)];
    // The drawn rotation and the placed position (whole map units); only the origin is projected, so the
    // rotation never moves the answer.
    FFixedTransform placed;
    placed.Matrix = record.DrawnMatrix;
    placed.Translation = record.Position;
    FGeometryState geometry;
    geometry.Transform = ComposeTransforms(Camera.DerivedViews[0], placed);
    geometry.ScreenOffsetX = 160 << 16;
    geometry.ScreenOffsetY = 112 << 16;
    geometry.ProjectionDistance = static_cast<std::uint16_t>(ProjectionDistance);
    return ProjectToScreen(geometry, FShortVector{}).ScreenX;
}

void FFieldState::ReleaseActorSound(std::int32_t actor)
{
    for (std::int32_t slot = 0; slot < SlotCount; ++slot)
    {
        FFieldSoundSlot& held = ScriptWords.Slots[static_cast<std::size_t>(slot)];
        // A free slot holds no actor, whatever number is asked for.
        if (SlotInUse(held) && held.Actor == actor)
        {
            StopChannel(SoundDriver, ChannelOfSlot(slot));
            FreeSoundSlot(held);
            return;
        }
    }
}

void FFieldState::StopPositionalSounds()
{
    for (FFieldSoundSlot& slot : ScriptWords.Slots)
        FreeSoundSlot(slot);
    for (std::int32_t i = 0; i < StoppedChannels; ++i)
        if ((ScriptWords.KeepMask & (1 << i)) == 0)
            StopChannel(SoundDriver, ChannelOfSlot(i));
    ScriptWords.KeepMask = Wrap16(ShiftRightArithmetic(ScriptWords.KeepMask, 4));
}

} // namespace Varnoth
