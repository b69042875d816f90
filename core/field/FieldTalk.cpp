// The leader's talks and touches: the actors it faces, stands over or walks into get their talk or touch
// entries.
//
// Once a tick, after the actors have moved and met, every script actor is tested against the leader in
// actor order. An actor the leader stands over (a platform the meetings marked) is talked to or touched
// first; then an actor within reach (its radius, or its box for a box-shaped actor) may replace that
// choice. A talk asks for the actor's script entry 2 and needs the talk button, or the actor being the
// one the leader walks into (the door search, with the setting controls.walk_into_doors); a touch asks
// for entry 3. One talk a pass at most: after it every later test of the pass gives touches.
//
// Positions, offsets and radii come from the script states, which save states bring back, so every sum,
// difference and product that the console lets wrap goes through the wrapping helpers: squared distances
// reach 2^31, the door search's cross products times 4,096 and its squared approach pass 32 bits.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/Sprite.h"

#include <algorithm>
#include <cstdint>

namespace Varnoth
{
namespace
{

// First flag word.
constexpr std::uint32_t SwitchedOff = ActorControl::Held; // 0x1: takes no part
constexpr std::uint32_t BoxShaped = ActorControl::BoxShaped;
constexpr std::uint32_t TalkAndTouchOff = ActorControl::TalkDisabled | 0x200000;
constexpr std::uint32_t TouchOff = TalkAndTouchOff | ActorControl::StateFlag23;
// The first touch of a platform the leader stands over stops the leader's sprite rising or falling.
constexpr std::uint32_t HaltsLeader = 0x8000000;

// Second flag word.
constexpr std::uint32_t Platform = ActorStatus::Platform;
constexpr std::uint32_t LeaderOver = ActorStatus::LeaderOver;
// A box-shaped actor with it is talked to only when the leader faces it.
constexpr std::uint32_t TalkedFacing = 0x40000;
constexpr std::uint32_t NothingToTalk = ActorStatus::TalkEntryEnds; // 0x4000000

// The talk button, Circle (the landed GameButtons names its bit Cross).
constexpr std::uint16_t TalkButton = 0x20;

// The script entries asked for and their priority levels.
constexpr std::int32_t TalkEntry = 2;
constexpr std::int32_t TalkLevel = 3;
constexpr std::int32_t TouchEntry = 3;
constexpr std::int32_t TouchLevel = 4;

// The leader's reaches beyond its radius, and the margin around a box-shaped actor's box.
constexpr std::int32_t TouchReach = 8;
constexpr std::int32_t TalkReach = 32;
constexpr std::int32_t BoxReach = 16;

// The leader faces an actor when its heading plus the angle toward the actor lies within 700 steps of
// 0, ahead (below 700) or behind the turn (from 3,397 on).
constexpr std::int32_t FacingAhead = 700;
constexpr std::int32_t FacingBehind = 3397;

// An actor's direction bits toward the leader: bits 9-11 of its model word.
constexpr std::uint32_t DirectionShift = 9;
constexpr std::uint32_t DirectionBits = 7u << DirectionShift;

// A heading or walk direction with this bit names none.
constexpr std::uint16_t NoDirection = 0x8000;

// The door search: the side distance scale (36 units in front of the actor's talk point), the leader's
// extra reach, and the candidate's frames: it counts up to this.
constexpr std::int32_t DoorSideScale = 36;
constexpr std::int32_t DoorReach = 32;
constexpr std::int32_t CandidateFramesTop = 2;

bool HasBit(std::uint32_t word, std::uint32_t bits) noexcept
{
    return (word & bits) != 0;
}

// The console's absolute value: the most negative value stays itself.
constexpr std::int32_t Abs32(std::int32_t v) noexcept
{
    return v < 0 ? Neg32(v) : v;
}

// The 2-D products on (x, z), wrapping as the console's do.
constexpr std::int32_t Cross(std::int32_t ax, std::int32_t az, std::int32_t bx, std::int32_t bz) noexcept
{
    return Sub32(Mul32(ax, bz), Mul32(az, bx));
}
constexpr std::int32_t Dot(std::int32_t ax, std::int32_t az, std::int32_t bx, std::int32_t bz) noexcept
{
    return Add32(Mul32(ax, bx), Mul32(az, bz));
}

// A vertical span in whole units, y growing downward: Top above Bottom.
struct FSpan
{
    std::int32_t Top = 0;
    std::int32_t Bottom = 0;
};

// An actor's span: its whole y moved by its height offset (the 16-bit Height member, read signed), and up
// from there by its collision height.
FSpan ActorSpan(const FFieldActorScript& script) noexcept
{
    const std::int32_t bottom =
        Add32(FixedIntegerPart(script.Position(1)), static_cast<std::int16_t>(script.Height()));
    return {Sub32(bottom, script.CollisionSize(1)), bottom};
}

bool SpansMeet(const FSpan& a, const FSpan& b) noexcept
{
    return a.Bottom >= b.Top && b.Bottom >= a.Top;
}

// The actor's talk point: its whole x and z plus its interaction offset.
std::int32_t TalkPointX(const FFieldActorScript& script) noexcept
{
    return Add32(FixedIntegerPart(script.Position(0)), script.InteractOffset(0));
}
std::int32_t TalkPointZ(const FFieldActorScript& script) noexcept
{
    return Add32(FixedIntegerPart(script.Position(2)), script.InteractOffset(1));
}

bool Faces(std::uint16_t heading, std::int32_t theta) noexcept
{
    const std::int32_t turn = Add32(heading, theta) & 0xFFF;
    return turn < FacingAhead || turn >= FacingBehind;
}

// The square of a reach cut to 16 bits, as the console keeps the sum.
std::int32_t SquaredReach(std::int32_t radius, std::int32_t reach) noexcept
{
    const std::int16_t sum = Wrap16(Add32(radius, reach));
    return Mul32(sum, sum);
}

void SetDirectionBits(FFieldActorScript& script, std::int32_t direction) noexcept
{
    const std::uint32_t bits = (static_cast<std::uint32_t>(direction) << DirectionShift) & DirectionBits;
    script.SetTextureBits((script.TextureBits() & ~DirectionBits) | bits);
}

enum class EChoice : std::uint8_t
{
    None,
    Talk,
    Touch,
};

} // namespace

bool FFieldState::CheckTalkAndTouch()
{
    if (LeaderActor >= ActorScripts.size() || ArctanTable == nullptr)
        return false;
    FFieldActorScript& leader = ActorScripts[LeaderActor];
    const std::int32_t x = FixedIntegerPart(leader.Position(0));
    const std::int32_t y = FixedIntegerPart(leader.Position(1));
    const std::int32_t z = FixedIntegerPart(leader.Position(2));
    const FSpan leaderSpan{Sub32(y, leader.CollisionSize(1)), y};
    const std::int32_t radius = leader.CollisionSize(3);
    const std::int16_t touchReach = Wrap16(Add32(radius, TouchReach));
    const std::int16_t talkReach = Wrap16(Add32(radius, TalkReach));
    const std::uint16_t heading = leader.Facing();
    const std::uint16_t walk = leader.Heading();
    const std::uint8_t ridden = leader.RiddenActor();
    const FFieldActorScript* const target = FindTalkTarget(leader);

    bool talked = false;
    for (std::size_t index = 0; index < ActorScripts.size(); ++index)
    {
        FFieldActorScript& actor = ActorScripts[index];
        const std::uint32_t control = actor.ControlFlags();
        if (HasBit(control, SwitchedOff) || (ridden != NoActorByte && index == ridden))
            continue;
        const std::uint32_t status = actor.StatusFlags();
        const std::int32_t px = TalkPointX(actor);
        const std::int32_t pz = TalkPointZ(actor);
        const std::int32_t theta = Atan2Fixed(Sub32(pz, z), Sub32(px, x), *ArctanTable);
        const bool isTarget = &actor == target;

        // Whether a test of this actor gives a talk, asked afresh by each test: a talk of the first test
        // makes the second one's a touch.
        const auto talkAllowed = [&]
        { return ((PadPressed & TalkButton) != 0 || isTarget) && !talked && !HasBit(status, NothingToTalk); };
        const auto talk = [&]
        {
            if (isTarget)
            {
                TalkTarget = TalkCandidate;
                TalkFacing = static_cast<std::int16_t>(walk);
            }
            talked = true;
            SetDirectionBits(actor, ShiftRightArithmetic(Neg32(theta), DirectionShift));
            return EChoice::Talk;
        };
        const auto touch = [&]
        {
            SetDirectionBits(actor, Neg32(ShiftRightArithmetic(theta, DirectionShift)));
            return EChoice::Touch;
        };

        // The platform test: the leader stands over the actor.
        EChoice choice = EChoice::None;
        if (HasBit(status, LeaderOver))
        {
            if (talkAllowed())
            {
                if (!HasBit(control, TalkAndTouchOff) && OpenWindowMask == 0)
                    choice = talk();
            }
            else if (!HasBit(control, TouchOff))
            {
                choice = touch();
                if (!TalkReady && HasBit(control, HaltsLeader))
                    if (FSprite* const sprite = ActorSprite(LeaderActor))
                        sprite->SpeedY = 0;
                TalkReady = true;
            }
        }
        else if (HasBit(status, Platform))
            TalkReady = false;

        // The reach test, which replaces the platform test's choice when it passes.
        if (index != LeaderActor && SpansMeet(ActorSpan(actor), leaderSpan))
        {
            if (HasBit(control, BoxShaped))
            {
                if (actor.BoxContains(Wrap16(x), Wrap16(z), BoxReach))
                {
                    if (talkAllowed())
                    {
                        if (!HasBit(control, TalkAndTouchOff) && OpenWindowMask == 0 &&
                            (!HasBit(status, TalkedFacing) || isTarget || Faces(heading, theta)))
                            choice = talk();
                    }
                    else if (!HasBit(control, TouchOff))
                        choice = touch();
                }
            }
            else
            {
                const std::int32_t dx = Wrap16(Sub32(px, x));
                const std::int32_t dz = Wrap16(Sub32(pz, z));
                const std::int32_t squared = Add32(Mul32(dx, dx), Mul32(dz, dz));
                const std::int32_t actorRadius = actor.CollisionSize(3);
                if (squared < SquaredReach(actorRadius, talkReach))
                {
                    if (talkAllowed())
                    {
                        if (!HasBit(control, TalkAndTouchOff) && (isTarget || Faces(heading, theta)) &&
                            OpenWindowMask == 0)
                            choice = talk();
                    }
                    else if (!HasBit(control, TouchOff) && squared < SquaredReach(actorRadius, touchReach))
                        choice = touch();
                }
            }
        }

        if (choice == EChoice::None)
            continue;
        const bool isTalk = choice == EChoice::Talk;
        if (StartActorScript(static_cast<std::int32_t>(index), isTalk ? TalkEntry : TouchEntry,
                             isTalk ? TalkLevel : TouchLevel))
        {
            // The actor stops where it stands.
            actor.SetFacing(static_cast<std::uint16_t>(actor.Facing() | NoDirection));
            actor.SetHeading(actor.Facing());
        }
    }
    return true;
}

FFieldActorScript* FFieldState::FindTalkTarget(FFieldActorScript& leader)
{
    // A walk the player asks for allows the search; the actor last talked to is forgotten once the walk
    // turns from the direction of that talk, or the walk ends.
    const std::uint16_t walk = leader.Heading();
    bool search = false;
    if (HasBit(leader.ControlFlags(), ActorControl::Player) && (walk & NoDirection) == 0)
    {
        if (static_cast<std::int16_t>(walk) != TalkFacing)
            TalkTarget = -1;
        search = true;
    }
    else
        TalkTarget = -1;

    std::int32_t candidate = -1;
    if (WalkIntoDoors != 0 && search)
    {
        const std::int32_t angle = walk & 0xFFF;
        // The facing F and the side direction G (4.12); the leader's move m of this tick in 1/4,096 units.
        const std::int32_t fx = CosFixed(angle);
        const std::int32_t fz = Neg32(SinFixed(angle));
        const std::int32_t gx = Neg32(SinFixed(angle));
        const std::int32_t gz = Neg32(CosFixed(angle));
        const std::int32_t mx = ShiftRightArithmetic(Sub32(leader.Position(0), LeaderFramePosition[0]), 4);
        const std::int32_t mz = ShiftRightArithmetic(Sub32(leader.Position(2), LeaderFramePosition[1]), 4);
        const std::int32_t forward = Dot(fx, fz, mx, mz);
        // Only a leader that does not clearly walk forward (pressing against something) searches.
        if (forward < 1 || forward < Mul32(4, Abs32(Dot(gx, gz, mx, mz))))
        {
            const std::int32_t lx = FixedIntegerPart(leader.Position(0));
            const std::int32_t lz = FixedIntegerPart(leader.Position(2));
            const std::int32_t y = FixedIntegerPart(leader.Position(1));
            const FSpan leaderSpan{Sub32(y, leader.CollisionSize(1)), y};
            const std::int32_t radius = leader.CollisionSize(3);
            // The leader now and one move back, in 1/4,096 units.
            const std::int32_t nowX = ShiftRightArithmetic(leader.Position(0), 4);
            const std::int32_t nowZ = ShiftRightArithmetic(leader.Position(2), 4);
            const std::int32_t backX = Sub32(nowX, mx);
            const std::int32_t backZ = Sub32(nowZ, mz);
            const std::int32_t moved = Dot(mx, mz, mx, mz);

            std::int32_t nearest = 0;
            for (std::size_t index = 0; index < ActorScripts.size(); ++index)
            {
                const FFieldActorScript& actor = ActorScripts[index];
                const std::int32_t ox = actor.InteractOffset(0);
                const std::int32_t oz = actor.InteractOffset(1);
                if (HasBit(actor.ControlFlags(), SwitchedOff) || (ox == 0 && oz == 0) ||
                    HasBit(actor.StatusFlags(), NothingToTalk) || &actor == &leader ||
                    !SpansMeet(ActorSpan(actor), leaderSpan))
                    continue;
                const std::int32_t px = TalkPointX(actor);
                const std::int32_t pz = TalkPointZ(actor);
                const std::int32_t rx = Sub32(px, lx);
                const std::int32_t rz = Sub32(pz, lz);
                // k: how squarely the leader walks at the talk point's offset; w: how far the leader
                // stands in front of the line through the talk point along the offset.
                std::int32_t k = Cross(fx, fz, ox, oz);
                std::int32_t w = Mul32(Cross(rx, rz, ox, oz), 4096);
                if (k < 0)
                {
                    k = Neg32(k);
                    w = Neg32(w);
                }
                const std::int32_t actorRadius = actor.CollisionSize(3);
                if (k == 0 || w < 0 || w > Mul32(k, Add32(Add32(actorRadius, radius), DoorReach)) ||
                    Mul32(Abs32(Dot(gx, gz, rx, rz)), DoorSideScale) > Mul32(k, Add32(radius, DoorSideScale)))
                    continue;
                // The leader's approach to that line in this move, against the move's length.
                const std::int32_t pointX = ShiftLeft32(px, 12);
                const std::int32_t pointZ = ShiftLeft32(pz, 12);
                const std::int32_t before = Abs32(Cross(Sub32(backX, pointX), Sub32(backZ, pointZ), ox, oz));
                const std::int32_t after = Abs32(Cross(Sub32(nowX, pointX), Sub32(nowZ, pointZ), ox, oz));
                const std::int32_t q = ConsoleDivide(Mul32(Sub32(before, after), 4), DoorSideScale);
                if (q >= 1 && Mul32(q, q) > moved)
                    continue;
                const std::int32_t distance = Dot(rx, rz, rx, rz);
                if (candidate < 0 || distance < nearest)
                {
                    candidate = static_cast<std::int32_t>(index);
                    nearest = distance;
                }
            }
        }
    }

    // A candidate is answered from its second frame in a row, unless it is the actor last talked to.
    if (candidate != TalkCandidate)
    {
        TalkCandidate = static_cast<std::int16_t>(candidate);
        TalkCandidateFrames = 0;
    }
    const std::int32_t frames = TalkCandidateFrames;
    TalkCandidateFrames = static_cast<std::int16_t>(std::min<std::int32_t>(frames + 1, CandidateFramesTop));
    if (candidate < 0 || frames <= 0 || candidate == TalkTarget)
        return nullptr;
    return &ActorScripts[static_cast<std::size_t>(candidate)];
}

} // namespace Varnoth
