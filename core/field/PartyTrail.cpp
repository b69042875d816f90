// The followers and the party trail: the two party members behind the leader replay the leader's recent
// places from a ring of 32 trail entries, the second member 10 recordings and the third 20 recordings
// behind, so that the party walks as a line. The head of the ring moves backward: an entry is written at
// the head and the head becomes (head - 1) AND 31; a follower's cursor moves backward the same way after
// each entry it replays.

#include "core/base/ConsoleMath.h"
#include "core/field/ActorModelSystem.h"
#include "core/field/FieldState.h"
#include "core/graphics/Sprite.h"

#include <algorithm>
#include <optional>

namespace Varnoth
{
namespace
{

constexpr std::int32_t TrailMask = FollowerTrailEntries - 1;
constexpr std::int16_t LadderAnimation = 6;

std::int32_t Ring(std::int32_t index) noexcept
{
    return index & TrailMask;
}

std::int16_t Whole(std::int32_t fixed) noexcept
{
    return Wrap16(ShiftRightArithmetic(fixed, 16));
}

// An animation number as the followers play it: one with bit 15 set plays 0.
std::int16_t Playable(std::int16_t animation) noexcept
{
    return animation < 0 ? std::int16_t{0} : animation;
}

// The idle animation is a byte of the script state, so it is never negative as the 16-bit animations
// can be.
std::int16_t IdleOf(const FFieldActorScript& script) noexcept
{
    return Playable(static_cast<std::int16_t>(script.IdleAnimation()));
}

// The leader's present state at the head, and the head steps back; false without the leader's script
// state or sprite.
bool RecordTrailEntry(FFieldState& state)
{
    const std::int32_t leader = state.LeaderActor;
    if (static_cast<std::size_t>(leader) >= state.ActorScripts.size())
        return false;
    const FSprite* sprite = state.ActorSprite(leader);
    if (sprite == nullptr)
        return false;
    const FFieldActorScript& script = state.ActorScripts[static_cast<std::size_t>(leader)];

    FTrailEntry& entry = state.FollowerTrail[static_cast<std::size_t>(Ring(state.TrailHead))];
    entry.ControlFlags = script.ControlFlags();
    entry.StatusFlags = script.StatusFlags();
    entry.Position = {Whole(script.Position(0)), Whole(script.Position(1)), Whole(script.Position(2))};
    entry.GroundHeight = sprite->Floor;
    entry.Animation = script.Animation();
    entry.Heading = static_cast<std::uint16_t>(script.Facing() & 0xFFF);
    for (std::int32_t i = 0; i < 4; ++i)
        entry.FloorTriangles[static_cast<std::size_t>(i)] = script.FloorTriangles(i);
    entry.Velocity = {sprite->SpeedX, sprite->SpeedY, sprite->SpeedZ};
    entry.FloorNormal = {script.FloorNormal(0), script.FloorNormal(1), script.FloorNormal(2)};
    entry.FloorAttribute = script.FloorAttribute();
    entry.Layer = static_cast<std::uint8_t>(script.Layer());
    entry.AnimationRateFactor = Wrap16(state.AnimationRateFactor);
    state.TrailValid = true;
    state.TrailHead = Ring(state.TrailHead - 1);
    return true;
}

// The party slot of a character among slots 0 to 2, the search stopping at an empty slot; -1 when none.
std::int32_t PartySlotOf(const FFieldState& state, std::uint16_t character) noexcept
{
    if (character == NoPartyMember)
        return -1;
    for (std::size_t slot = 0; slot < state.PartyCharacters.size(); ++slot)
    {
        if (state.PartyCharacters[slot] == NoPartyMember)
            return -1;
        if (state.PartyCharacters[slot] == character)
            return static_cast<std::int32_t>(slot);
    }
    return -1;
}

// The actor numbers that have both an actor record and a script state.
std::size_t ActorsWithBothRecords(const FFieldState& state) noexcept
{
    return std::min(state.Actors.size(), state.ActorScripts.size());
}

} // namespace

bool FFieldState::RecordLeaderTrail(std::int32_t actor)
{
    if (actor != LeaderActor || PartyGathered)
        return true;
    return RecordTrailEntry(*this);
}

bool FFieldState::ResetPartyTrail()
{
    TrailHead = 0;
    TrailCursors = {0, 0};
    for (std::int32_t i = 0; i < FollowerTrailEntries; ++i)
        if (!PartyGathered && !RecordTrailEntry(*this))
            return false;
    return true;
}

bool FFieldState::StepFollowers()
{
    const std::size_t count = ActorsWithBothRecords(*this);
    for (std::size_t a = 0; a < count; ++a)
    {
        const auto actor = static_cast<std::int32_t>(a);
        FFieldActorScript& script = ActorScripts[a];
        if ((script.ControlFlags() & ActorControl::Follower) == 0 || actor == LeaderActor ||
            (Actors[a].Flags & FieldActorNoMapModel) != 0)
            continue;
        if (LeaderChanged)
        {
            // A new leader: the followers stand in their idle animations and do not replay the trail.
            const std::int16_t idle = IdleOf(script);
            if (idle != script.Animation())
            {
                script.SetAnimation(idle);
                SetActorAnimation(actor, idle);
            }
        }
        else if (!StepFollower(actor, script))
            return false;
    }
    return true;
}

bool FFieldState::StepFollower(std::int32_t actor, FFieldActorScript& script)
{
    // 1. The follower's party slot.
    const std::int32_t slot = PartySlotOf(*this, script.CharacterId());
    if (slot < 0)
        return true;
    // 2.
    FSprite* const sprite = ActorSprite(actor);
    if (sprite == nullptr)
        return false;

    // 3. Slot 0's cursor is the head itself.
    std::int32_t& cursor = slot == 0 ? TrailHead : TrailCursors[static_cast<std::size_t>(slot - 1)];
    const std::int32_t head = TrailHead;
    const FTrailEntry& entry = FollowerTrail[static_cast<std::size_t>(Ring(cursor))];
    SetActorHeading(actor, entry.Heading);
    const bool fromMoveSettings = (entry.ControlFlags & ActorControl::MoveSettings) != 0;

    // 4. Following tight: one entry behind the head every frame.
    if (FollowTight)
    {
        cursor = Ring(head + 1);
        FollowTrailEntry(actor, script, *sprite, cursor, fromMoveSettings);
        return true;
    }

    // 5. A follower may wait for the leader, unless it stands on sliding ground.
    if (!fromMoveSettings)
    {
        script.SetStatusFlags(script.StatusFlags() & ~ActorStatus::OnLadder);
        if ((script.FloorAttribute() & FloorAttributeBits::Sliding) == 0)
        {
            if (TrailValid)
            {
                // The leader moved this frame: the follower keeps its distance behind it.
                const std::int32_t behind = slot == 1 ? 10 : 20;
                if (cursor != Ring(head + behind))
                    return true;
            }
            else if (sprite->Floor == Whole(script.Position(1)))
            {
                // The leader stands still and the follower is on its floor.
                if (script.Animation() == LadderAnimation)
                    script.SetStatusFlags(script.StatusFlags() | ActorStatus::OnLadder);
                else if (IdleOf(script) != script.Animation())
                {
                    script.SetAnimation(IdleOf(script));
                    SetActorAnimation(actor, IdleOf(script));
                }
                return true;
            }
        }
    }

    // 6. Caught up with the leader, or one more entry of the trail.
    if (cursor == head)
    {
        script.SetControlFlags(script.ControlFlags() & ~ActorControl::MoveSettings);
        if (IdleOf(script) != script.Animation())
        {
            script.SetAnimation(IdleOf(script));
            SetActorAnimation(actor, IdleOf(script));
        }
        return true;
    }
    FollowTrailEntry(actor, script, *sprite, cursor, fromMoveSettings);
    return true;
}

void FFieldState::FollowTrailEntry(std::int32_t actor, FFieldActorScript& script, FSprite& sprite,
                                   std::int32_t& cursor, bool fromMoveSettings)
{
    const FTrailEntry& entry = FollowerTrail[static_cast<std::size_t>(Ring(cursor))];
    // 1.
    script.SetControlFlags(fromMoveSettings ? script.ControlFlags() | ActorControl::MoveSettings
                                            : script.ControlFlags() & ~ActorControl::MoveSettings);
    // 2.
    if (entry.Animation != script.Animation())
    {
        const std::int16_t animation = Playable(entry.Animation);
        script.SetAnimation(animation);
        SetActorAnimation(actor, animation);
    }
    // 3. The leader's stick speed of that frame.
    ScaleSpriteAnimationRate(actor, sprite, entry.AnimationRateFactor);
    // 4.
    for (std::int32_t i = 0; i < 4; ++i)
        script.SetFloorTriangles(i, entry.FloorTriangles[static_cast<std::size_t>(i)]);
    script.SetLayer(entry.Layer);
    script.SetFloorNormal(0, entry.FloorNormal.X);
    script.SetFloorNormal(1, entry.FloorNormal.Y);
    script.SetFloorNormal(2, entry.FloorNormal.Z);
    sprite.SpeedX = entry.Velocity.X;
    sprite.SpeedY = entry.Velocity.Y;
    sprite.SpeedZ = entry.Velocity.Z;
    sprite.Floor = entry.GroundHeight;
    if (actor >= 0 && static_cast<std::size_t>(actor) < Actors.size())
        Actors[static_cast<std::size_t>(actor)].Position = {entry.Position.X, entry.Position.Y,
                                                            entry.Position.Z};
    sprite.X = ShiftLeft32(entry.Position.X, 16);
    sprite.Y = ShiftLeft32(entry.Position.Y, 16);
    sprite.Z = ShiftLeft32(entry.Position.Z, 16);
    script.SetPosition(0, sprite.X);
    script.SetPosition(1, sprite.Y);
    script.SetPosition(2, sprite.Z);
    script.SetHeading(entry.Heading);
    script.SetFacing(entry.Heading);
    // 5.
    cursor = Ring(cursor - 1);
}

FFieldState::FGatherResult FFieldState::GatherPartyAtLeader(bool atOwnHeights)
{
    const std::int32_t leader = LeaderActor;
    if (static_cast<std::size_t>(leader) >= ActorScripts.size())
        return {leader, true};
    // Every member stands at the leader's own height when the switch asks for it.
    std::optional<std::int32_t> height;
    if (atOwnHeights)
        height = Whole(ActorScripts[static_cast<std::size_t>(leader)].Position(1));
    if (!LayerStep(leader, height))
        return {leader, true};

    const std::size_t count = ActorsWithBothRecords(*this);
    for (std::size_t a = 0; a < count; ++a)
    {
        const auto actor = static_cast<std::int32_t>(a);
        const std::uint16_t flags = Actors[a].Flags;
        if (!IsWalkingActorKind(flags) || (flags & FieldActorNoMapModel) != 0)
            continue;
        const std::int32_t slot = PartySlotOf(*this, ActorScripts[a].CharacterId());
        if (slot != 1 && slot != 2)
            continue;
        if (!LayerStep(actor, height))
            return {actor, true};
        FSprite* const sprite = ActorSprite(actor);
        const FSprite* const leaderSprite = ActorSprite(leader);
        if (sprite == nullptr || leaderSprite == nullptr)
            return {actor, true};
        sprite->X = leaderSprite->X;
        sprite->Y = leaderSprite->Y;
        sprite->Z = leaderSprite->Z;
        Actors[a].Position = Actors[static_cast<std::size_t>(leader)].Position;
    }

    if (!ResetPartyTrail())
        return {leader, true};
    return {-1, false};
}

} // namespace Varnoth
