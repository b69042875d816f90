// The performance routines of a playback: its set-up and per-frame step, the walk along the route and
// home, the records on sprite actors and on model slots, the collapse, the end of a turn, the numbers,
// the looks, the call of a gear and the end of a battle.
//
// A playback walks its performer along the rules' route (waypoints 1-8, each a leg played with the walk
// or run animation), then to a stop point 80 units beside its goal. Every record the performer acts is
// set up by PrepareRecord and played by PerformRecord (sprites) or PerformModelRecord (3D models); the
// notices the actors call at the end of each animation set Arrived and ArrivalState, which the next
// StepPlayback acts on. Home positions are read as signed 16-bit values everywhere, as positions are set
// from them.

#include "core/battleshow/BattlePerformance.h"

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRules.h"
#include "core/battle/BattleSlots.h"
#include "core/battledraw/BattleSpriteFiles.h"
#include "core/battledraw/Scene51Sprites.h"
#include "core/battleshow/BattleShow.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

namespace Varnoth
{

namespace
{

using namespace RoutineResult;

// The texts passed to ReportFault together with ShowFault::Text when a routine meets a state it
// cannot go on from.
inline constexpr std::string_view RoutePastLastWaypoint = "a walk goes past the route's last waypoint";
inline constexpr std::string_view WalkWithoutTarget = "a walk has no target to go to";
inline constexpr std::string_view PlaybackWithoutActor = "a playback's actor has neither sprite nor model";
inline constexpr std::string_view StepWithoutPerformer = "a playback's step has no performer";
inline constexpr std::string_view RecordWithoutActor = "a record's actor has neither sprite nor model";
inline constexpr std::string_view CasterWithoutTable = "an effect code's caster has no effect table";
inline constexpr std::string_view LookOfEmptySlot =
    "a record gives its performer the look of a slot without a sprite";
inline constexpr std::string_view HomeWithoutActor = "the walk home's actor has neither sprite nor model";
inline constexpr std::string_view CollapseWithoutObject = "a collapsing model's slot holds no object";

constexpr std::int32_t Walk(EWalkState state) noexcept
{
    return static_cast<std::int32_t>(state);
}

inline constexpr std::int32_t LastWaypoint = 8;
inline constexpr std::int32_t LastCombatantSlot = 10;
inline constexpr std::int32_t LastPartySlot = 2;
// How far beside its goal a walker stops, and how far from home an actor may stand before it walks back.
inline constexpr std::int32_t StopDistance = 80;
inline constexpr std::int32_t HomeTolerance = 8;
inline constexpr std::int16_t FramingPitch = 192;
inline constexpr std::uint32_t MovingBit = 1u << 6; // the control word's moving-home bit
// PerformRecord tests both bits together: a sprite with either one set keeps its current animation
// when a collapse has felled nobody.
inline constexpr std::uint32_t RunStateBits = SpriteStepFlags::Stopped | SpriteStepFlags::Running;
// The ResultKind value with which a record asks its party target to play animation 27 before the
// next record starts.
inline constexpr std::uint8_t ReactionAwaited = 7;
// The AfterKind value that means the record names no animation of its own for a replacement
// sprite.
inline constexpr std::uint8_t NoAlternateAnimation = 255;
// In an unmarked sprite's record, codes from here to 242 are effects counted from the caster's
// first effect number, so code 18 is the caster's effect 2. Codes 0-15 are animations of the
// attack file.
inline constexpr std::int32_t FirstEffectCode = 16;
inline constexpr std::uint8_t EffectTableCount = 12;
inline constexpr std::uint8_t RecolouredCharacter = 1;

// Animations of the actors' sprite files.
namespace Animation
{
inline constexpr std::int32_t Walk = 2;
inline constexpr std::int32_t Run = 3;
inline constexpr std::int32_t WalkHome = 4;
inline constexpr std::int32_t Stand = 5;
inline constexpr std::int32_t Numbers = 10;
inline constexpr std::int32_t Recover = 16;
inline constexpr std::int32_t EffectCue = 17;
inline constexpr std::int32_t Ready = 18;
inline constexpr std::int32_t ReadyPose = 19;
inline constexpr std::int32_t Collapsed = 21;
inline constexpr std::int32_t CallGear = 22;
inline constexpr std::int32_t Victory = 24;
inline constexpr std::int32_t Reaction = 27;
inline constexpr std::int32_t BoundEffectCue = 28;
} // namespace Animation

// The battle objects' sequences the routines start.
namespace Sequence
{
inline constexpr std::int32_t Targets = 2;
inline constexpr std::int32_t WalkHome = 4;
inline constexpr std::int32_t Collapse = 21;
inline constexpr std::int32_t Playback = 26;
} // namespace Sequence

// The record codes the routines tell apart.
namespace Code
{
// Kinds 0-242 ask for an animation, an effect or a model sequence. Higher kinds steer the
// playback, except that Stand plays an animation on sprites and is treated like an animation kind
// on models.
inline constexpr std::uint8_t LastAnimation = 242;
inline constexpr std::uint8_t RecordEffect = 244;
inline constexpr std::uint8_t ReadyEffect = 245;
inline constexpr std::uint8_t Stand = 249;
inline constexpr std::uint8_t TakeLook = 251;
inline constexpr std::uint8_t NextAnimation = 252;
inline constexpr std::uint8_t WalkOn = 253;
inline constexpr std::uint8_t WalkHome = 254;
inline constexpr std::uint8_t Collapse = 255;
} // namespace Code

// By look index 0-7; 1 stands for the actor's own next-animation byte. Look index 8: no look.
inline constexpr std::int32_t NoLook = 8;
inline constexpr std::array<std::int32_t, 8> LooksTable{1, 21, 0, 7, 1, 20, 1, 1};
inline constexpr std::int32_t OwnNextAnimation = 1;
// AwaitLooks counts a sprite in one of these as settled. Recover (16) and Run (3) are not in the
// list, so RestoreLooks normally has its recoveries and runs waited for.
inline constexpr std::array<std::int32_t, 10> RestAnimations{0, 1, 5, 7, 14, 15, 20, 21, 22, 24};
// RestoreLooks plays Recover on a sprite found in one of these poses when its look now asks for
// another animation.
inline constexpr std::array<std::int32_t, 5> HeldAnimations{5, 7, 14, 15, 21};

// The pop-up kinds of the three numbers ShowNumbers shows.
inline constexpr std::array<std::uint8_t, 3> NumberKinds{0, 1, 10};

// The status markers: bits 13-15 of a marker mask, each spawned with tag bit - 4.
inline constexpr std::int32_t FirstMarkerBit = 13;
inline constexpr std::int32_t LastMarkerBit = 15;
inline constexpr std::int32_t MarkerTagOffset = 4;
inline constexpr std::uint32_t MarkerNextAnimationFlag = 0x100;

inline constexpr std::int32_t EndBattleWhiteFadeKind = 2;
inline constexpr std::int32_t WhiteFadeFrames = 40;
inline constexpr std::uint8_t WhiteFadeBlendMode = 2;
inline constexpr std::int32_t MusicVolume = 127;
inline constexpr std::int32_t MusicFadeFrames = 80;

template <std::size_t N> bool IsOneOf(const std::array<std::int32_t, N>& list, std::int32_t value) noexcept
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool HasBit(std::uint32_t word, unsigned bit) noexcept
{
    return ((word >> bit) & 1u) != 0;
}

// The bit of slot n in a 16-bit slot mask; none outside 0-15.
std::uint16_t SlotBit(std::int32_t slot) noexcept
{
    // Callers pass -1 for "no slot", as PerformRecord does for a record without a target. The
    // range test turns that into an empty mask and keeps the shift defined.
    return slot >= 0 && slot < 16 ? static_cast<std::uint16_t>(1u << slot) : std::uint16_t{0};
}

std::int32_t SlotOf(const FSprite& sprite) noexcept
{
    return static_cast<std::int32_t>(FBattleSpriteActors::ActorSlotOf(sprite));
}

std::int16_t WholeX(const FSprite& sprite) noexcept
{
    return static_cast<std::int16_t>(FixedIntegerPart(sprite.X));
}

std::int16_t WholeZ(const FSprite& sprite) noexcept
{
    return static_cast<std::int16_t>(FixedIntegerPart(sprite.Z));
}

// The target point shares the sprite's Words with other users, so it has to be set right before
// the walk that reads it. The height is set to 0, as distances here are taken on the ground.
void SetTargetPoint(FSprite& sprite, std::int32_t x, std::int32_t z) noexcept
{
    sprite.Words = {Wrap16(x), 0, Wrap16(z)};
}

// The distance in whole units from the sprite to its target point on the ground, from the 16-bit
// differences.
std::int32_t GroundDistance(const FSprite& sprite) noexcept
{
    const std::int32_t dx = Sub16(sprite.Words[0], FixedIntegerPart(sprite.X));
    const std::int32_t dz = Sub16(sprite.Words[2], FixedIntegerPart(sprite.Z));
    return SquareRootFixed(Add32(Mul32(dz, dz), Mul32(dx, dx)));
}

// Clears the bit that PrepareRecord and RestoreLooks set on actors they move. It goes through all
// the actor slots because a turn may have moved actors other than the performer.
void ClearMovingBit(FBattleSpriteActors& actors)
{
    for (std::uint32_t slot = 0; slot < ActorSlotCount; ++slot)
        if (FSprite* actor = actors.ActorSprite(slot))
            actor->AnimFlags &= ~MovingBit;
}

} // namespace

// --- Helpers
// -------------------------------------------------------------------------------------------------

bool FBattlePerformance::IsSequenceMarked(const FSprite& actor) const
{
    const FSequenceBinding* binding = actor.ActiveBinding();
    if (binding == nullptr || binding->File == nullptr)
        return false;
    // The mark is the top bit of the second byte of the animation table, so 0x85 there is marked
    // and 0x7F is not. The sum is made in 64 bits so that a table offset near the 32-bit limit
    // cannot wrap to the start of the file before Holds checks it.
    const std::uint64_t at = std::uint64_t{binding->AnimationTable} + 1;
    return binding->File->Holds(at) && (binding->File->U8(at) & 0x80) != 0;
}

// True for a party sprite with a marked sequence that fights on foot while the option is on. The
// slot is tested before it is used as an index into SlotRecords. PerformRecord then chooses the
// animation from AfterKind instead of from the code.
bool FBattlePerformance::UsesReplacementSprite(const FSprite& actor) const
{
    const std::int32_t slot = SlotOf(actor);
    if (Show == nullptr || Show->RulesState == nullptr || slot > LastPartySlot || !IsSequenceMarked(actor))
        return false;
    const FBattleRulesState& rules = *Show->RulesState;
    // The form byte 0 (on foot) and option byte 3.
    return rules.SlotRecords[static_cast<std::size_t>(slot)].SlotInGear == 0 &&
           rules.GetCharacterOptions().D != 0;
}

// Condenses a combatant's status words into a look index for LooksTable, or 8 when the slot is to
// be left alone. The tests run in order of precedence and the first hit wins: with bits 15 and 13
// of the first word both set the look is 1, the collapsed pose. Looks 3 and 5 can each be reached
// by two tests.
std::int32_t FBattlePerformance::LookOfSlot(std::int32_t slot) const
{
    if (Show == nullptr || Show->RulesState == nullptr || !IsCombatantSlot(slot))
        return NoLook;
    const FCombatant& c = Show->RulesState->Combatants[static_cast<std::size_t>(slot)];
    const std::uint16_t a = c.Status();
    const std::uint16_t b = c.StatusB();
    if (HasBit(a, 14))
        return 8;
    if (HasBit(a, 15))
        return 1;
    if (HasBit(a, 13))
        return 2;
    if (HasBit(b, 12))
        return 3;
    if (HasBit(b, 13))
        return 4;
    if (HasBit(a, 11))
        return 5;
    if (HasBit(a, 12))
        return 6;
    if (HasBit(a, 1))
        return 3;
    // The status words of groups 5 and 7, whose top bit is a status of its own.
    if (static_cast<std::int16_t>(c.Char124[4]) < 0 || static_cast<std::int16_t>(c.Char124[6]) < 0)
        return 7;
    // Low health comes last, so any status above hides it. With HpMax 80 the limit is 10: Hp 9
    // gives look 5 and Hp 10 gives look 0.
    if (c.Hp < (c.HpMax >> 3))
        return 5;
    return 0;
}

// Expects the target point to be in place already. LastDistance is measured anew here because
// StepPlayback takes a growing distance as a sign that the point was passed; a smaller value left
// from an earlier leg would end this one at once.
void FBattlePerformance::StartWalk(FSprite& actor, std::int32_t animation)
{
    LastDistance = GroundDistance(actor);
    const std::int32_t heading = HeadingToDestination(actor);
    FSpriteEngine& engine = Show->State.SpriteEngine;
    engine.SetMoveDirection(actor, heading);
    engine.SetFacing(actor, heading);
    engine.PlayAnimation(actor, animation);
    WalkState = Walk(EWalkState::RouteLeg);
}

// Starts the leg to the current waypoint and counts it, or hands over to WalkToTarget when the
// waypoint is unused. The two call each other, but with opposite tests of the same waypoint, so
// one hand-over is the most that can happen.
void FBattlePerformance::WalkRoute(FSprite& actor)
{
    const std::int32_t w = RouteIndex;
    if (w < 0 || w > LastWaypoint)
    {
        ReportFault(ShowFault::Text, RoutePastLastWaypoint);
        return;
    }
    const FBattleRulesState* rules = Show->RulesState;
    const FRouteWaypoint waypoint =
        rules != nullptr ? rules->MarkerSlots[static_cast<std::size_t>(w)] : FRouteWaypoint{};
    if (waypoint.IsUnused())
    {
        // WalkToTarget first puts the walker on its target point. Setting that point to the
        // walker's own place keeps it from jumping to an old one.
        SetTargetPoint(actor, WholeX(actor), WholeZ(actor));
        WalkToTarget(actor, actor.Link.Get());
        return;
    }
    SetTargetPoint(actor, waypoint.X, waypoint.Z);
    StartWalk(actor, waypoint.Flag != 0 ? Animation::Run : Animation::Walk);
    // The index moves on when the leg starts, not when it ends. A leg to waypoint 8 leaves it at
    // 9, which the next call reports as past the end, so a route needs an unused waypoint at 8 or
    // earlier to reach the approach to the goal.
    RouteIndex = w + 1;
}

// Called at the end of a leg, and by WalkRoute when the route has run out. A used waypoint sends
// the walker on along the route; otherwise it runs to the stop point beside its goal. RouteIndex
// stays on the unused waypoint, so a later walk in the same playback heads for the goal again.
void FBattlePerformance::WalkToTarget(FSprite& actor, FSprite* goal)
{
    const std::int32_t w = RouteIndex;
    if (w < 0 || w > LastWaypoint)
    {
        ReportFault(ShowFault::Text, RoutePastLastWaypoint);
        return;
    }
    const FBattleRulesState* rules = Show->RulesState;
    if (rules != nullptr && !rules->MarkerSlots[static_cast<std::size_t>(w)].IsUnused())
    {
        WalkRoute(actor);
        return;
    }
    if (goal == nullptr)
    {
        ReportFault(ShowFault::Text, WalkWithoutTarget);
        return;
    }
    // Puts the walker exactly on the point it was walking to, as a leg can end a little before or
    // past it. This also drops the fraction of the position.
    actor.X = ShiftLeft32(actor.Words[0], 16);
    actor.Z = ShiftLeft32(actor.Words[2], 16);
    const std::int16_t x = WholeX(actor);
    const std::int16_t goalX = WholeX(*goal);
    // The stop point lies on the walker's side of the goal and at the goal's depth. With the goal
    // at x 300, a walker at 100 stops at 220 and one at 500 stops at 380; a walker at the same x
    // goes to 380.
    SetTargetPoint(actor, x < goalX ? goalX - StopDistance : goalX + StopDistance, WholeZ(*goal));
    // A walker that already stands on its stop point arrives at once, without a leg of length
    // zero.
    if (actor.Words[0] == x && actor.Words[2] == WholeZ(actor))
    {
        Arrive(actor, goal);
        return;
    }
    StartWalk(actor, Animation::Run);
    // This has to follow StartWalk, which sets RouteLeg. In the Approach state the end of the walk
    // leads to Arrive and no longer to the next waypoint.
    WalkState = Walk(EWalkState::Approach);
}

// Ends the walk: the walker is put on its target point and given its default animation.
// AwaitArrival together with Arrived is what makes the next StepPlayback prepare a record. Without
// a goal the walker keeps the direction it came in.
void FBattlePerformance::Arrive(FSprite& walker, FSprite* goal)
{
    walker.X = ShiftLeft32(walker.Words[0], 16);
    walker.Z = ShiftLeft32(walker.Words[2], 16);
    Arrived = true;
    WalkState = Walk(EWalkState::AwaitArrival);
    Show->State.SpriteEngine.PlayAnimation(walker, walker.DefaultAnimation());
    if (goal != nullptr)
        FaceEachOther(walker, *goal);
}

// Brings the marker sprites of an actor in line with its status by comparing the wanted mask with
// the one kept from the last call, so just the changes spawn or release anything. If the mask goes
// from 0x2000 to 0x4000, tag 10 is spawned and tag 9 released.
void FBattlePerformance::UpdateStatusMarkers(FSprite& actor, std::int32_t slot)
{
    if (Show == nullptr || Show->RulesState == nullptr || !IsCombatantSlot(slot))
        return;
    const FCombatant& c = Show->RulesState->Combatants[static_cast<std::size_t>(slot)];
    const std::uint16_t a = c.Status();
    const std::uint16_t b = c.StatusB();
    std::uint16_t mask = 0;
    // Bit 15 of the first status word, the one that gives the collapsed look, leaves the mask
    // empty, so the markers that were kept for this actor are released.
    if (!HasBit(a, 15))
        mask = static_cast<std::uint16_t>(std::uint32_t{HasBit(a, 11)} << 13 |
                                          std::uint32_t{HasBit(b, 13)} << 14 |
                                          std::uint32_t{HasBit(b, 12)} << 15);
    FStatusMarkers& kept = StatusMarkers[static_cast<std::size_t>(slot)];
    // The kept mask belongs to one actor. When another sprite has taken the slot, it starts from
    // an empty mask, so that the new sprite gets its own markers.
    const std::uint16_t previous = kept.Actor == &actor ? kept.Mask : std::uint16_t{0};
    kept.Actor = &actor;
    kept.Mask = mask;
    const std::uint16_t added = static_cast<std::uint16_t>(mask & ~previous & 0xFFFF);
    const std::uint16_t removed = static_cast<std::uint16_t>(previous & ~mask & 0xFFFF);
    const bool spawns = added != 0 && actor.File != nullptr;
    if (!spawns && removed == 0)
        return;

    FBattleSpriteActors& actors = Show->State.SpriteActors;
    FSpriteEngine& engine = Show->State.SpriteEngine;
    FSequenceBinding& source = actors.EnemyRecord;
    if (source.File == nullptr)
    {
        ReportFault(ShowFault::MissingFile);
        return;
    }
    const FSpriteFile& file = *source.File;
    for (std::int32_t bit = FirstMarkerBit; spawns && bit <= LastMarkerBit; ++bit)
    {
        const std::int32_t tag = bit - MarkerTagOffset;
        // An actor that already has a child with this tag gets no second one, even if the kept
        // mask did not know of it.
        if (!HasBit(added, static_cast<unsigned>(bit)) ||
            engine.FindSpawnedChild(actor, &source, tag) != nullptr)
            continue;
        const std::uint64_t start = source.AnimationTable;
        // The table starts with one 16-bit word, followed by 16-bit offsets counted from the
        // table's own start. For tag 9 the offset is read at start + 20, and the record lies at
        // start plus that value.
        const std::uint64_t record = start + file.U16(start + 2 + 2 * static_cast<std::uint64_t>(tag));
        FSprite* child = nullptr;
        if (record <= std::numeric_limits<std::uint32_t>::max())
        {
            // The flag is 0 just for the spawning of the marker and is put back straight
            // afterwards, so a playback that has set it to 1 keeps its setting for the sprites it
            // spawns next.
            const std::uint8_t taskFlag = engine.NewEntriesActive;
            engine.NewEntriesActive = 0;
            child = engine.SpawnFromCommand(actor, &file, static_cast<std::uint32_t>(record),
                                            FBindingLink{&source, FSpriteHandle(), false});
            engine.NewEntriesActive = taskFlag;
        }
        if (child == nullptr)
        {
            ReportFault(ShowFault::SpriteEngine);
            return;
        }
        // The marker takes its tag as its animation number, the same tag that the search above and
        // the release below are given.
        child->SetAnimationNumber(tag);
        child->ReleaseFlags |= MarkerNextAnimationFlag;
        child->Link = &actor;
    }
    for (std::int32_t bit = FirstMarkerBit; bit <= LastMarkerBit; ++bit)
        if (HasBit(removed, static_cast<unsigned>(bit)))
            engine.ReleaseSourceChildren(actor, &source, bit - MarkerTagOffset);
}

// --- The playback
// --------------------------------------------------------------------------------------------

std::uint8_t FBattlePerformance::BeginPlayback(FRoutineFrame& frame)
{
    FBattleShowState& state = Show->State;
    FBattleSpriteActors& actors = state.SpriteActors;
    // B carries three fields: bits 0-7 are kept as PlaybackTail for the end of the turn, bits 8-15
    // are the mask for a model's opening sequence, and bit 16 leaves out the walk. For example,
    // 0x10203 means tail 3, mask 2 and no walk.
    const std::uint32_t packed = static_cast<std::uint32_t>(frame.B);
    const bool noWalk = (packed >> 16 & 1) != 0;
    switch (frame.Step)
    {
    case 0:
    case 1:
        // Two frames pass before the playback is set up.
        ++frame.Step;
        return Wait;
    case 2:
    {
        actors.Ended = 0;
        // A slot that performs is no longer listed among the slots that are down.
        if (FBattleRulesState* rules = Show->RulesState)
            rules->DownSlots = static_cast<std::uint16_t>(rules->DownSlots & ~SlotBit(frame.A));
        PlaybackActive = true;
        SelectedSlot = 0;
        WalkState = Walk(EWalkState::None);
        RouteIndex = 1;
        PendingRecords = 0;
        LastDistance = 0;
        // Arrived starts out true so that a playback without a walk, which goes straight to
        // AwaitArrival, has its first record prepared by the next StepPlayback. With a walk the
        // RouteLeg or Approach state holds the records back until the walker is there.
        Arrived = true;
        ArrivalState = 0;
        ModelPath = false;
        actors.Performer.Reset();
        actors.CurrentPerformance = 0;
        state.Popups.Enabled = 1;
        state.SpriteEngine.ActiveEntries = 0;
        state.SpriteEngine.NewEntriesActive = 1;
        PlaybackTail = static_cast<std::uint8_t>(packed & 0xFF);
        PlaybackSlot = frame.A;
        FSprite* actor = SelectActor(frame.A);
        if (actor == nullptr)
        {
            ReportFault(ShowFault::Text, PlaybackWithoutActor);
            return Finished;
        }
        AimAtTargets(*actor);
        actors.SequenceVariant = 0;
        // The number handed to PushRoutine is the step at which this routine goes on once the
        // pushed one has ended. Models go on at step 4 and skip the sprite banks, the attack file
        // and the route.
        if (IsModelSlot(frame.A))
            return PushRoutine(frame, 4, ERoutineKind::AwaitQuiet);
        Show->UnloadFirstBank();
        actors.CommonBankLoaded = 0;
        state.Camera.Pitch = FramingPitch;
        if (!IsSequenceMarked(*actor))
        {
            actors.CryBankLoaded = 0;
            const std::int32_t slot = SlotOf(*actor);
            // The attack file is read again just when none is held or when the held one belongs to
            // another slot. A performer that acts twice in a row falls through to the walk without
            // loading.
            if (CurrentEffect == nullptr || EffectSlot != slot)
                return PushRoutine(frame, 3, ERoutineKind::LoadAttackFile, slot);
        }
        else
        {
            // Bank seven is loaded once per turn at most: the flag stays set until EndTurn clears
            // it or an unmarked performer begins.
            if (actors.CryBankLoaded == 0)
                Show->LoadBankSeven();
            actors.CryBankLoaded = 1;
        }
        [[fallthrough]];
    }
    case 3:
    {
        if (noWalk)
        {
            WalkState = Walk(EWalkState::AwaitArrival);
            return Finished;
        }
        FSprite* performer = actors.Performer.Get();
        if (performer == nullptr)
        {
            ReportFault(ShowFault::NoActor);
            return Finished;
        }
        // The notice is hung on before the walk starts, so that the end of the first leg's
        // animation can already be reported.
        performer->Listener = &ArrivalNotice;
        WalkRoute(*performer);
        return Finished;
    }
    case 4:
        Show->LoadCommonSoundBank();
        WalkState = Walk(EWalkState::ModelActing);
        state.Objects.PerformSequence(frame.A, static_cast<std::uint16_t>(packed >> 8 & 0xFF),
                                      Sequence::Playback);
        state.Camera.Pitch = FramingPitch;
        // Without a walk the state is ModelRecordDone, and the next StepPlayback goes straight to
        // PerformModelRecord. Otherwise the model first runs the sequence towards its targets, and
        // the state stays ModelActing until that has ended.
        if (noWalk)
            WalkState = Walk(EWalkState::ModelRecordDone);
        else
            state.Objects.PerformSequence(frame.A, CurrentRecord().TargetBits, Sequence::Targets);
        return Finished;
    default:
        return Finished;
    }
}

// Runs one step of the playback. Step 0 settles what the last record left behind, step 4 acts on
// the notice that came in, and step 1 acts on WalkState. Step 3 is the return from an owed model
// record, and step 2 is where the other pushed routines come back just to end.
std::uint8_t FBattlePerformance::StepPlayback(FRoutineFrame& frame)
{
    FBattleShowState& state = Show->State;
    FBattleSpriteActors& actors = state.SpriteActors;
    // Step 2 and the steps past 4 end the routine, walker or not.
    if (frame.Step == 2 || frame.Step > 4)
        return Finished;
    if (frame.Step == 0)
    {
        // Walker and goal are kept at step 0, so that steps resumed after a pushed routine still
        // handle the same two, whatever actors that routine has selected.
        Walker = actors.Performer;
        WalkGoal = actors.Targets[0];
    }
    FSprite* walker = Walker.Get();
    if (walker == nullptr)
    {
        ReportFault(ShowFault::Text, StepWithoutPerformer);
        return Finished;
    }
    switch (frame.Step)
    {
    case 0:
        // PerformRecord leaves a pending performer after an actor's cue. If an effect set starts,
        // its notice will drive the playback on. If none starts and no fault is reported, a party
        // member takes the ready animation and the playback waits for the running tasks instead.
        if (actors.PendingPerformer)
        {
            actors.PendingPerformer.Reset();
            if (StartEffectSet())
                walker->Listener = &ArrivalNotice;
            else if (!HasFault())
            {
                if (SlotOf(*walker) <= LastPartySlot)
                    state.SpriteEngine.PlayAnimation(*walker,
                                                     ReadyPose19 ? Animation::ReadyPose : Animation::Ready);
                ReadyPose19 = false;
                if (walker->File != nullptr)
                    WalkState = Walk(EWalkState::AwaitTasks);
            }
            if (HasFault())
                return Finished;
        }
        // An owed model record is played before the arrival is looked at. PendingRecords grows in
        // ModelActing when EffectMode is 1, and step 3 takes one off after each record played.
        if (PendingRecords != 0)
            return PushRoutine(frame, 3, ERoutineKind::PerformModelRecord);
        frame.Step = 4;
        return Again;
    case 3:
        PendingRecords = Sub32(PendingRecords, 1);
        [[fallthrough]];
    case 4:
        // The notice is copied into the frame because a reaction may be waited for before step 1.
        // Step 1 looks at this copy to decide whether ArrivalState has been dealt with and can be
        // cleared.
        frame.A = ArrivalState;
        switch (static_cast<EWalkState>(frame.A))
        {
        case EWalkState::Approach:
            Arrive(*walker, walker->Link.Get());
            break;
        case EWalkState::AwaitArrival:
        {
            FSprite* target = actors.Targets[0].Get();
            if (target == nullptr)
                break;
            const std::int32_t slot = SlotOf(*target);
            // The record that has just been acted was counted when it started, so it is the one
            // before CurrentPerformance: with a count of 3, record 2 is looked at. A count of 0
            // means that nothing has been acted yet.
            const std::int32_t previous = actors.CurrentPerformance - 1;
            if (slot > LastPartySlot || IsModelSlot(slot) || previous < 0 ||
                previous >= static_cast<std::int32_t>(PerformanceRecordCount) || Show->RulesState == nullptr)
                break;
            const FPerformanceRecord& record =
                Show->RulesState->Performances[static_cast<std::size_t>(previous)];
            if (record.ResultKind[static_cast<std::size_t>(slot)] != ReactionAwaited)
                break;
            actors.CurrentActor = target;
            state.SpriteEngine.PlayAnimation(*target, Animation::Reaction);
            WaitedSlot = slot;
            // The target's reaction plays to its end before step 1 can prepare the next record.
            return PushRoutine(frame, 1, ERoutineKind::AwaitSlotAnimation);
        }
        case EWalkState::ReturnHome:
            if (!HoldsPose(SlotOf(*walker)))
                state.SpriteEngine.PlayAnimation(*walker, walker->DefaultAnimation());
            FaceHome(SelectedSlot);
            // TurnOver is set after the walk home has ended, so EndTurn cannot start while the
            // performer is still on its way.
            WalkState = Walk(EWalkState::TurnOver);
            break;
        case EWalkState::RouteLeg:
            WalkToTarget(*walker, walker->Link.Get());
            break;
        default:
            break;
        }
        [[fallthrough]];
    case 1:
        if (frame.A != 0)
            ArrivalState = 0;
        switch (static_cast<EWalkState>(WalkState))
        {
        case EWalkState::Approach:
        case EWalkState::RouteLeg:
        {
            const std::int32_t distance = GroundDistance(*walker);
            // While the distance shrinks or stays equal, the walk goes on. With distances 30, 12,
            // 12 and 15 the fourth step sees the walker moving away and ends the leg. This catches
            // walkers that step over their point without landing on it.
            if (LastDistance >= distance)
            {
                LastDistance = distance;
                return Finished;
            }
            // The walker has passed its point.
            if (WalkState == Walk(EWalkState::Approach))
                Arrive(*walker, WalkGoal.Get());
            else
                WalkToTarget(*walker, WalkGoal.Get());
            return Finished;
        }
        case EWalkState::AwaitArrival:
            // As long as Arrived is true, one record is prepared per step. A record that has to be
            // waited for clears it, and the notice sets it again.
            return Arrived ? PushRoutine(frame, 2, ERoutineKind::PrepareRecord) : Finished;
        case EWalkState::AwaitTasks:
            if (state.Popups.ActiveTasks() > 0)
                return Finished;
            // AwaitArrival with Arrived set lets the next record begin at the following step,
            // after the common images are back.
            WalkState = Walk(EWalkState::AwaitArrival);
            Arrived = true;
            return PushRoutine(frame, 2, ERoutineKind::RestoreCommonImages);
        case EWalkState::ModelActing:
            // A model's act counts as over when an effect mode is set, no task runs any more and
            // Ended has been set. Until then each step leaves everything as it is.
            if (EffectMode == 0 || state.Popups.ActiveTasks() > 0 || actors.Ended == 0)
                return Finished;
            if (EffectMode == 1)
                PendingRecords = Add32(PendingRecords, 1);
            return PushRoutine(frame, 2, ERoutineKind::StepRestoreParty);
        case EWalkState::ModelRecordDone:
            return PushRoutine(frame, 2, ERoutineKind::PerformModelRecord);
        case EWalkState::TurnOver:
            return state.Popups.ActiveTasks() > 0 ? Finished : PushRoutine(frame, 2, ERoutineKind::EndTurn);
        default:
            return Finished;
        }
    default:
        return Finished;
    }
}

// --- Records
// -------------------------------------------------------------------------------------------------

std::uint8_t FBattlePerformance::PrepareRecord(FRoutineFrame& frame)
{
    // Selects the record's actor, aims it and, if the rules ask for it, places it beside its
    // target before PerformRecord plays the record. The common images are restored in between,
    // which is why the actor is kept in RecordActor for the later routine.
    FBattleShowState& state = Show->State;
    switch (frame.Step)
    {
    case 0:
    {
        FSprite* actor = SelectActor(CurrentRecord().Actor);
        if (actor == nullptr)
        {
            ReportFault(ShowFault::Text, RecordWithoutActor);
            return Finished;
        }
        // Aiming comes before the actor's Link is read below, so that the target is the one of
        // this record and not of the one before.
        AimAtTargets(*actor);
        RecordActor = actor;
        const FBattleRulesState* rules = Show->RulesState;
        FSprite* target = actor->Link.Get();
        if (rules != nullptr && rules->StepIn != 0 && target != nullptr)
        {
            actor->AnimFlags |= MovingBit;
            target->AnimFlags |= MovingBit;
            FaceEachOther(*actor, *target);
            const std::int32_t slots = SlotBit(SlotOf(*actor)) | SlotBit(SlotOf(*target));
            state.Camera.ComputeFraming(slots, state.SpriteActors.TakeSnapshot(), state.Geometry);
            // The actor stops on the side of the target away from the target's home; a target at its home
            // x is stepped up to from the side it faces, or from the actor's side.
            const std::int32_t x = WholeX(*target);
            const std::int32_t z = WholeZ(*target);
            const std::int32_t targetSlot = SlotOf(*target);
            const FBattleSlot* home =
                IsCombatantSlot(targetSlot) ? &rules->Slots[static_cast<std::size_t>(targetSlot)] : nullptr;
            // Without a home place the target's own position stands in, so it is treated as
            // standing at home.
            const std::int32_t homeX = home != nullptr ? home->PlaceX : x;
            const std::int32_t homeZ = home != nullptr ? home->PlaceZ : z;
            // With the target at x 200, a home at 300 gives a stop at 120 and a home at 100 gives
            // 280. At home, an actor at x 100 gets 120 and one at 300 gets 280.
            std::int32_t stopX = x + StopDistance;
            if (homeX > x)
                stopX = x - StopDistance;
            else if (homeX == x && z == homeZ && x > WholeX(*actor))
                stopX = x - StopDistance;
            SetTargetPoint(*actor, stopX, z);
            state.Camera.ComputeFraming(slots, state.SpriteActors.TakeSnapshot(), state.Geometry);
            // The camera is set onto its goals at once instead of travelling there. The goals come
            // from the framing computed just above, after the new target point was set.
            state.Camera.Eye = state.Camera.EyeGoal;
            state.Camera.Target = state.Camera.TargetGoal;
            FaceEachOther(*actor, *target);
        }
        return PushRoutine(frame, 1, ERoutineKind::RestoreCommonImages);
    }
    case 1:
        return PushRoutine(frame, 2, ERoutineKind::PerformRecord);
    default:
        return Finished;
    }
}

// Acts one record on a sprite. Step 0 performs it; step 1 follows a collapse, step 2 is the walk
// home, step 3 follows a record's effect and step 4 an actor's cue. Records that start an
// animation clear Arrived and wait for the notice, while records that are done at once leave or
// set it true.
std::uint8_t FBattlePerformance::PerformRecord(FRoutineFrame& frame)
{
    FBattleShowState& state = Show->State;
    FBattleSpriteActors& actors = state.SpriteActors;
    FSpriteEngine& engine = state.SpriteEngine;
    FBattleRulesState* rules = Show->RulesState;
    // CurrentPerformance is the number of the record to act next. A branch that does not call this
    // leaves its record current.
    const auto advance = [&actors] { actors.CurrentPerformance = Add32(actors.CurrentPerformance, 1); };

    if (frame.Step == 2)
    {
        // The walk home.
        Arrived = false;
        // The performer of the playback goes home, not RecordActor, because the last record may
        // have been acted by another actor.
        FSprite* performer = SelectActor(PlaybackSlot);
        if (performer == nullptr)
        {
            ReportFault(ShowFault::Text, HomeWithoutActor);
            return Finished;
        }
        AimAtTargets(*performer);
        performer->Listener = &ArrivalNotice;
        WalkState = Walk(EWalkState::ReturnHome);
        const FBattleSlot* home = rules != nullptr && IsCombatantSlot(SelectedSlot)
                                      ? &rules->Slots[static_cast<std::size_t>(SelectedSlot)]
                                      : nullptr;
        const std::int16_t homeX = home != nullptr ? home->PlaceX : WholeX(*performer);
        const std::int16_t homeZ = home != nullptr ? home->PlaceZ : WholeZ(*performer);
        // A performer already at its home place starts no animation whose end could be reported,
        // so the notice is called directly. Otherwise the playback would stay in ReturnHome.
        if (WholeX(*performer) == homeX && WholeZ(*performer) == homeZ)
            ArrivalNotice.AnimationEvent(*performer);
        else
        {
            SetTargetPoint(*performer, homeX, homeZ);
            engine.PlayAnimation(*performer, Animation::WalkHome);
        }
        return Finished;
    }

    // Step 3 (after a record's effect) only counts the record: its actor may be gone by then.
    if (frame.Step == 3 || frame.Step > 4)
    {
        if (frame.Step == 3)
            advance();
        return Finished;
    }
    FSprite* a = RecordActor.Get();
    if (a == nullptr)
    {
        ReportFault(ShowFault::NoActor);
        return Finished;
    }
    const std::int32_t slot = SlotOf(*a);
    switch (frame.Step)
    {
    case 0:
        break;
    case 1:
        // If the collapse felled anyone, the performer walks home and the remaining records are
        // not acted. Otherwise an idle actor goes back to its default animation.
        if (CollapseCount != 0)
        {
            frame.Step = 2;
            return Again;
        }
        if ((a->StepFlags & RunStateBits) == 0 && !HoldsPose(slot))
            engine.PlayAnimation(*a, a->DefaultAnimation());
        return Finished;
    case 4:
        // The effect itself is started by step 0 of the next StepPlayback, which looks for this
        // handle. Clearing Arrived keeps the next record back until then.
        actors.PendingPerformer = a;
        Arrived = false;
        advance();
        return Finished;
    default:
        return Finished;
    }

    // Nothing but the counter changes here, so the same record is tried again at the next step.
    // With DelayFrames at 3, three calls return and the fourth acts.
    if (DelayFrames > 0)
    {
        --DelayFrames;
        return Finished;
    }
    const FPerformanceRecord& record = CurrentRecord();
    std::uint8_t code = record.Kind;
    if (slot <= LastPartySlot && rules != nullptr)
    {
        // The party member's own table replaces the code before any of the tests below, so a
        // mapped value may also land among the codes that steer the playback. The table is indexed
        // by the raw kind and needs an entry for each value a record can hold.
        const FAbilityRemap& remap = rules->AbilityRemaps[static_cast<std::size_t>(slot)];
        if (remap.Engaged != 0)
            code = remap.Map[code];
    }

    if (code <= Code::LastAnimation)
    {
        actors.CurrentActor = a;
        actors.CryMask = 0;
        a->Listener = &ArrivalNotice;
        FSprite* target = a->Link.Get();
        const std::int32_t targetSlot = target != nullptr ? SlotOf(*target) : -1;
        const std::uint8_t reaction = IsCombatantSlot(targetSlot)
                                          ? record.ResultKind[static_cast<std::size_t>(targetSlot)]
                                          : std::uint8_t{0};
        FSprite* linked = a->Parent.Get();
        // The reaction goes to the parent's Work when the actor hangs on another sprite, else to
        // its own. It is written before an animation is started below, so values from the last
        // record cannot show through.
        FSprite& registers = linked != nullptr ? *linked : *a;
        registers.Work[0] = reaction;
        registers.Work[1] = 0;
        registers.Work[2] = 0;
        registers.Work[3] = 0;

        const bool replacement = UsesReplacementSprite(*a);
        // A replacement sprite plays AfterKind, or a default for codes below 16. With an effect
        // code and no AfterKind it falls through to the effect branch. Other marked sprites play
        // the code as it is, and unmarked ones split at code 16 into effects and the attack file's
        // animations.
        if (replacement && (code < FirstEffectCode || record.AfterKind != NoAlternateAnimation))
            engine.PlayAnimation(*a, record.AfterKind != NoAlternateAnimation
                                         ? record.AfterKind
                                         : DefaultPerformanceAnimation(code));
        else if (!replacement && IsSequenceMarked(*a))
        {
            engine.PlayAnimation(*a, code);
            state.Camera.ComputeFraming(SlotBit(slot) | SlotBit(targetSlot), actors.TakeSnapshot(),
                                        state.Geometry);
        }
        else if (code >= FirstEffectCode)
        {
            const std::uint8_t character =
                rules != nullptr ? FBattleRules::SlotCharacter(*rules, static_cast<std::uint8_t>(slot))
                                 : NoCharacter;
            // The program is read through rules below without another null test. That relies on
            // NoCharacter, the value used when there are no rules, not being below the table
            // count.
            if (character >= EffectTableCount)
            {
                ReportFault(ShowFault::Text, CasterWithoutTable);
                return Finished;
            }
            // First effect numbers and effect limits of the Battle program's data, by character.
            const FBattleProgram* program = rules->Program;
            const std::int32_t first = program != nullptr ? program->WordsA(character) : 0;
            const std::int32_t limit = program != nullptr ? program->WordsB(character) : 0;
            // With a first effect of 40 and a limit of 44, code 18 gives effect 42 and the bound
            // cue 28, while code 20 gives 44 and the plain cue 17. Without a program both numbers
            // are 0, and each effect code gets the plain cue.
            const std::int32_t effect = first + code - FirstEffectCode;
            a->SetAnimationNumber(effect < limit ? Animation::BoundEffectCue : Animation::EffectCue);
            return PushRoutine(frame, 4, ERoutineKind::StepActorCue, effect, SelectedSlot);
        }
        else
        {
            // The attack file and its sounds have to be attached before the animation is asked
            // for. Its animations are numbered by the bitwise complement, so code 3 becomes -4,
            // and code 0 becomes -1 and stays apart from the actor's own animation 0.
            if (!EffectBound && CurrentEffect != nullptr)
            {
                a->SoundBank = BindCurrentEffect();
                a->AltFile = &CurrentEffect->Sprite;
            }
            // The playback's performer plays the attack file's animation (a negative number).
            engine.PlayAnimation(*a, slot == PlaybackSlot ? ~std::int32_t{code} : std::int32_t{code});
        }
        // The next record now waits for the notice at the end of this animation. The record is
        // counted already, so StepPlayback looks one record back for the reaction.
        Arrived = false;
        advance();
        return Finished;
    }

    switch (code)
    {
    case Code::RecordEffect:
    case Code::ReadyEffect:
        return PushRoutine(frame, 3, ERoutineKind::StepRecordEffect, code, SelectedSlot);
    case Code::Stand:
        // This record is not counted and Arrived stays as it was, so it remains the current one.
        engine.PlayAnimation(*a, Animation::Stand);
        actors.FrameCamera(0);
        return Finished;
    case Code::TakeLook:
    {
        // The message is the number of the slot whose look is taken. It is checked against the
        // last combatant slot first, as it can hold any 16-bit value.
        const std::uint16_t value = record.Message;
        FSprite* source = value <= LastCombatantSlot ? ActorInSlot(value) : nullptr;
        if (source == nullptr)
        {
            ReportFault(ShowFault::Text, LookOfEmptySlot);
            return Finished;
        }
        Arrived = true;
        a->Listener = nullptr;
        if (const FSequenceBinding* binding = source->ActiveBinding())
        {
            // The binding is copied into the actor's own one, so later changes to the source's
            // binding do not reach it. The cell area, the part capacity and a fresh palette upload
            // have to go with it, and the old parts are emptied because they were built from the
            // former look.
            a->OwnBinding = *binding;
            a->UseOwnBinding();
        }
        a->CellAreaX = source->CellAreaX;
        a->CellAreaY = source->CellAreaY;
        a->PartCapacity = source->PartCapacity;
        a->Flags |= SpriteFlags::PaletteUpload;
        a->Parts.fill(FSpritePart{});
        advance();
        return Finished;
    }
    case Code::NextAnimation:
        Arrived = true;
        a->Listener = nullptr;
        // Replaces the default animation with the low byte of the message and keeps the other
        // release flags: a message of 0x0105 sets animation 5.
        a->ReleaseFlags =
            (a->ReleaseFlags & ~SpriteReleaseFlags::DefaultAnimationMask) | (record.Message & 0xFFu);
        advance();
        return Finished;
    case Code::WalkOn:
        Arrived = true;
        if (record.Message == 0)
        {
            // Arrived is cleared before the walk because WalkRoute may arrive at once, when the
            // route has run out and the actor already stands on its stop point. Clearing it
            // afterwards would wipe out that arrival. A message other than 0 counts the record
            // without a walk.
            Arrived = false;
            WalkRoute(*a);
            a->Listener = &ArrivalNotice;
        }
        advance();
        return Finished;
    case Code::WalkHome:
        frame.Step = 2;
        return Again;
    case Code::Collapse:
        a->Listener = nullptr;
        Arrived = true;
        // The record is not counted. What comes next is decided at step 1 from the number of
        // actors that fell.
        return PushRoutine(frame, 1, ERoutineKind::Collapse);
    default: // 243, 246, 247, 248 and 250
        DoSpecialCode(*a, code, 0);
        advance();
        return Finished;
    }
}

// Acts one record on a 3D model. Here WalkState takes the part that Arrived plays for sprites:
// ModelActing waits for a sequence to end, ModelRecordDone asks for the next record at the next
// step, and TurnOver ends the playback.
std::uint8_t FBattlePerformance::PerformModelRecord(FRoutineFrame& frame)
{
    FBattleShowState& state = Show->State;
    FBattleSpriteActors& actors = state.SpriteActors;
    FBattleObjects& objects = state.Objects;
    const auto advance = [&actors] { actors.CurrentPerformance = Add32(actors.CurrentPerformance, 1); };
    switch (frame.Step)
    {
    case 0:
        if (DelayFrames > 0)
        {
            --DelayFrames;
            return Finished;
        }
        return PushRoutine(frame, 1, ERoutineKind::RestoreCommonImages);
    case 1:
        break;
    case 2:
        WalkState = Walk(EWalkState::ModelRecordDone);
        advance();
        return Finished;
    default:
        return Finished;
    }

    // The reference is taken before the record is counted, so TargetBits read after advance still
    // belongs to this record.
    const FPerformanceRecord& record = CurrentRecord();
    FSprite* actor = SelectActor(record.Actor);
    if (actor == nullptr)
    {
        ReportFault(ShowFault::Text, RecordWithoutActor);
        return Finished;
    }
    AimAtTargets(*actor);
    const std::int32_t s = SelectedSlot;
    // Waiting is the default. The branches below that are done at once set ModelRecordDone over
    // it; without that the playback would wait for a sequence that was never started.
    WalkState = Walk(EWalkState::ModelActing);
    ModelPath = false;
    const std::uint8_t code = record.Kind;
    const std::uint16_t value = record.Message;
    if (code <= Code::LastAnimation || code == Code::Stand)
    {
        ModelPath = true;
        actors.CurrentActor = actor;
        advance();
        objects.PerformSequence(s, record.TargetBits, code);
        return Finished;
    }
    switch (code)
    {
    case Code::WalkOn:
        advance();
        objects.PerformSequence(s, record.TargetBits, Sequence::Targets);
        return Finished;
    case Code::RecordEffect:
        WalkState = Walk(EWalkState::ModelRecordDone);
        // The message packs two numbers: bits 0-8 are the pulse value and bits 9-14 the sequence
        // variant. A message of 0x0A07 gives variant 5 and value 7.
        actors.SequenceVariant = value >> 9 & 63;
        objects.StagePulse.Value = value & 511;
        advance();
        return Finished;
    case Code::ReadyEffect:
        return PushRoutine(frame, 2, ERoutineKind::StepRecordEffect, Code::ReadyEffect, s);
    case Code::TakeLook:
        WalkState = Walk(EWalkState::ModelRecordDone);
        objects.SwapPlaces(SlotOf(*actor), value);
        advance();
        return Finished;
    case Code::NextAnimation:
        objects.SetObjectByte(s, static_cast<std::uint8_t>(value & 0xFF));
        WalkState = Walk(EWalkState::ModelRecordDone);
        advance();
        return Finished;
    case Code::WalkHome:
        objects.PerformSequence(PlaybackSlot, record.TargetBits, Sequence::WalkHome);
        // The turn ends once the popup tasks are over. The record is not counted, as no other
        // follows it.
        WalkState = Walk(EWalkState::TurnOver);
        return Finished;
    case Code::Collapse:
        WalkState = Walk(EWalkState::ModelRecordDone);
        return Finished;
    default: // 243, 246, 247, 248 and 250
        DoSpecialCode(*actor, code, 0);
        WalkState = Walk(EWalkState::ModelRecordDone);
        advance();
        return Finished;
    }
}

// --- Collapse, looks and the end of a turn
// ---------------------------------------------------------------------

std::uint8_t FBattlePerformance::Collapse(FRoutineFrame& frame)
{
    // Lets the fallen actors that have not yet collapsed do so and waits until they lie. In the
    // frame, A counts the collapsing actors and B is 1 if a model is among them.
    FBattleShowState& state = Show->State;
    FBattleObjects& objects = state.Objects;
    switch (frame.Step)
    {
    case 0:
    {
        const FBattleRulesState* rules = Show->RulesState;
        const std::uint16_t fallen = rules != nullptr ? rules->MessageBlockMask : std::uint16_t{0};
        std::array<FSpriteHandle, ActorTargetCapacity> list{};
        // Slots in CollapsedMask are left out, so an actor that already lies is not felled again
        // when the routine runs once more in the same battle.
        const std::int32_t count = CollectSlotActors(static_cast<std::uint16_t>(fallen & ~CollapsedMask),
                                                     list, state.SpriteActors.CurrentActor.Get());
        frame.B = 0;
        CollapseSlots.fill(-1);
        for (std::int32_t j = 0; j < count; ++j)
            CollapseSlots[static_cast<std::size_t>(j)] = SlotOf(*list[static_cast<std::size_t>(j)].Get());
        std::int32_t collapsed = 0;
        for (std::int32_t j = count - 1; j >= 0; --j)
        {
            std::int32_t& d = CollapseSlots[static_cast<std::size_t>(j)];
            FSprite* actor = list[static_cast<std::size_t>(j)].Get();
            // Slots that are down already, or whose actor is gone, are struck from the list with
            // -1 and do not count.
            if ((DownMask() & SlotBit(d)) != 0 || actor == nullptr)
            {
                d = -1;
                continue;
            }
            actor->Wait = 0;
            if (IsModelSlot(d))
            {
                if (!objects.IsInUse(d))
                {
                    ReportFault(ShowFault::Text, CollapseWithoutObject);
                    return Finished;
                }
                frame.B = 1;
                objects.Slots[static_cast<std::size_t>(d)]->AnswerBit = 1;
                objects.PerformSequence(d, static_cast<std::uint16_t>(d), Sequence::Collapse);
            }
            else if (actor->AnimationNumber() != Animation::Collapsed)
                state.SpriteEngine.PlayAnimation(*actor, Animation::Collapsed);
            // The bit stays until RestoreLooks lets the actor recover.
            CollapsedMask = static_cast<std::uint16_t>(CollapsedMask | 1u << (d & 15));
            ++collapsed;
        }
        frame.A = collapsed;
        frame.Step = 1;
        [[fallthrough]];
    }
    case 1:
    {
        const std::int32_t shown = std::clamp<std::int32_t>(frame.A, 0, CollapseSlotCount);
        for (std::int32_t j = 0; j < shown; ++j)
        {
            const FSprite* actor = ActorInSlot(CollapseSlots[static_cast<std::size_t>(j)]);
            // A sprite whose Wait is not 0 is still falling. The routine then restores the common
            // images, lets a frame pass at step 2 and looks again. This is why Wait is set to 0
            // before the animation starts.
            if (actor != nullptr && actor->File != nullptr && actor->Wait != 0)
                return PushRoutine(frame, 2, ERoutineKind::RestoreCommonImages);
        }
        // PerformRecord reads this number to decide whether the performer walks home. Sprites are
        // done at this point; models still have their objects to wait for.
        CollapseCount = frame.A;
        return frame.B == 1 ? PushRoutine(frame, 3, ERoutineKind::AwaitObjects) : Finished;
    }
    case 2:
        frame.Step = 1;
        return Wait;
    default:
        return Finished;
    }
}

// Looks at all the slots anew each frame and waits at the first actor that is not settled. A
// sprite is settled in a resting animation, in a held pose, in its look's animation or in its
// default one. Empty slots and slots without a look do not hold anything up.
std::uint8_t FBattlePerformance::AwaitLooks(FRoutineFrame&)
{
    for (std::int32_t slot = 0; slot <= LastCombatantSlot; ++slot)
    {
        const FSprite* actor = ActorInSlot(slot);
        if (actor == nullptr)
            continue;
        if (IsModelSlot(slot))
        {
            // A model's sequence still runs.
            if (actor->Pc != 0)
                return Wait;
            continue;
        }
        const std::int32_t look = LookOfSlot(slot);
        if (look >= NoLook)
            continue;
        const std::int32_t tag = actor->AnimationNumber();
        if (!IsOneOf(RestAnimations, tag) && !HoldsPose(slot) &&
            tag != LooksTable[static_cast<std::size_t>(look)] && tag != actor->DefaultAnimation())
            return Wait;
    }
    return Finished;
}

// Closes the turn in a fixed order: the fallen collapse, sprite tasks, looks and loads come to
// rest, then the party is restored and the next turn prepared. Steps 17, 18 and 16 are a detour at
// the start for the announcement of the active member, and rejoin the common path at step 16.
std::uint8_t FBattlePerformance::EndTurn(FRoutineFrame& frame)
{
    FBattleShowState& state = Show->State;
    FBattleSpriteActors& actors = state.SpriteActors;
    switch (frame.Step)
    {
    case 0:
        actors.Ended = 0;
        actors.SequenceVariant = 0;
        actors.CryBankLoaded = 0;
        if (Show->RulesState != nullptr && Show->RulesState->AnnounceActiveMember())
        {
            frame.Step = 17;
            return Wait;
        }
        [[fallthrough]];
    case 16:
        // The tail value travels in the frame through the pushed routines and is given to
        // PrepareNextTurn at step 6.
        frame.A = PlaybackTail;
        // Without this, an animation that ends while the turn is being closed could still report
        // an arrival for a playback that is over.
        if (FSprite* performer = actors.Performer.Get())
            performer->Listener = nullptr;
        return PushRoutine(frame, 1, ERoutineKind::Collapse);
    case 1:
        return PushRoutine(frame, 2, ERoutineKind::AwaitSpriteTasks);
    case 2:
        return PushRoutine(frame, 3, ERoutineKind::AwaitLooks);
    case 3:
        return PushRoutine(frame, 4, ERoutineKind::AwaitQuiet);
    case 4:
        state.Camera.AutoFlag = 1;
        state.Popups.RemovePanel();
        return PushRoutine(frame, 5, ERoutineKind::RestoreCommonImages);
    case 5:
        return PushRoutine(frame, 6, ERoutineKind::StepRestoreParty);
    case 6:
        state.Camera.SkipHeights = 0;
        state.Camera.Pitch = FramingPitch;
        // Takes back what BeginPlayback switched on, before the next turn is prepared.
        PlaybackActive = false;
        state.Popups.Enabled = 0;
        state.SpriteEngine.ActiveEntries = 0;
        state.SpriteEngine.NewEntriesActive = 0;
        return PushRoutine(frame, 7, ERoutineKind::PrepareNextTurn, frame.A);
    case 7:
        if (actors.SetRunning != 0)
        {
            Show->SequenceFade(MusicVolume, MusicFadeFrames);
            actors.SetRunning = 0;
        }
        ClearMovingBit(actors);
        return Finished;
    case 17:
        frame.Step = 18;
        return Wait;
    case 18:
        if (Show->RulesState != nullptr)
            Show->RulesState->FlushPendingShowCommand();
        // Two frames pass between the announcement and the flush of the pending command; then the
        // turn closes as it does without an announcement.
        frame.Step = 16;
        return Again;
    default:
        return Finished;
    }
}

// --- Files, numbers, looks, gears and the battle's end
// ---------------------------------------------------------

std::uint8_t FBattlePerformance::LoadAttackFile(FRoutineFrame& frame)
{
    // The routine waits for quiet before it reads, because the attack file now in use is about to
    // be replaced.
    if (frame.Step == 0)
        return PushRoutine(frame, 1, ERoutineKind::AwaitQuiet);
    if (frame.Step != 1)
        return Finished;
    const FBattleRulesState* rules = Show->RulesState;
    const std::uint8_t character =
        rules != nullptr && IsCombatantSlot(frame.A)
            ? FBattleRules::SlotCharacter(*rules, static_cast<std::uint8_t>(frame.A))
            : NoCharacter;
    TResult<FBattleSpriteFile> file = Show->ReadAttackFile(character);
    // On a failed read the held file and EffectSlot stay as they were, since nothing has been
    // replaced yet.
    if (!file)
    {
        ReportFault(ShowFault::MissingFile);
        return Finished;
    }
    // The test of the character also covers a null rules pointer, as the character is then
    // NoCharacter. The recolouring is done on the local file, before it is moved and registered.
    if (character == RecolouredCharacter && rules->GetCharacterOptions().C != 0)
        RecolourBattleSpriteCluts(*file);
    // Sprites may point straight into the held file through AltFile. The assignment below destroys
    // whatever CurrentEffect still owns, so this call has to come first.
    KeepCurrentEffect();
    CurrentEffect = std::make_unique<FBattleSpriteFile>(std::move(*file));
    EffectLoads = Add32(EffectLoads, 1);
    // BeginPlayback compares this slot with its performer to see whether the file can be used
    // again.
    EffectSlot = frame.A;
    // The sources are registered after the move, from the place where the file will stay.
    RegisterEffectSources(*CurrentEffect);
    return Finished;
}

// Shows up to three numbers over an actor while it plays animation 10, waits for the numbers and
// for that animation, then puts back the animation it had before. The actor is looked up on each
// call because it can be released between frames.
std::uint8_t FBattlePerformance::ShowNumbers(FRoutineFrame& frame)
{
    FBattleShowState& state = Show->State;
    FNumberPopups& popups = state.Popups;
    FSprite* actor = ActorInSlot(frame.A);
    switch (frame.Step)
    {
    case 0:
        state.SpriteEngine.ActiveEntries = 0;
        state.SpriteEngine.NewEntriesActive = 1;
        popups.PanelOff = 1;
        if (actor == nullptr)
            break;
        frame.B = actor->AnimationNumber();
        state.SpriteEngine.PlayAnimation(*actor, Animation::Numbers);
        {
            // Popups are off outside a playback, so they are switched on just for the numbers, and
            // the earlier setting is put back. A value of 0 shows nothing.
            const std::uint8_t enabled = popups.Enabled;
            popups.Enabled = 1;
            for (std::size_t i = 0; i < NumberValues.size(); ++i)
                if (NumberValues[i] != 0)
                    popups.ShowNumber(*actor, NumberValues[i], NumberKinds[i]);
            popups.Enabled = enabled;
        }
        frame.Step = 1;
        [[fallthrough]];
    case 1:
        // A released actor ends the routine.
        if (actor == nullptr)
            break;
        if (popups.ActiveTasks() > 0)
            return Wait;
        frame.Step = 2;
        [[fallthrough]];
    case 2:
        if (actor == nullptr)
            break;
        // The sprite has to leave the numbers animation by itself before the animation saved in B
        // is started again.
        if (actor->AnimationNumber() == Animation::Numbers)
            return Wait;
        state.SpriteEngine.PlayAnimation(*actor, frame.B);
        break;
    default:
        return Finished;
    }
    // The paths that give up because the actor is gone also come through here, so the panel and
    // the entry flags set at step 0 do not stay behind.
    popups.PanelOff = 0;
    popups.RemovePanel();
    state.SpriteEngine.ActiveEntries = 0;
    state.SpriteEngine.NewEntriesActive = 0;
    return Finished;
}

// Brings the sprites back in line with their status in three passes: wrong poses recover,
// displaced actors run home, then each slot is faced home and given its look. The passes are
// parted by AwaitLooks, so no actor is sent running while another is still getting up.
std::uint8_t FBattlePerformance::RestoreLooks(FRoutineFrame& frame)
{
    FBattleShowState& state = Show->State;
    FSpriteEngine& engine = state.SpriteEngine;
    // The slots whose actors take a look: sprites whose look index is not 8.
    const auto lookOf = [this](std::int32_t slot) -> std::int32_t
    { return IsModelSlot(slot) || ActorInSlot(slot) == nullptr ? NoLook : LookOfSlot(slot); };
    switch (frame.Step)
    {
    case 0:
        for (std::int32_t slot = 0; slot <= LastCombatantSlot; ++slot)
        {
            const std::int32_t look = lookOf(slot);
            if (look >= NoLook)
                continue;
            FSprite& actor = *ActorInSlot(slot);
            const std::int32_t tag = actor.AnimationNumber();
            // An actor lying in animation 21 whose look is now 0 should have entry 1, so it
            // recovers. With look 1 the entry is 21 as well, and it stays down.
            if (IsOneOf(HeldAnimations, tag) && tag != LooksTable[static_cast<std::size_t>(look)])
            {
                engine.PlayAnimation(actor, Animation::Recover);
                // With the bit cleared, the same actor can collapse again later.
                CollapsedMask = static_cast<std::uint16_t>(CollapsedMask & ~SlotBit(slot));
            }
        }
        return PushRoutine(frame, 1, ERoutineKind::AwaitLooks);
    case 1:
    {
        const FBattleRulesState* rules = Show->RulesState;
        for (std::int32_t slot = 0; slot <= LastCombatantSlot && rules != nullptr; ++slot)
        {
            if (lookOf(slot) >= NoLook)
                continue;
            FSprite& actor = *ActorInSlot(slot);
            // A collapsed actor stays where it fell.
            if (actor.AnimationNumber() == Animation::Collapsed)
                continue;
            const FBattleSlot& home = rules->Slots[static_cast<std::size_t>(slot)];
            // Both axes have to be within the tolerance. With a home x of 100, an actor at x 108
            // may stay and one at 109 runs back.
            if (std::abs(std::int32_t{WholeX(actor)} - home.PlaceX) <= HomeTolerance &&
                std::abs(std::int32_t{WholeZ(actor)} - home.PlaceZ) <= HomeTolerance)
                continue;
            actor.AnimFlags |= MovingBit;
            SetTargetPoint(actor, home.PlaceX, home.PlaceZ);
            engine.PlayAnimation(actor, Animation::Run);
        }
        return PushRoutine(frame, 2, ERoutineKind::AwaitLooks);
    }
    case 2:
        ClearMovingBit(state.SpriteActors);
        frame.A = 0;
        [[fallthrough]];
    case 3:
        // Steps 3 and 4 form a loop over the slots with its counter in A, because a collapse is
        // pushed for each one and the routine has to find its place again afterwards. Step 4 adds
        // 1 before it returns here.
        for (std::int32_t slot = std::max(frame.A, 0); slot <= LastCombatantSlot; ++slot)
        {
            if (IsModelSlot(slot) || ActorInSlot(slot) == nullptr)
                continue;
            frame.A = slot;
            FaceHome(slot);
            return PushRoutine(frame, 4, ERoutineKind::Collapse);
        }
        return Finished;
    case 4:
        if (FSprite* actor = ActorInSlot(frame.A))
        {
            const std::int32_t look = LookOfSlot(frame.A);
            if (look < NoLook)
            {
                std::int32_t v = LooksTable[static_cast<std::size_t>(look)];
                // The collapsed pose is kept for the slots shown as down.
                if (v != Animation::Collapsed || (DownMask() & SlotBit(frame.A)) != 0)
                {
                    // Entry 1 stands for the actor's default animation and is replaced here,
                    // before the comparison with the running one, so that a sprite already in its
                    // default animation is not restarted.
                    if (v == OwnNextAnimation)
                        v = actor->DefaultAnimation();
                    if (!HoldsPose(frame.A) && v != actor->AnimationNumber())
                        engine.PlayAnimation(*actor, v);
                }
            }
            // The markers are brought up to date for slots with look 8 as well, as this stands
            // outside the test of the look.
            UpdateStatusMarkers(*actor, frame.A);
        }
        frame.A = Add32(frame.A, 1);
        frame.Step = 3;
        return Again;
    default:
        return Finished;
    }
}

// Lets a member call its gear: the animation plays, the sprites it spawned go, the member's own
// sprites are released and the gear model is loaded. The routine ends when no gear load is queued
// any more.
std::uint8_t FBattlePerformance::CallGear(FRoutineFrame& frame)
{
    FBattleShowState& state = Show->State;
    FBattleSpriteActors& actors = state.SpriteActors;
    FSpriteEngine& engine = state.SpriteEngine;
    FSprite* actor = ActorInSlot(frame.A);
    switch (frame.Step)
    {
    case 0:
        actors.FrameCamera(SlotBit(frame.A));
        actors.FrameCamera(0);
        // The entry count is held down to the signed 32-bit range, as the frame's field cannot
        // take more.
        frame.B = static_cast<std::int32_t>(
            std::min<std::size_t>(engine.EntryCount(), std::numeric_limits<std::int32_t>::max()));
        return PushRoutine(frame, 1, ERoutineKind::AwaitQuiet);
    case 1:
        if (actor != nullptr)
            engine.PlayAnimation(*actor, Animation::CallGear);
        frame.Step = 2;
        [[fallthrough]];
    case 2:
        if (actor == nullptr)
        {
            ReportFault(ShowFault::NoActor);
            return Finished;
        }
        // The wait ends when the sprite no longer waits or when it has gone on to another
        // animation, whichever comes first.
        if (actor->Wait != 0 && actor->AnimationNumber() == Animation::CallGear)
            return Wait;
        frame.Step = 3;
        [[fallthrough]];
    case 3:
        // The gear call's own sprites are gone once the engine holds as many entries as before it.
        if (static_cast<std::int64_t>(engine.EntryCount()) == frame.B)
        {
            if (IsCombatantSlot(frame.A))
                actors.ReleaseActorGroup(static_cast<std::uint32_t>(frame.A));
            // Together with the wait below, two frames pass between the release of the member's
            // sprites and the request for the model.
            frame.Step = 4;
        }
        return Wait;
    case 4:
        frame.Step = 5;
        return Wait;
    case 5:
        state.Objects.QueueGearModelLoad(frame.A);
        frame.Step = 6;
        [[fallthrough]];
    case 6:
        return state.Objects.GearLoadsQueued != 0 ? Wait : Finished;
    default:
        return Finished;
    }
}

// Plays the end of the battle by its kind in A and then clears the enemies. Kind 0 is the victory,
// kind 2 the white fade, and other kinds go straight to the clearing at step 2.
std::uint8_t FBattlePerformance::EndBattle(FRoutineFrame& frame)
{
    FBattleShowState& state = Show->State;
    FBattleSpriteActors& actors = state.SpriteActors;
    FSpriteEngine& engine = state.SpriteEngine;
    switch (frame.Step)
    {
    case 0:
        if (frame.A == 0)
        {
            // Victory: the standing members let their status markers go and pose.
            actors.FrameCamera(-1);
            for (std::int32_t slot = 0; slot <= LastPartySlot; ++slot)
            {
                FSprite* actor = ActorInSlot(slot);
                if (actor == nullptr || actor->AnimationNumber() == Animation::Collapsed)
                    continue;
                engine.ReleaseSourceChildren(*actor, &actors.EnemyRecord, std::nullopt);
                engine.PlayAnimation(*actor, Animation::Victory);
            }
        }
        else if (frame.A == EndBattleWhiteFadeKind)
        {
            actors.FrameCamera(0);
            state.ScreenFade.Start(WhiteFadeFrames, WhiteFadeBlendMode, 255, 255, 255, 0);
            for (std::int32_t slot = 0; slot <= LastPartySlot; ++slot)
            {
                FSprite* actor = ActorInSlot(slot);
                if (actor != nullptr && actor->AnimationNumber() != Animation::Collapsed)
                    engine.PlayAnimation(*actor, Animation::Stand);
            }
            // The wait here and the 39 waits of step 1 make 40 frames, the same length as the
            // fade.
            frame.B = WhiteFadeFrames;
            frame.Step = 1;
            return Wait;
        }
        frame.Step = 2;
        return Again;
    case 1:
        frame.B = Sub32(frame.B, 1);
        if (frame.B > 0)
            return Wait;
        [[fallthrough]];
    case 2:
        // Each enemy slot gives up both its 3D object and its sprites, since a slot may be shown
        // by either.
        for (std::int32_t slot = static_cast<std::int32_t>(FirstEnemySlot); slot <= LastCombatantSlot; ++slot)
        {
            state.Objects.FreeSlot(slot);
            actors.ReleaseActorGroup(static_cast<std::uint32_t>(slot));
        }
        Show->ReloadEffectsBank();
        state.Ready = 0;
        return Finished;
    default:
        return Finished;
    }
}

} // namespace Varnoth
