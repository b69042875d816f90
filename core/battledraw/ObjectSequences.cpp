// Battle-object sequences: starting (directly, as the show's perform requests, as reactions, as the party's
// idle), holding starts while an object is busy, and running an object's byte-code until it waits.
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/BattleObjectsHost.h"
#include "core/gear/ModelArithmetic.h"
#include "core/gear/SequenceSharedOps.h"

#include <limits>
#include <optional>
#include <utility>

namespace Varnoth
{
namespace
{

// The wait reader, disarmed: a wait that fires does so once.
FSequenceReader Take(FSequenceReader& wait) noexcept
{
    const FSequenceReader reader = wait;
    // A reader with a null Pack counts as disarmed, so clearing the whole reader stops
    // ChooseResume from picking this wait again.
    wait = {};
    return reader;
}

// The reader a run resumes at: the first armed wait whose condition holds (the distance, the landing, then
// the timer), else the main reader. A wait that fires is disarmed and leaves the others armed.
FSequenceReader ChooseResume(FBattleObjects& objects, FBattleObject& object, std::int32_t frames)
{
    FObjectSequenceState& sequence = object.Sequence;
    // The distance is measured only while this wait is armed, and a distance equal to the
    // threshold already fires it.
    if (sequence.DistanceWait.Pack != nullptr &&
        ModelTargetDistance(objects, object) <= sequence.DistanceWaitThreshold)
        return Take(sequence.DistanceWait);
    if (sequence.LandingWait.Pack != nullptr && !object.Skeleton.empty())
    {
        const std::int16_t height = objects.FloorHeightUnder(object);
        // Y grows downwards, so a floor height below the root's Y value means the root has sunk
        // through the floor. Standing exactly on it does not fire the wait. The root is lifted to
        // the floor before the sequence resumes.
        if (height < object.Skeleton[0].Translation.Y)
        {
            object.Skeleton[0].Translation.Y = height;
            return Take(sequence.LandingWait);
        }
    }
    if (sequence.TimerWait.Pack != nullptr)
    {
        // The timer advances only in runs where neither wait above has fired. With a limit of 10
        // and a count of 8, a run of 2 frames reaches 10 and fires.
        sequence.TimerCount =
            static_cast<std::uint16_t>(sequence.TimerCount + static_cast<std::uint32_t>(frames));
        if (sequence.TimerCount >= sequence.TimerLimit)
            return Take(sequence.TimerWait);
    }
    return sequence.Main;
}

// The signal of target d that performance record 0 keeps, forgotten as the console's record places it:
// targets 0-10 are result kinds, 11 the actor, 12 and 13 the two bytes of the first 16-bit total (and the
// same bytes of the first 32-bit total, all of which goes when the 16-bit total is left 0).
void ForgetPendingSignal(FPerformanceRecord& record, std::int32_t target) noexcept
{
    if (target < static_cast<std::int32_t>(BattleSlotCount))
    {
        record.ResultKind[static_cast<std::size_t>(target)] = 0;
        return;
    }
    if (target == static_cast<std::int32_t>(BattleSlotCount))
    {
        record.Actor = 0;
        return;
    }
    // Target 12 gives a shift of 0 and clears the low byte, target 13 gives 8 and clears the next
    // one. A total of 0x1234 becomes 0x1200 for target 12 and 0x0034 for target 13.
    const std::uint32_t shift = 8u * static_cast<std::uint32_t>(target - 12);
    const std::uint32_t keep = ~(0xFFu << shift);
    record.Total16[0] = static_cast<std::int16_t>(static_cast<std::uint16_t>(record.Total16[0]) & keep);
    record.Total32[0] = record.Total16[0] == 0
                            ? 0
                            : static_cast<std::int32_t>(static_cast<std::uint32_t>(record.Total32[0]) & keep);
}

} // namespace

// The owner supplies the tables the sequence is looked up in, while the object's own state runs
// it, so one object can play another's sequence. A start on or from an empty slot is ignored
// without a fault.
void FBattleObjects::StartSequence(std::int32_t object, std::int32_t owner, std::int32_t sequence)
{
    if (HasFault() || !IsInUse(object) || !IsInUse(owner))
        return;
    FBattleObject& record = *Slots[static_cast<std::size_t>(object)];
    const FBattleObject& from = *Slots[static_cast<std::size_t>(owner)];
    FObjectSequenceState& state = record.Sequence;
    if (state.HeldCount != 0)
    {
        // A full hold (and a count past 5 that a store opcode left) writes its last entry again.
        if (state.HeldCount < 5)
            ++state.HeldCount;
        // The count is raised before the entry is worked out, so the start lands in the last entry
        // the new count covers. The owner is kept by its OwnNumber and not by the slot passed in,
        // and the sequence number is cut to a byte.
        const std::uint32_t entry = HeldEntries(state.HeldCount) - 1;
        state.HeldOwners[entry] = from.Sequence.OwnNumber;
        state.HeldSequences[entry] = static_cast<std::uint8_t>(sequence);
        return;
    }

    FGearMotionPack* table = nullptr;
    std::int64_t entry = sequence;
    // Numbers below ExtensionSequenceBase index the owner's own motion pack. Higher ones index its
    // extension's pack with the base taken off, so the base itself is entry 0 there. Without an
    // extension the table stays null and the start fails below.
    if (sequence < ExtensionSequenceBase)
        table = from.Motion;
    else if (from.Extension != nullptr)
    {
        table = &from.Extension->Extension.MotionPack;
        entry = std::int64_t{sequence} - ExtensionSequenceBase;
    }
    const std::optional<std::uint32_t> offset =
        table != nullptr ? table->ScriptOffset(entry) : std::optional<std::uint32_t>{};
    // This must come before the next check, which dereferences both the offset and the table.
    if (!offset || !IsOwnModel(table))
    {
        const std::uint64_t entries = table != nullptr ? table->ScriptTableCount() : 0;
        // The message leaves two of the table's entries out of its count: 10 entries are reported
        // as 8 sequences. Below 2 the count is 0, since the unsigned subtraction would wrap.
        const std::uint64_t count = entries < 2 ? 0 : entries - 2;
        Fail(JoinText("object ", object, " starts sequence ", sequence, " of object ", owner,
                      "'s, past its tables (", count, " sequences)"));
        return;
    }
    // An entry that points back at the script table's own position has no byte-code behind it.
    if (*offset == table->ScriptTablePosition)
    {
        Fail(JoinText("object ", object, " starts sequence ", sequence, ", which its table leaves empty"));
        return;
    }
    // All four readers are replaced together. A wait left armed by the previous sequence would let
    // ChooseResume jump back into that one's byte-code.
    state.Main = {table, *offset};
    state.DistanceWait = {};
    state.TimerWait = {};
    state.LandingWait = {};
    state.WaitFrames = 0;
    state.LoopCounter = 0;
    state.Skip = 0;
    // The mask is copied from the shared pulse, so callers have to set PerformValue before they
    // start a sequence.
    state.StartedMask = StagePulse.PerformValue;
    // The new sequence runs at once, with every event bit set, for one frame. The motion steps of
    // 0 become one step of root motion in RunSequence. On return the object is normally already
    // parked at its first wait.
    RunSequence(object, -1, 1, 0);
}

void FBattleObjects::PerformSequence(std::int32_t slot, std::uint16_t mask, std::int32_t sequence)
{
    // The pulse is written before the slot is checked, and it keeps these values after the call,
    // unlike in StartReaction.
    StagePulse.PerformingObject = static_cast<std::uint16_t>(slot);
    StagePulse.PerformValue = mask;
    if (!IsInUse(slot))
    {
        Fail(JoinText("a sequence is performed by the empty slot ", slot));
        return;
    }
    Slots[static_cast<std::size_t>(slot)]->Sequence.PendingSignal = 0;
    StartSequence(slot, slot, sequence);
}

void FBattleObjects::PerformSignalledSequence(std::int32_t slot, std::uint16_t mask, std::int32_t sequence)
{
    StagePulse.PerformingObject = static_cast<std::uint16_t>(slot);
    StagePulse.PerformValue = mask;
    StagePulse.PerformSignalledFlag = 1;
    if (!IsInUse(slot))
    {
        Fail(JoinText("a signalled sequence is performed by the empty slot ", slot));
        return;
    }
    // The signal is marked pending, reported to the host and dropped from the record before the
    // start, because the start runs byte-code at once and its handlers may look at any of these.
    Slots[static_cast<std::size_t>(slot)]->Sequence.PendingSignal = 1;
    const std::int32_t target = LowestTargetOf(mask);
    if (Host != nullptr)
        Host->PerformEvent(slot, target);
    if (Rules != nullptr)
        ForgetPendingSignal(Rules->Performances[0], target);
    StartSequence(slot, slot, sequence);
}

void FBattleObjects::StartReaction(std::int32_t slot, std::uint16_t value, std::int32_t sequence)
{
    // A reaction can start in the middle of the performer's own run. The performer's pulse values
    // are saved here and put back on every path, the empty slot included, so that its later
    // opcodes still see them.
    const std::uint16_t performing = StagePulse.PerformingObject;
    const std::uint16_t performValue = StagePulse.PerformValue;
    StagePulse.PerformingObject = static_cast<std::uint16_t>(slot);
    StagePulse.PerformValue = value;
    if (IsInUse(slot))
    {
        Slots[static_cast<std::size_t>(slot)]->Sequence.PendingSignal = 0;
        // The slot that is itself the lowest target of the value starts nothing, though its
        // pending signal has been cleared all the same.
        if (slot != LowestTargetOf(value))
            StartSequence(slot, slot, sequence);
    }
    else
        Fail(JoinText("an empty slot ", slot, " reacts"));
    StagePulse.PerformingObject = performing;
    StagePulse.PerformValue = performValue;
}

void FBattleObjects::StartReactionFor(std::int32_t owner, std::int32_t slot, std::uint16_t value,
                                      std::int32_t sequence)
{
    // The sequence comes from the owner's tables here, and the pulse is left pointing at the
    // reacting slot instead of being restored.
    StagePulse.PerformingObject = static_cast<std::uint16_t>(slot);
    StagePulse.PerformValue = value;
    if (!IsInUse(slot))
    {
        Fail(JoinText("an empty slot ", slot, " reacts"));
        return;
    }
    Slots[static_cast<std::size_t>(slot)]->Sequence.PendingSignal = 0;
    if (slot != LowestTargetOf(value))
        StartSequence(slot, owner, sequence);
}

void FBattleObjects::StartPartyIdle(std::int32_t except)
{
    // Empty party slots need no test, since StartSequence ignores them. A number outside the party
    // as the exception starts every member present.
    for (std::int32_t member = 0; member < static_cast<std::int32_t>(PartySlotCount); ++member)
        if (member != except)
            StartSequence(member, member, 5);
}

void FBattleObjects::ReleaseHeldSequenceStarts(FSequenceStep& step, FBattleObject& record, std::uint8_t count)
{
    // The hold is lifted before anything is started. With a count other than 0, StartSequence
    // would store each start again instead of running it.
    record.Sequence.HeldCount = 0;
    const std::uint32_t entries = HeldEntries(count);
    // With nothing queued the step is not aborted, so the sequence that released the hold carries
    // on with its next opcode.
    if (entries == 0)
        return;
    const std::int32_t object = SlotOfRecord(record);
    // The starts run in the order they were queued, and each replaces the readers of the one
    // before. The last to run therefore decides where the object waits.
    for (std::uint32_t entry = 0; entry < entries && !HasFault(); ++entry)
    {
        // A start runs its sequence at once, which may free the object or hold starts on it again.
        if (!IsInUse(object))
        {
            Fail("an object is freed while its queued sequences start");
            break;
        }
        // The entries are read from the releasing record as each start leaves them.
        StartSequence(object, record.Sequence.HeldOwners[entry], record.Sequence.HeldSequences[entry]);
    }
    // The starts have written their own resume points into Main. Abort makes the outer RunSequence
    // return without overwriting them with that of the old sequence.
    step.Abort = true;
}

// One run steps the root motion, picks the reader to resume at, then dispatches opcodes until a
// handler yields or aborts or a fault is raised. A run of 0 frames does nothing at all, root
// motion included.
void FBattleObjects::RunSequence(std::int32_t object, std::int32_t eventBits, std::int32_t frames,
                                 std::int32_t motionSteps)
{
    if (HasFault() || !IsInUse(object) || frames == 0)
        return;
    FBattleObject& record = *Slots[static_cast<std::size_t>(object)];
    FObjectSequenceState& state = record.Sequence;
    // A null main reader means no sequence was started; armed waits are not even looked at.
    if (state.Main.Pack == nullptr)
        return;
    // The largest value is passed on as it is, because adding one to it would overflow. Otherwise
    // 0 motion steps become 1 and 3 become 4.
    const std::int32_t steps =
        motionSteps == std::numeric_limits<std::int32_t>::max() ? motionSteps : motionSteps + 1;
    // Root motion comes before ChooseResume, so the distance and landing waits are tested after
    // this run's movement.
    StepRootMotion(record, state.RotationVelocity, state.RotationAcceleration, state.MovementVelocity,
                   state.MovementAcceleration, steps);

    FSequenceStep step;
    step.HomeObject = object;
    step.CurrentObject = object;
    step.Instruction = ChooseResume(*this, record, frames);
    step.EventBits = eventBits;
    step.Frames = frames;
    if (state.FollowedObject != 0)
        FollowTarget(record);
    const FBattleSequenceTable& table = SequenceTable != nullptr ? *SequenceTable : GetBattleSequenceTable();
    // Choosing the reader and following the target can both raise a fault, so it is checked before
    // any byte-code is read.
    if (HasFault())
        return;
    // A start runs the new sequence at once, inside the handler that made it; sequences that start each
    // other would nest without end.
    if (SequenceDepth > BattleSequenceNestingLimit)
    {
        Fail(JoinText("object ", object,
                      "'s sequences start each other without end, where the original overflows its stack"));
        return;
    }
    // The runs started inside a run share its steps, so that sequences that start each other in loops end
    // too.
    if (SequenceDepth == 0)
        SequenceSteps = 0;
    // The depth is held for the rest of this run and given back on each of the returns below.
    const FSequenceDepthScope depth(SequenceDepth);

    for (;;)
    {
        if (SequenceSteps >= BattleSequenceStepLimit)
        {
            Fail(JoinText("object ", step.CurrentObject,
                          "'s sequence runs without ever waiting, where the original hangs"));
            return;
        }
        ++SequenceSteps;
        // The slot is looked up again for every opcode, since the previous handler may have freed
        // the object or exchanged slots through SwapPlaces.
        if (!IsInUse(step.CurrentObject))
        {
            Fail("an object is freed while its sequence runs");
            return;
        }
        FBattleObject& current = *Slots[static_cast<std::size_t>(step.CurrentObject)];
        // The low byte of the word is the opcode and the high byte its first operand: 0x0305 is
        // opcode 5 with operand 3. Next starts just past this word, and the handler moves it on
        // when it takes more operands or jumps.
        const std::uint16_t word = ReadSequenceU16(*this, step.Instruction);
        if (HasFault())
            return;
        step.OperandByte = HighByte(word);
        step.Next = OffsetReader(step.Instruction, 2);
        const FSequenceHandler handler = table.At(LowByte(word));
        if (handler == nullptr)
        {
            // An opcode past the table or without a handler: the object stays at this word for ever.
            step.Yield = true;
            step.Resume = step.Instruction;
            break;
        }
        handler(*this, step, current, step.Next);
        // An aborted run leaves Main as the handler left it and sends no notification.
        if (step.Abort || HasFault())
            return;
        if (step.Yield)
            break;
        step.Instruction = step.Next;
    }
    // The handler that yielded may also have freed the object, in which case there is nowhere to
    // keep the resume point.
    if (IsInUse(step.CurrentObject))
        Slots[static_cast<std::size_t>(step.CurrentObject)]->Sequence.Main = step.Resume;
    if (step.Notify && Host != nullptr)
        Host->CountPendingRecord();
}

void FBattleObjects::SwapPlaces(std::int32_t a, std::int32_t b)
{
    if (!IsInUse(a) || !IsInUse(b))
    {
        Fail(JoinText("objects ", a, " and ", b, " swap places, one of them missing"));
        return;
    }
    // The flags are set on the records before they change places. After the swap, slot a holds the
    // animated record and slot b the other; when a equals b, the one record ends up animated.
    Slots[static_cast<std::size_t>(a)]->Animated = 0;
    Slots[static_cast<std::size_t>(b)]->Animated = 1;
    if (a != b)
        std::swap(Slots[static_cast<std::size_t>(a)], Slots[static_cast<std::size_t>(b)]);
    if (Host != nullptr)
        Host->SwapBoneSprites(a, b);
}

// A number out of range raises a fault, while an empty slot only gives null, so callers have to
// test the result in both cases.
FBattleObject* FBattleObjects::GetSlot(std::int32_t slot)
{
    if (slot < 0 || slot >= static_cast<std::int32_t>(BattleObjectSlotCount))
    {
        Fail(JoinText("a sequence names slot ", slot, ", past the objects' slots"));
        return nullptr;
    }
    FObjectSlot& entry = Slots[static_cast<std::size_t>(slot)];
    return entry.IsInUse() ? &*entry : nullptr;
}

std::int32_t FBattleObjects::SlotOfRecord(const FBattleObject& record) const noexcept
{
    // The record is found by its address, because after SwapPlaces its OwnNumber need not match
    // the slot it sits in. That number is only the answer for a record that is in no slot.
    for (std::size_t slot = 0; slot < BattleObjectSlotCount; ++slot)
        if (&*Slots[slot] == &record)
            return static_cast<std::int32_t>(slot);
    return record.Sequence.OwnNumber;
}

void FBattleObjects::SetObjectByte(std::int32_t slot, std::uint8_t value) noexcept
{
    if (IsInUse(slot))
        Slots[static_cast<std::size_t>(slot)]->Sequence.StanceRecord = value;
}

std::uint16_t ReadSequenceOperand(FNamedModule& module, const FSequenceStep& step, std::uint32_t n)
{
    // Operands are counted in 16-bit words from the opcode, so 0 is the opcode word itself and 1
    // the word at byte 2.
    return ReadSequenceU16(module, AdvancedReader(step.Instruction, 2u * n));
}

FSequenceReader ReadSequenceTarget(FNamedModule& module, const FSequenceStep& step, std::uint32_t n)
{
    return JumpTarget(step, ReadSequenceOperand(module, step, n));
}

} // namespace Varnoth
