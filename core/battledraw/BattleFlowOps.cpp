// Battle sequence opcodes of the run's flow: waits (on frames, track loops, the show and other objects),
// loops, jumps and branches, the objects' starts on other objects, clones and their merging back, held
// starts, object switches, the freeing of the running object, the flags and values the objects' step and
// the show read, and the yields that ask or tell the show.
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/BattleObjectsHost.h"
#include "core/battledraw/BattleSequenceOps.h"
#include "core/gear/ModelArithmetic.h"
#include "core/gear/SequenceSharedFlow.h"
#include "core/gear/SequenceSharedOps.h"

#include <cstdint>
#include <optional>

namespace Varnoth
{
namespace
{

using namespace BattleSequence;

// The code the first performance record's search gives for the last record (its code -1).
constexpr std::int32_t LastPerformanceCode = -2;
// The sequence byte of 22 that starts nothing on the owner.
constexpr std::uint8_t NoOwnerSequence = 255;
// The largest held-start count: holding with four entries held.
constexpr std::uint8_t FullHoldCount = 5;
// The owner byte of 20 that makes each target its own owner.
constexpr std::uint8_t EachTargetItsOwner = 255;

// The object a ref names when it is among 0-12 (the objects ref operands act on); -1 for any other, a
// number past 31 too (whose bit would wrap onto one of the 32).
constexpr std::int32_t RefTarget(std::int32_t number) noexcept
{
    return number >= 0 && number <= LastRefObject ? number : -1;
}

// The host, or none with the fault of `what` the object does without it.
IBattleObjectsHost* HostFor(FBattleObjects& objects, const FBattleObject& self, const char* what)
{
    if (objects.Host == nullptr)
        objects.Fail(JoinText("object ", self.Sequence.OwnNumber, " ", what, " without the host"));
    return objects.Host;
}

// Yields here while the show is busy (host slot 3).
void WaitWhileShowBusy(FBattleObjects& objects, FSequenceStep& step, const FBattleObject& self)
{
    if (IBattleObjectsHost* host = HostFor(objects, self, "waits for the show"))
        if (host->HasActiveTasks())
            YieldHere(step);
}

// 0: the sequence has ended; the object stays here.
void Halt(FNamedModule&, FSequenceStep& step, FSequencedModel&, FSequenceReader)
{
    YieldHere(step);
}

// 1: waits until the frames counted reach w1.
void WaitFrames(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    SequenceFlow::WaitFrames(module, step, ObjectOf(model).Sequence.WaitFrames, operands);
}

// 2, 3: with the pending signal set, the handshake with the show: wait while it is busy, then clear its
// signal words (slot 4), forget the signal and mark the object (slot 5). Without it 2 has the show told
// when the run yields and 3 does nothing.
template <bool NotifyWithoutSignal>
void SignalShow(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FBattleObjects& objects = ObjectsOf(module);
    FBattleObject& self = ObjectOf(model);
    if (self.Sequence.PendingSignal == 0)
    {
        if (NotifyWithoutSignal)
            step.Notify = true;
        return;
    }
    IBattleObjectsHost* host = HostFor(objects, self, "signals the show");
    if (host == nullptr)
        return;
    if (host->HasActiveTasks())
    {
        YieldHere(step);
        return;
    }
    host->ClearActiveTasks();
    self.Sequence.PendingSignal = 0;
    host->MarkSlot(self.Sequence.OwnNumber);
}

// 20: starts sequence w1-high of the owner w1-low names (255: the target is its own owner; another owner
// only when its slot is in use) on the object b names among 0-12. b = 253 restarts the object's own
// sequence: the start is not held and this run ends. The held count is put back afterwards on the running
// object, when the start has left it in use.
void StartOn(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FBattleObjects& objects = ObjectsOf(module);
    FBattleObject& self = ObjectOf(model);
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    const std::int32_t target = RefTarget(ResolveRef(objects, self, step.OperandByte));
    const auto starts = [&]
    {
        if (target < 0)
            return;
        std::int32_t owner = target;
        if (LowByte(w1) != EachTargetItsOwner)
        {
            owner = ResolveRef(objects, self, LowByte(w1));
            if (objects.GetSlot(owner) == nullptr)
                return;
        }
        objects.StartSequence(target, owner, HighByte(w1));
    };
    const auto runningHeldCount = [&]() -> std::uint8_t*
    {
        FBattleObject* still = objects.GetSlot(step.CurrentObject);
        return still != nullptr ? &still->Sequence.HeldCount : nullptr;
    };
    SequenceFlow::StartsKeepingHeldCount(step, self.Sequence.HeldCount, starts, runningHeldCount);
}

// 21: a clone of the object from bone w1 down, which starts sequence b (255: none).
void Clone(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    const std::uint16_t bone = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    ObjectsOf(module).CloneObject(ObjectOf(model).Sequence.OwnNumber, bone, step.OperandByte);
}

// 22: the clone merges back into its owner: the bones it shows are shown by the owner again, the clone is
// freed and the owner starts sequence b of its own (255: none). The run ends.
void MergeClone(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FBattleObjects& objects = ObjectsOf(module);
    FBattleObject& self = ObjectOf(model);
    const std::int32_t ownerNumber = self.Sequence.OwnerNumber;
    if (!objects.IsInUse(ownerNumber))
    {
        objects.Fail(JoinText("a clone merges back into the empty slot ", ownerNumber));
        return;
    }
    FBattleObject& owner = *objects.Slots[static_cast<std::size_t>(ownerNumber)];
    for (std::size_t bone = 1; bone < self.Skeleton.size(); ++bone)
    {
        if (self.Skeleton[bone].Shown == 0)
            continue;
        if (bone >= owner.Skeleton.size())
        {
            objects.Fail(JoinText("a clone shows bone ", bone, " of an owner without it"));
            return;
        }
        self.Skeleton[bone].Shown = 0;
        owner.Skeleton[bone].Shown = 1;
    }
    objects.FreeSlot(step.CurrentObject);
    if (step.OperandByte != NoOwnerSequence)
        objects.StartSequence(ownerNumber, ownerNumber, step.OperandByte);
    step.Abort = true;
}

// 23: frees the running object; the run ends without touching it.
void FreeSelf(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader)
{
    ObjectsOf(module).FreeSlot(step.CurrentObject);
    step.Abort = true;
}

// 31: the handlers go on with the object b names (resolved against the run's first object), when it is in
// use; at a yield that object's sequence carries on from there.
void SwitchObject(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader)
{
    FBattleObjects& objects = ObjectsOf(module);
    const FBattleObject* home = objects.GetSlot(step.HomeObject);
    if (home == nullptr)
    {
        objects.Fail("a sequence switches objects after its first is freed");
        return;
    }
    const std::int32_t object = ResolveRef(objects, *home, step.OperandByte);
    if (objects.GetSlot(object) != nullptr)
        step.CurrentObject = object;
}

// 34: counts the loops of the tracks of key b (255: any key) until w1.
void WaitLoops(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    SequenceFlow::WaitLoops(module, step, model, ObjectOf(model).Sequence.LoopCounter, operands);
}

// 36: the object is stepped and kept on the floor (b bit 0), or not; its sequence runs either way.
void SetVisible(FNamedModule&, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    ObjectOf(model).Animated = step.OperandByte & 1;
}

// 47: waits while the show is busy.
void WaitShowIdle(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    WaitWhileShowBusy(ObjectsOf(module), step, ObjectOf(model));
}

// 51: branches when the battle's set-up byte is set.
void BranchIfSetUpByte(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader operands)
{
    SequenceFlow::BranchIf(module, step, operands, ObjectsOf(module).SetupByte != 0);
}

// 52: branches when the object's skip flag is clear.
void BranchIfNotSkip(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                     FSequenceReader operands)
{
    SequenceFlow::BranchIf(module, step, operands, ObjectOf(model).Sequence.Skip == 0);
}

// 53: branches on one draw of the console's generator.
void BranchRandom(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader operands)
{
    SequenceFlow::BranchRandom(module, step, operands, "the battle's objects have no random numbers to draw");
}

// 54: arms (b non-zero) or disarms the timer wait: after w1 frames the sequence resumes at w2.
void ArmTimerWait(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FObjectSequenceState& state = ObjectOf(model).Sequence;
    SequenceFlow::ArmTimerWait(module, step, operands, state.TimerCount, state.TimerLimit, state.TimerWait);
}

// 55: arms (b non-zero) or disarms the landing wait: when the root comes down on the floor the sequence
// resumes at J.
void ArmLandingWait(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                    FSequenceReader operands)
{
    SequenceFlow::ArmLandingWait(module, step, operands, ObjectOf(model).Sequence.LandingWait);
}

// 58: while the action is being shown, waits for the show: when the first performance record in use from
// record 2 is the last, or the object is not skipping, or its signal is pending.
void WaitActionShown(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FBattleObjects& objects = ObjectsOf(module);
    const FBattleObject& self = ObjectOf(model);
    const std::optional<std::int32_t> code = objects.FindRecordKind(2);
    if (!code)
        return;
    // The code is a signed byte: 254 is -2 as well as the last record's 255.
    if (static_cast<std::int8_t>(*code) == LastPerformanceCode || self.Sequence.Skip == 0 ||
        self.Sequence.PendingSignal != 0)
        WaitWhileShowBusy(objects, step, self);
}

// 59: branches when the rules' occupancy marks the object's slot.
void BranchIfOccupied(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                      FSequenceReader operands)
{
    const std::uint32_t number = ObjectOf(model).Sequence.OwnNumber;
    const std::uint32_t bits = ObjectsOf(module).OccupancyBits();
    SequenceFlow::BranchIf(module, step, operands, number < 16 && ((bits >> number) & 1) != 0);
}

// 61: releases the held starts when one of them starts sequence b (the run then ends).
void ReleaseIfHeld(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FBattleObject& self = ObjectOf(model);
    if (SequenceFlow::HoldsStartOf(self.Sequence.HeldCount, self.Sequence.HeldSequences, step.OperandByte))
        ObjectsOf(module).ReleaseHeldSequenceStarts(step, self, self.Sequence.HeldCount);
}

// The group a combatant state falls in for 62: 0 (below 2), 5 (2, 3 and 5) or 4 (the others).
constexpr std::uint8_t TargetStateGroup(std::uint8_t state) noexcept
{
    if (state < 2)
        return 0;
    return state == 2 || state == 3 || state == 5 ? 5 : 4;
}

// 62: branches when every target of the objects' target mask among 0-12 passes: with b of 7 or less its
// state's group is b; with b = 8 its slot is in use with bit 1 of its header flags; above 8 every target
// passes. A state that cannot be read ends the handler.
void BranchIfTargetsAre(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader operands)
{
    FBattleObjects& objects = ObjectsOf(module);
    const std::uint8_t wanted = step.OperandByte;
    const std::uint16_t mask = objects.StagePulse.PerformValue;
    bool pass = true;
    for (std::int32_t n = 0; n <= LastRefObject && pass; ++n)
    {
        if ((mask & (1u << n)) == 0)
            continue;
        const std::optional<std::uint8_t> state = objects.CombatantState(n);
        if (!state)
        {
            SequenceFlow::BranchIf(module, step, operands, false);
            return;
        }
        if (wanted <= 7)
            pass = TargetStateGroup(*state) == wanted;
        else if (wanted == 8)
            pass = objects.IsInUse(n) &&
                   (static_cast<std::uint16_t>(objects.Slots[static_cast<std::size_t>(n)]->HeaderFlags) &
                    2) != 0;
    }
    SequenceFlow::BranchIf(module, step, operands, pass);
}

// 91: b = 0 stops holding, 1 holds the starts made on the object from now on (nothing while some are held),
// 2 starts the held ones (the run ends when any were held). A count past 5 is kept as 5 (four held), which
// is what the starts and the release count it as.
void HoldStarts(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FBattleObject& self = ObjectOf(model);
    SequenceFlow::HoldStarts(step, self.Sequence.HeldCount, FullHoldCount,
                             [&](std::uint8_t held)
                             { ObjectsOf(module).ReleaseHeldSequenceStarts(step, self, held); });
}

// 95: the object's header flags := w1 (the record look-up, 62 and the object's extent read them).
void SetHeaderFlags(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                    FSequenceReader operands)
{
    ObjectOf(model).HeaderFlags = SignedSequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
}

// 97: branches when the rules mark the object's gear place taken.
void BranchIfGearPlaced(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                        FSequenceReader operands)
{
    const std::optional<bool> placed = ObjectsOf(module).GearPlaceFlag(ObjectOf(model).Sequence.OwnNumber);
    SequenceFlow::BranchIf(module, step, operands, placed.value_or(false));
}

// 100: value B := w1.
void SetValueB(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    ObjectOf(model).Sequence.ValueB = SignedSequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
}

// 109: acting := b bit 0.
void SetActing(FNamedModule&, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    ObjectOf(model).Sequence.Acting = step.OperandByte & 1;
}

// 110: waits while the object b names is in use and its acting flag equals w1 bit 0.
void WaitActing(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FBattleObjects& objects = ObjectsOf(module);
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    const FBattleObject* other = objects.GetSlot(ResolveRef(objects, ObjectOf(model), step.OperandByte));
    if (other != nullptr && other->Sequence.Acting == (w1 & 1))
        YieldHere(step);
}

// 111: keeps the objects' target mask (b non-zero) or -1.
void StoreTargets(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    ObjectOf(model).Sequence.StoredTargetMask =
        step.OperandByte != 0 ? static_cast<std::int16_t>(ObjectsOf(module).StagePulse.PerformValue)
                              : std::int16_t{-1};
}

// 112: while the objects' target mask is the one kept, the sequence yields and resumes at J.
void YieldToIfSameTargets(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                          FSequenceReader operands)
{
    const auto mask = static_cast<std::int16_t>(ObjectsOf(module).StagePulse.PerformValue);
    SequenceFlow::YieldToIf(module, step, operands, ObjectOf(model).Sequence.StoredTargetMask == mask);
}

// 113: with b = 0 the objects keep w1 for the show (the battle effect 115 asks it to start).
void SetObjectsValue(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader operands)
{
    const std::uint16_t value = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    if (step.OperandByte == 0)
        ObjectsOf(module).StoredValue = value;
}

// 114: yields; the object goes on at the next run once the show has started the effect (slot 11), else
// asks again.
void YieldAskShow(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    IBattleObjectsHost* host = HostFor(ObjectsOf(module), ObjectOf(model), "asks the show for its effect");
    if (host == nullptr)
        return;
    step.Yield = true;
    step.Resume = host->IsPendingEffectDone() ? step.Next : step.Instruction;
}

// 115: tells the show the effect to start (the kept value, slot 10) and yields; the object goes on at the
// next run.
void YieldTellShow(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FBattleObjects& objects = ObjectsOf(module);
    IBattleObjectsHost* host = HostFor(objects, ObjectOf(model), "tells the show its effect");
    if (host == nullptr)
        return;
    host->SetPendingEffect(objects.StoredValue);
    step.Yield = true;
    step.Resume = step.Next;
}

// 116: counts a signal with the show (slot 12); when it answers true the special model is freed. The run
// ends either way.
void AskShowFree(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FBattleObjects& objects = ObjectsOf(module);
    IBattleObjectsHost* host = HostFor(objects, ObjectOf(model), "asks the show to free the special model");
    if (host == nullptr)
        return;
    if (host->CountSignal())
        objects.FreeSlot(SpecialModelSlot);
    step.Abort = true;
}

// 117: branches when the root faces the target point: the low 12 bits of the yaw toward it (as 67 turns)
// and of the root's yaw agree.
void BranchIfFacingTarget(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                          FSequenceReader operands)
{
    FBattleObject& self = ObjectOf(model);
    const FBone* root = RootOf(self);
    const FLongVector at = root != nullptr ? root->Translation : FLongVector{};
    const std::int32_t rootYaw = root != nullptr ? root->Angles.Y : 0;
    const FShortVector& target = self.TargetPoint;
    const std::int32_t yaw = ModelAtan2(module, Sub32(at.X, target.X), Sub32(at.Z, target.Z));
    SequenceFlow::BranchIf(module, step, operands, (yaw & 0xFFF) == (rootYaw & 0xFFF));
}

} // namespace

void AddBattleFlowOps(FBattleSequenceTable& table)
{
    table.Set(0, &Halt);
    table.Set(1, &WaitFrames);
    table.Set(2, &SignalShow<true>);
    table.Set(3, &SignalShow<false>);
    table.Set(20, &StartOn);
    table.Set(21, &Clone);
    table.Set(22, &MergeClone);
    table.Set(23, &FreeSelf);
    table.Set(31, &SwitchObject);
    table.Set(32, &SequenceOps::WaitTracksDone);
    table.Set(33, &SequenceOps::WaitKeyDone);
    table.Set(34, &WaitLoops);
    table.Set(36, &SetVisible);
    table.Set(47, &WaitShowIdle);
    table.Set(48, &SequenceOps::LoopStart);
    table.Set(49, &SequenceFlow::LoopEnd);
    table.Set(50, &SequenceFlow::Jump);
    table.Set(51, &BranchIfSetUpByte);
    table.Set(52, &BranchIfNotSkip);
    table.Set(53, &BranchRandom);
    table.Set(54, &ArmTimerWait);
    table.Set(55, &ArmLandingWait);
    table.Set(58, &WaitActionShown);
    table.Set(59, &BranchIfOccupied);
    table.Set(61, &ReleaseIfHeld);
    table.Set(62, &BranchIfTargetsAre);
    table.Set(91, &HoldStarts);
    table.Set(92, &SequenceFlow::BranchIfAtTarget);
    table.Set(95, &SetHeaderFlags);
    table.Set(97, &BranchIfGearPlaced);
    table.Set(100, &SetValueB);
    table.Set(108, &SequenceOps::NoOp);
    table.Set(109, &SetActing);
    table.Set(110, &WaitActing);
    table.Set(111, &StoreTargets);
    table.Set(112, &YieldToIfSameTargets);
    table.Set(113, &SetObjectsValue);
    table.Set(114, &YieldAskShow);
    table.Set(115, &YieldTellShow);
    table.Set(116, &AskShowFree);
    table.Set(117, &BranchIfFacingTarget);
}

} // namespace Varnoth
