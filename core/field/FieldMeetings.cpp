// Two rules of the field's frame. Meetings: after the actors have moved, the leader is tested against
// every other actor in index order; it touches them, stands on actors and on solid model actors
// (platforms), pushes movable actors, is carried along by what it stands on, and then takes its layer step
// with the height it found. Random encounters: while the player walks, each step counts down through an
// encounter period whose ticks were drawn at random; a tick falling due draws an enemy group from the
// map's 16 weights and requests the battle.
//
// The seed's order of draws is the game's behaviour: one draw a statement. Script states and schedules
// come from saves and the models from discs or mods, so every product and sum the console lets wrap goes
// through the wrapping helpers, and no index reaches past the actors, the models or their vertices.

#include "core/field/FieldMeetings.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/field/Walkmesh.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldScriptFault.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/Mdl.h"
#include "core/graphics/Sprite.h"
#include "core/sound/FieldSongPlayer.h"
#include "core/state/BalanceScales.h"
#include "core/state/GameRandom.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace Varnoth
{
namespace
{

// First flag word.
constexpr std::uint32_t SwitchedOff = ActorControl::Held; // 0x1: takes no part at all
constexpr std::uint32_t CannotBePushed = 0x10;
constexpr std::uint32_t NoMeetings = 0x80;
constexpr std::uint32_t ActionRequest = ActorControl::MoveSettings; // 0x800
constexpr std::uint32_t BoxShaped = ActorControl::BoxShaped;
constexpr std::uint32_t LeaderBusy = ActionRequest | ActorControl::FixedHeight; // 0x40800

// Second flag word.
constexpr std::uint32_t Platform = ActorStatus::Platform;     // 0x80
constexpr std::uint32_t LeaderOver = ActorStatus::LeaderOver; // 0x100
constexpr std::uint32_t LeaderStays = 0x4000;
constexpr std::uint32_t LeaderNewlyOn = 0x8000;
constexpr std::uint32_t TouchedByLeader = 0x400000;
constexpr std::uint32_t LeaderOnOrAbove = 0x800000;

// The ride flag byte's riding bit.
constexpr std::uint8_t Riding = 0x80;

// A leader's feet less than this far into an actor's top stand on it rather than push it.
constexpr std::int32_t StepUpReach = 16;
// The push counter: each frame of contact adds 2; up to 32 the pushed actor stands still, from 33 on it
// moves by a quarter of the leader's step, and from 48 the counter no longer rises.
constexpr std::int32_t PushCounterStep = 2;
constexpr std::int32_t PushCounterHolds = 32;
constexpr std::int32_t PushCounterTop = 48;

// The schedule's bounds on the scaled period.
constexpr std::int32_t LongestScaledPeriod = 65533;
constexpr std::int16_t FreeTick = -1;
constexpr std::int32_t EncounterGroups = 16;

bool HasBit(std::uint32_t word, std::uint32_t bits) noexcept
{
    return (word & bits) != 0;
}

// The integer x or z the actor's step of this frame takes it to.
std::int32_t PredictedX(const FFieldActorScript& script) noexcept
{
    return FixedIntegerPart(Add32(script.Position(0), script.MoveStep(0)));
}
std::int32_t PredictedZ(const FFieldActorScript& script) noexcept
{
    return FixedIntegerPart(Add32(script.Position(2), script.MoveStep(2)));
}

void ZeroStep(FFieldActorScript& script) noexcept
{
    script.SetMoveStep(0, 0);
    script.SetMoveStep(2, 0);
    script.SetGlideVelocity(0, 0);
    script.SetGlideVelocity(2, 0);
}

// Whether two plain actors overlap: the squared distance of their predicted points (differences cut to
// 16 bits; the sum reaches 2^31 and wraps as the console's does) below the square of their radii's sum.
bool RadiiOverlap(const FFieldActorScript& leader, const FFieldActorScript& other, std::int32_t px,
                  std::int32_t pz) noexcept
{
    const std::int32_t dx = Wrap16(Sub32(px, PredictedX(other)));
    const std::int32_t dz = Wrap16(Sub32(pz, PredictedZ(other)));
    const std::int32_t squared = Add32(Mul32(dx, dx), Mul32(dz, dz));
    const std::int32_t reach = std::int32_t{leader.CollisionSize(3)} + std::int32_t{other.CollisionSize(3)};
    return squared < Mul32(reach, reach);
}

// How the test of one actor goes on after its overlap.
enum class EMeeting : std::uint8_t
{
    Stand,
    Vertical,
};

// What the pass keeps while it goes over the actors.
struct FMeetingPass
{
    std::int32_t Leader = 0;
    std::int32_t Px = 0;
    std::int32_t Pz = 0;
    std::int32_t Feet = 0; // the leader's integer y
    std::int32_t Top = 0;  // its feet less its height
    std::uint8_t Previous = NoActorByte;
    bool Busy = false;
    std::int32_t Best = 0x7FFFFFFF; // the surface the leader stands on, or the nearest below it
    bool Standing = false;
    bool Newly = false;
};

// The leader meets actor i, whose surface is c and bottom d (y growing downward): it stands on it, lies
// above or below it, or pushes it. Returns the actor's second flag word.
std::uint32_t MeetVertically(FMeetingPass& pass, FFieldActorScript& leader, std::int32_t actor,
                             FFieldActorScript& other, std::uint32_t status, std::int32_t c, std::int32_t d,
                             EMeeting meeting) noexcept
{
    if (meeting == EMeeting::Vertical)
    {
        if (d < pass.Top || pass.Feet < c)
        {
            // Wholly above the leader's head, or below its feet.
            status &= ~(LeaderOver | LeaderOnOrAbove);
            if (pass.Feet < c)
            {
                status |= LeaderOnOrAbove;
                pass.Best = std::min(pass.Best, c);
            }
            return status | TouchedByLeader;
        }
        if (pass.Feet >= Add32(c, StepUpReach) && !HasBit(status, LeaderOnOrAbove))
        {
            // The leader is inside the actor and pushes it.
            const std::int32_t counter = other.PushCounter();
            bool stays = HasBit(other.ControlFlags(), CannotBePushed);
            if (!stays && counter < PushCounterTop)
            {
                other.SetPushCounter(static_cast<std::uint8_t>(counter + PushCounterStep));
                stays = counter + PushCounterStep <= PushCounterHolds;
            }
            if (stays)
                ZeroStep(other);
            else
            {
                other.SetGlideVelocity(0,
                                       Add32(other.GlideVelocity(0), ConsoleDivide(leader.MoveStep(0), 4)));
                other.SetGlideVelocity(2,
                                       Add32(other.GlideVelocity(2), ConsoleDivide(leader.MoveStep(2), 4)));
            }
            ZeroStep(leader);
            return status | TouchedByLeader;
        }
    }
    // The leader stands on the actor and is carried by its step.
    status |= LeaderOnOrAbove;
    leader.SetGlideVelocity(0, other.MoveStep(0));
    leader.SetGlideVelocity(2, other.MoveStep(2));
    pass.Standing = true;
    pass.Best = c;
    if (!pass.Busy)
    {
        leader.SetPlatformActor(static_cast<std::uint8_t>(actor));
        pass.Newly = true;
    }
    return status | TouchedByLeader;
}

} // namespace

FOptionalError FFieldState::CheckMeetings()
{
    const std::int32_t leaderActor = LeaderActor;
    const auto fail = [&](std::uint8_t kind, std::int32_t argument) -> FOptionalError
    {
        return MakeError("field map ", MapNumber, ", actor ", leaderActor,
                         " meeting the others: ", DescribeFieldFault(*this, kind, argument));
    };
    if (static_cast<std::size_t>(leaderActor) >= ActorScripts.size())
        return fail(static_cast<std::uint8_t>(EFieldFault::NoScriptState), leaderActor);
    if (ActorSprite(leaderActor) == nullptr)
        return fail(static_cast<std::uint8_t>(EFieldFault::NoActorModelSystem), leaderActor);
    FFieldActorScript& leader = ActorScripts[static_cast<std::size_t>(leaderActor)];

    FMeetingPass pass;
    pass.Leader = leaderActor;
    pass.Px = PredictedX(leader);
    pass.Pz = PredictedZ(leader);
    pass.Feet = FixedIntegerPart(leader.Position(1));
    pass.Top = Sub32(pass.Feet, leader.CollisionSize(1));
    pass.Previous = leader.PlatformActor();
    pass.Busy = HasBit(leader.ControlFlags(), LeaderBusy);

    // Only actors with both records are met.
    const std::size_t count = std::min(Actors.size(), ActorScripts.size());
    const bool faultBefore = Fault.IsSet();
    for (std::size_t index = 0; index < count; ++index)
    {
        const std::int32_t i = static_cast<std::int32_t>(index);
        if (i == leaderActor)
            continue;
        FFieldActorScript& other = ActorScripts[index];
        if (HasBit(other.ControlFlags(), SwitchedOff))
            continue;
        std::uint32_t status = other.StatusFlags() & ~(LeaderOver | LeaderStays | LeaderNewlyOn);
        std::int32_t c = 0;
        std::int32_t d = 0;
        EMeeting meeting = EMeeting::Vertical;
        if (HasBit(status, Platform))
        {
            other.SetStatusFlags(status);
            const FPlatformHit hit = TestActorAgainstWalkmeshModel(i, pass.Px, pass.Pz);
            if (!faultBefore && Fault.IsSet())
            {
                const FFieldScriptFault fault = Fault;
                Fault.Clear();
                return fail(fault.Kind, fault.Argument);
            }
            if (!hit.Hit)
            {
                other.SetStatusFlags(status & ~(TouchedByLeader | LeaderOnOrAbove));
                continue;
            }
            c = hit.Height;
            d = Add32(c, other.CollisionSize(1));
            status |= LeaderOver;
            if (i == pass.Previous)
            {
                leader.SetFloorNormal(0, hit.Normal.X);
                leader.SetFloorNormal(1, hit.Normal.Y);
                leader.SetFloorNormal(2, hit.Normal.Z);
                status |= LeaderStays;
                meeting = pass.Busy ? EMeeting::Vertical : EMeeting::Stand;
            }
        }
        else
        {
            const bool overlap = HasBit(other.ControlFlags(), BoxShaped)
                                     ? other.BoxContains(Wrap16(pass.Px), Wrap16(pass.Pz), 0)
                                     : RadiiOverlap(leader, other, pass.Px, pass.Pz);
            if (!overlap)
            {
                other.SetStatusFlags(status & ~(TouchedByLeader | LeaderOnOrAbove));
                continue;
            }
            if (HasBit(leader.FloorAttribute(), FloorAttributeBits::Raised) ||
                HasBit(leader.ControlFlags(), NoMeetings) || HasBit(other.ControlFlags(), NoMeetings) ||
                PartyGathered)
            {
                other.SetStatusFlags(status);
                continue;
            }
            d = FixedIntegerPart(other.Position(1));
            c = Sub32(d, other.CollisionSize(1));
            meeting = i == pass.Previous && !pass.Busy ? EMeeting::Stand : EMeeting::Vertical;
        }
        other.SetStatusFlags(MeetVertically(pass, leader, i, other, status, c, d, meeting));
    }

    if (pass.Newly)
    {
        const std::uint8_t stood = leader.PlatformActor();
        FFieldActorScript& base = ActorScripts[stood];
        base.SetStatusFlags(base.StatusFlags() | LeaderNewlyOn);
        if (pass.Previous == NoActorByte)
        {
            // The ride record takes the platform's rotation as its record keeps it: x and y as one 32-bit
            // word (x in the low half), then z.
            const FFieldActor& record = Actors[stood];
            leader.SetRideFlags(static_cast<std::uint8_t>(leader.RideFlags() | Riding));
            leader.SetRideValue(static_cast<std::uint16_t>(record.Rotation.X) |
                                (std::uint32_t{static_cast<std::uint16_t>(record.Rotation.Y)} << 16));
            leader.SetRideValue16(static_cast<std::uint16_t>(record.Rotation.Z));
            leader.SetRideDistance(static_cast<std::uint16_t>(ActorDistance(leaderActor, stood)));
        }
    }
    else
        leader.SetPlatformActor(NoActorByte);

    if (!HasBit(leader.ControlFlags(), ActorControl::HeldWithAnimation) &&
        !HasBit(leader.StatusFlags(), ActorStatus::HeldFollowsRequests))
    {
        const std::optional<std::int32_t> height =
            pass.Standing ? std::optional<std::int32_t>(pass.Best) : std::nullopt;
        if (!LayerStep(leaderActor, height))
            return fail(static_cast<std::uint8_t>(EFieldFault::FloorNotOnWalkmesh), leader.Layer());
    }

    const FSprite* const sprite = ActorSprite(leaderActor);
    if (sprite != nullptr && sprite->ProgramStopped())
    {
        LeaderSpriteHalted = true;
        leader.SetControlFlags(leader.ControlFlags() & ~ActionRequest);
    }
    return std::nullopt;
}

FFieldState::FPlatformHit FFieldState::TestActorAgainstWalkmeshModel(std::int32_t actor, std::int32_t x,
                                                                     std::int32_t z)
{
    const auto bad = [&]() -> FPlatformHit
    {
        Fault.Record(EFieldFault::PlatformWithoutModel, actor);
        return {};
    };
    if (actor < 0 || static_cast<std::size_t>(actor) >= Actors.size() ||
        static_cast<std::size_t>(actor) >= ActorScripts.size())
        return bad();
    const FFieldActor& record = Actors[static_cast<std::size_t>(actor)];
    const FFieldActorScript& script = ActorScripts[static_cast<std::size_t>(actor)];
    if ((record.Flags & FieldActorDrawnBySystem) != 0 || record.ModelIndex >= Models.size() ||
        Models[record.ModelIndex].empty() || Models[record.ModelIndex].front().Primitives.empty())
        return bad();
    const bool turnAxis = (script.MiscFlags() & 3) != 0;
    if (!turnAxis && script.RiddenActor() != NoActorByte && script.RiddenActor() >= Actors.size())
        return bad();

    // A field map model is drawn from its first part; a morphed model from its vertex-morph copy.
    const FMdlPart& part = Models[record.ModelIndex].front();
    std::span<const FShortVector> vertices = part.Vertices;
    if (record.ModelIndex < MimeAnimations.size() && !MimeAnimations[record.ModelIndex].empty())
        vertices = MimeAnimations[record.ModelIndex];
    const FFixedTransform transform = PlatformModelTransform(actor);
    const std::int16_t px = Wrap16(x);
    const std::int16_t pz = Wrap16(z);
    const FWalkmeshPoint point = PackWalkmeshPoint(px, pz);

    FPlatformHit result;
    for (const FMdlPrimitive& primitive : part.Primitives)
    {
        const bool quad = GetPrimitiveKind(primitive.Kind).Vertices == 4;
        const std::size_t corners = quad ? 4 : 3;
        std::array<FShortVector, 4> placed{};
        std::array<FWalkmeshPoint, 4> flat{};
        bool named = true;
        for (std::size_t k = 0; k < corners; ++k)
        {
            const std::uint16_t index = primitive.Indices[k];
            if (index >= vertices.size())
            {
                named = false; // a vertex the model lacks: the primitive holds no point
                break;
            }
            placed[k] = RotateTranslateShort(transform, vertices[index]);
            flat[k] = PackWalkmeshPoint(placed[k].X, placed[k].Z);
        }
        if (!named || WalkmeshWinding(flat[0], flat[1], flat[2]) < 0)
            continue;
        // The outline: triangle 0-1-2, quad 0-1-3-2.
        const std::array<std::size_t, 4> outline =
            quad ? std::array<std::size_t, 4>{0, 1, 3, 2} : std::array<std::size_t, 4>{0, 1, 2, 0};
        bool inside = true;
        for (std::size_t k = 0; k < corners && inside; ++k)
            inside = WalkmeshWinding(flat[outline[k]], flat[outline[(k + 1) % corners]], point) >= 0;
        if (!inside)
            continue;
        const bool farHalf = quad && WalkmeshWinding(flat[1], flat[2], point) < 0;
        FLongVector normal;
        const std::int16_t height =
            farHalf ? WalkmeshTrianglePlane(placed[1], placed[3], placed[2], px, pz, normal)
                    : WalkmeshTrianglePlane(placed[0], placed[1], placed[2], px, pz, normal);
        result.Height = result.Hit ? std::min<std::int32_t>(result.Height, height) : height;
        result.Normal = normal;
        result.Hit = true;
    }
    return result;
}

FFixedTransform FFieldState::PlatformModelTransform(std::int32_t actor) const
{
    if (actor < 0 || static_cast<std::size_t>(actor) >= Actors.size() ||
        static_cast<std::size_t>(actor) >= ActorScripts.size())
        return FFixedTransform::Identity();
    const FFieldActor& record = Actors[static_cast<std::size_t>(actor)];
    const FFieldActorScript& script = ActorScripts[static_cast<std::size_t>(actor)];
    FFixedTransform model;
    model.Matrix = record.Matrix;
    model.Translation = record.Position;

    const std::int32_t angle = script.ExtraRotation();
    switch (script.MiscFlags() & 3)
    {
    case 1:
        return MultiplyMatrix(model, MakeRotationX(angle));
    case 2:
        return MultiplyMatrix(model, MakeRotationY(angle));
    case 3:
        return MultiplyMatrix(model, MakeRotationZ(angle));
    default:
        break;
    }
    FFixedTransform world = MakeRotationMatrixXyz(Camera.Tilt);
    const std::uint8_t ridden = script.RiddenActor();
    if (ridden != NoActorByte && ridden < Actors.size())
    {
        // The carrier's transform as drawn this frame, which what rides on it follows.
        const FFieldActor& carrier = Actors[ridden];
        FFixedTransform carried;
        carried.Matrix = carrier.DrawnMatrix;
        carried.Translation = carrier.DrawnPosition;
        world = ComposeTransforms(world, carried);
    }
    return ComposeTransforms(world, model);
}

bool FFieldState::StepEncounters([[maybe_unused]] const FFieldActorScript& leader)
{
    if (MapChangePending != 0 || StopScripts[1] != 0 || StopScripts[2] != 0 ||
        (SoundPlayer != nullptr && SoundPlayer->IsSongPending()) || Encounter.Period == 0 ||
        EncounterSetting == 0 || PlayerLock == -1 || !Entered)
        return true;
    if (RandomSeed == nullptr)
        return false;

    Encounter.Countdown = Sub32(Encounter.Countdown, 1);
    if (Encounter.Countdown == 0 && !ScheduleEncounterPeriod(Encounter, *RandomSeed, EncounterSetting))
        return false;
    for (std::int16_t& tick : Encounter.Ticks)
        if (tick != FreeTick)
            tick = Sub16(tick, 1);

    const auto due = std::find(Encounter.Ticks.begin(), Encounter.Ticks.end(), std::int16_t{0});
    if (due == Encounter.Ticks.end())
        return true;
    *due = FreeTick;

    // The enemy group: the first from the last whose weight is not 0 and whose range starts below the
    // drawn value.
    std::array<std::int32_t, EncounterGroups> starts{};
    std::int32_t total = 0;
    for (std::int32_t j = 0; j < EncounterGroups; ++j)
    {
        starts[static_cast<std::size_t>(j)] = total;
        total += EncounterWeights[static_cast<std::size_t>(j)];
    }
    const std::int32_t drawn = FieldScript::DrawFieldRandom(*this);
    const std::int32_t level = ShiftRightArithmetic((total + 1) * drawn, 15);
    for (std::int32_t j = EncounterGroups - 1; j >= 0; --j)
    {
        if (EncounterWeights[static_cast<std::size_t>(j)] != 0 && starts[static_cast<std::size_t>(j)] < level)
        {
            BattleNumber = static_cast<std::uint8_t>(j);
            BattleIsRandom = 1;
            MapChangePending = 1;
            break;
        }
    }
    return true;
}

bool ScheduleEncounterPeriod(FFieldEncounters& schedule, std::uint32_t& seed, std::uint8_t setting) noexcept
{
    const std::int32_t period = schedule.Period;
    const std::int32_t count = schedule.Count;
    std::int32_t scaled = ScaleEncounterValue(period, setting);
    if (scaled > period)
        scaled = std::min(scaled, std::max(period, LongestScaledPeriod));
    else
        scaled = std::max(scaled, std::min(period, std::max(Sub32(count, 1), 1)));
    schedule.Countdown = scaled;
    if (count == 0)
    {
        schedule.Period = 0;
        return true;
    }

    // The ticks are 16-bit: a draw is compared and kept in 16 bits, and a free tick (-1) is never drawn
    // again. A save's count past the 32 ticks is held at 32.
    schedule.Ticks.fill(FreeTick);
    const std::int32_t wanted = std::clamp(count, 0, FFieldEncounters::MaxCount);
    const std::int32_t range = Add32(scaled, 1);
    std::int32_t held = 0;
    for (std::int32_t draws = 0; held < wanted; ++draws)
    {
        if (draws == EncounterDrawLimit)
            return false;
        const std::int32_t drawn = static_cast<std::int32_t>((AdvanceRandomSeed(seed) >> 16) & 0x7FFF);
        const std::int16_t tick = Wrap16(ShiftRightArithmetic(Mul32(drawn, range), 15));
        const auto end = schedule.Ticks.end();
        if (std::find(schedule.Ticks.begin(), end, tick) == end)
            schedule.Ticks[static_cast<std::size_t>(held++)] = tick;
    }
    for (std::int32_t k = 0; k < held; ++k)
        schedule.Ticks[static_cast<std::size_t>(k)] = Add16(schedule.Ticks[static_cast<std::size_t>(k)], 1);
    return true;
}

namespace FieldScript
{

void SetEncounterRate(FFieldState& state)
{
    const std::int32_t period = OperandValue(state, 1);
    const std::int32_t count = std::min(OperandValue(state, 3), FFieldEncounters::MaxCount);
    state.Encounter.Period = period;
    state.Encounter.Count = count;
    if (state.RandomSeed == nullptr ||
        !ScheduleEncounterPeriod(state.Encounter, *state.RandomSeed, state.EncounterSetting))
    {
        state.Fault.Record(EFieldFault::EncountersDoNotFit, count);
        return;
    }
    Advance(state, 5);
}

} // namespace FieldScript

} // namespace Varnoth
