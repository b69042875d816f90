// The gear script interpreter: a slot's script runs until a handler yields, with the battle sequences'
// byte-code and the gear table's handlers; starts, held starts and the slot's root motion.
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/gear/GearModels.h"
#include "core/gear/GearScriptOps.h"
#include "core/gear/GearScriptTable.h"
#include "core/gear/ModelArithmetic.h"
#include "core/gear/SequenceReads.h"

namespace Varnoth
{
namespace
{

// The reader a run resumes at: the first wait whose condition holds (and which is disarmed by firing),
// else the main reader. Waits are tested in this order every run; one that fires leaves the others armed.
FSequenceReader ChooseResume(FGearModels& module, FGearModelSlot& slot, std::int32_t frames)
{
    const auto take = [](FSequenceReader& wait)
    {
        const FSequenceReader reader = wait;
        wait = {};
        return reader;
    };
    if (slot.DistanceWait.Pack != nullptr && ModelTargetDistance(module, slot) <= slot.DistanceWaitThreshold)
        return take(slot.DistanceWait);
    if (slot.LandingWait.Pack != nullptr && !slot.Skeleton.empty() &&
        slot.FloorHeight < slot.Skeleton[0].Translation.Y)
    {
        slot.Skeleton[0].Translation.Y = slot.FloorHeight;
        return take(slot.LandingWait);
    }
    if (slot.TimerWait.Pack != nullptr)
    {
        slot.TimerCount = static_cast<std::uint16_t>(slot.TimerCount + static_cast<std::uint32_t>(frames));
        if (slot.TimerCount >= slot.TimerLimit)
            return take(slot.TimerWait);
    }
    return slot.Main;
}

} // namespace

void FGearModels::RunScript(std::int32_t slot, std::int32_t eventBits, std::int32_t frames)
{
    FGearModelSlot* record = Slot(slot);
    if (record == nullptr || frames == 0 || record->Main.Pack == nullptr)
        return;
    StepGearModelMotion(*record, frames);
    const FSequenceReader resume = ChooseResume(*this, *record, frames);
    const FGearScriptTable& table = GetGearScriptTable();
    if (HasFault())
        return;
    // A start runs the new script at once, inside the handler that made it; scripts that start each other
    // would nest without end.
    if (ScriptDepth > GearScriptNestingLimit)
    {
        Fail("a gear's scripts start each other without end, where the original overflows its stack");
        return;
    }
    // The runs started inside a run share its steps, so that scripts that start each other in loops end too.
    if (ScriptDepth == 0)
        ScriptSteps = 0;
    const FSequenceDepthScope depth(ScriptDepth);

    FSequenceStep step;
    step.HomeObject = slot;
    step.CurrentObject = slot;
    step.Instruction = resume;
    step.EventBits = eventBits;
    step.Frames = frames;
    for (;;)
    {
        if (ScriptSteps >= GearScriptStepLimit)
        {
            Fail("a gear's script runs without ever waiting, where the original hangs");
            return;
        }
        ++ScriptSteps;
        FGearModelSlot* current = Slot(step.CurrentObject);
        if (current == nullptr)
        {
            Fail("a gear's model is freed while its script runs");
            return;
        }
        const std::uint16_t word = ReadSequenceU16(*this, step.Instruction);
        step.OperandByte = HighByte(word);
        step.Next = OffsetReader(step.Instruction, 2);
        const FSequenceHandler handler = table.At(LowByte(word));
        if (handler == nullptr)
        {
            // Opcode 0 and the battle-only numbers: the script parks on this word for ever.
            step.Resume = step.Instruction;
            break;
        }
        handler(*this, step, *current, step.Next);
        if (step.Abort || HasFault())
            return;
        if (step.Yield)
            break;
        step.Instruction = step.Next;
    }
    if (FGearModelSlot* current = Slot(step.CurrentObject))
        current->Main = step.Resume;
}

void FGearModels::StartScript(std::int32_t slot, std::int32_t owner, std::int32_t script)
{
    FGearModelSlot* record = Slot(slot);
    if (record == nullptr)
        return;
    if (owner < 0 || owner >= GearModelSlotCount)
    {
        Fail(JoinText("a gear's script names owner ", owner, ", past the models' slots"));
        return;
    }
    FGearModelSlot* from = Slot(owner);
    if (from == nullptr)
        return;
    if (record->HeldCount != 0)
    {
        if (record->HeldCount < 5)
            ++record->HeldCount;
        const std::uint32_t entry = HeldEntries(record->HeldCount) - 1;
        record->HeldOwners[entry] = static_cast<std::uint8_t>(owner);
        record->HeldScripts[entry] = static_cast<std::uint8_t>(script);
        return;
    }
    const std::optional<std::uint32_t> offset =
        script >= GearScriptLimit ? std::nullopt : from->Motion.ScriptOffset(script);
    if (!offset)
    {
        Fail(JoinText("a gear plays animation ", script, ", past its scripts"));
        return;
    }
    record->Main = {&from->Motion, *offset};
    record->DistanceWait = {};
    record->TimerWait = {};
    record->LandingWait = {};
    record->WaitFrames = 0;
    record->LoopCounter = 0;
    record->StartedWith = static_cast<std::uint16_t>(SlotMask);
    RunScript(slot, -1, 1);
}

void FGearModels::ReleaseHeldScriptStarts(FSequenceStep& step, FGearModelSlot& record, std::uint8_t count)
{
    record.HeldCount = 0;
    const std::uint32_t entries = HeldEntries(count);
    if (entries == 0)
        return;
    for (std::uint32_t entry = 0; entry < entries && !HasFault(); ++entry)
    {
        // A start runs its script at once, which may free the releasing slot or hold starts on it again.
        const FGearModelSlot* current = Slot(step.CurrentObject);
        if (current == nullptr)
        {
            Fail("a gear's model is freed while its held starts are made");
            break;
        }
        StartScript(step.CurrentObject, current->HeldOwners[entry], current->HeldScripts[entry]);
    }
    step.Abort = true;
}

void StepGearModelMotion(FGearModelSlot& record, std::int32_t frames)
{
    StepRootMotion(record, record.RotationVelocity, record.RotationAcceleration, record.MoveVelocity,
                   record.MoveAcceleration, frames);
}

} // namespace Varnoth
