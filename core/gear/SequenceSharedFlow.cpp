/*
 * Steers a script's run by setting where the step goes next, or by yielding so that the model
 * resumes later. Waits yield at their own instruction and run again on the next visit, so their
 * progress lives in counters the caller passes from its record. Branches first set the step to go
 * on after their operands, then replace that place when the jump is taken. Loops keep their
 * counter in the pack's bytes instead.
 */
#include "core/gear/SequenceSharedFlow.h"

#include "core/base/ConsoleMath.h"
#include "core/gear/ModelTracks.h"
#include "core/gear/NamedModule.h"
#include "core/gear/SequenceReads.h"

namespace Varnoth::SequenceFlow
{

void BranchIf(FNamedModule& module, FSequenceStep& step, FSequenceReader operands, bool taken)
{
    const std::uint16_t offset = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    // The jump overwrites the place ContinueAfter has just set, so an untaken branch needs no
    // further work.
    if (taken)
        step.Next = JumpTarget(step, offset);
}

void WaitFrames(FNamedModule& module, FSequenceStep& step, std::int16_t& counter, FSequenceReader operands)
{
    // Tested before the counter is touched, so this visit's frames are not added to the wait.
    if (step.EventBits == -1)
    {
        YieldHere(step);
        return;
    }
    const std::int16_t frames = SignedSequenceOperand(module, operands, 1);
    // With w1 at 10, a counter of 8 and 3 step frames give 11 and end the wait; the frame left
    // over is not carried on.
    counter = Add16(counter, step.Frames);
    if (counter < frames)
    {
        YieldHere(step);
        return;
    }
    counter = 0;
    // Without this, a second wait in the same run would count the same frames again.
    step.Frames = 0;
    ContinueAfter(step, 1);
}

void WaitLoops(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, std::int16_t& counter,
               FSequenceReader operands)
{
    if (step.EventBits == -1)
    {
        YieldHere(step);
        return;
    }
    std::int32_t bit = TrackEvent::Restarted;
    if (step.OperandByte != 255)
    {
        // Set on each visit that gets this far, whether or not a track has restarted.
        model.CurrentKey = step.OperandByte;
        bit = TrackEvent::OwnRestarted;
    }
    // A visit adds at most one, since the bit does not tell how many tracks restarted. The limit
    // is tested only after a restart, so a w1 of 0 still waits for one loop.
    if ((step.EventBits & bit) != 0)
    {
        counter = Add16(counter, 1);
        if (counter >= SignedSequenceOperand(module, operands, 1))
        {
            counter = 0;
            ContinueAfter(step, 1);
            return;
        }
    }
    YieldHere(step);
}

void BranchRandom(FNamedModule& module, FSequenceStep& step, FSequenceReader operands,
                  std::string_view noSeedFault)
{
    const std::uint16_t offset = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    // The step already points past the operand here, so the fault leaves no jump behind.
    if (module.RandomSeed == nullptr)
    {
        module.Fail(noSeedFault);
        return;
    }
    std::uint32_t& seed = *module.RandomSeed;
    // Unsigned arithmetic wraps at 32 bits, as the generator needs. A seed of 1 becomes
    // 1103527590, whose bits 16-30 are 16838, at least 0x4000 (16384), so the jump is taken.
    seed = seed * 1103515245u + 12345u;
    if (((seed >> 16) & 0x7FFF) >= 0x4000)
        step.Next = JumpTarget(step, offset);
}

void ArmTimerWait(FNamedModule& module, FSequenceStep& step, FSequenceReader operands, std::uint16_t& count,
                  std::uint16_t& limit, FSequenceReader& wait)
{
    const std::uint16_t frames = SequenceOperand(module, operands, 1);
    const std::uint16_t offset = SequenceOperand(module, operands, 2);
    ContinueAfter(step, 2);
    count = 0;
    limit = frames;
    // An empty reader stands for no wait; the count and limit are written even then.
    wait = step.OperandByte != 0 ? JumpTarget(step, offset) : FSequenceReader{};
}

void ArmLandingWait(FNamedModule& module, FSequenceStep& step, FSequenceReader operands,
                    FSequenceReader& wait)
{
    const std::uint16_t offset = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    wait = step.OperandByte != 0 ? JumpTarget(step, offset) : FSequenceReader{};
}

bool HoldsStartOf(std::uint8_t count, const std::array<std::uint8_t, 4>& sequences,
                  std::uint8_t sequence) noexcept
{
    // Entries past the held count may be left over from earlier, so they are not compared.
    for (std::uint32_t entry = 0; entry < HeldEntries(count); ++entry)
        if (sequences[entry] == sequence)
            return true;
    return false;
}

void YieldToIf(FNamedModule& module, FSequenceStep& step, FSequenceReader operands, bool yield)
{
    const std::uint16_t offset = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    if (yield)
    {
        // Resume takes the jump while Next stays after the operand, so the two places differ on a
        // yield.
        step.Yield = true;
        step.Resume = JumpTarget(step, offset);
    }
}

void LoopEnd(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader operands)
{
    const FSequenceReader start = JumpTarget(step, SequenceOperand(module, operands, 1));
    // The loop start's instruction word has its operand byte, the count, in the high byte.
    const std::uint8_t count = HighByte(ReadSequenceU16(module, start));
    const FSequenceReader counterAt = OffsetReader(start, 2);
    const std::int16_t counter = Add16(static_cast<std::int16_t>(ReadSequenceU16(module, counterAt)), 1);
    WriteSequenceU16(module, counterAt, static_cast<std::uint16_t>(counter));
    // With a count of 3 and a counter that starts at 0, the passes leave 1, 2 and 3: the first two
    // go back and the third goes on. Going back lands 4 bytes in, past the start's instruction and
    // counter, so the start does not run again. The counter is not cleared here.
    if (counter < count)
        step.Next = OffsetReader(start, 4);
    else
        ContinueAfter(step, 1);
}

void Jump(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader operands)
{
    step.Next = JumpTarget(step, SequenceOperand(module, operands, 1));
}

void BranchIfAtTarget(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                      FSequenceReader operands)
{
    // A model without bones counts as standing at the origin, so it takes the jump when its target
    // is (0, 0, 0).
    const FLongVector root = model.Skeleton.empty() ? FLongVector{} : model.Skeleton[0].Translation;
    const FShortVector& target = model.TargetPoint;
    // The match is exact on all three axes, with no tolerance; the target's 16-bit values are
    // widened for it.
    BranchIf(module, step, operands, root == FLongVector{target.X, target.Y, target.Z});
}

} // namespace Varnoth::SequenceFlow
