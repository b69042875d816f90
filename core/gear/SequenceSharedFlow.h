#pragma once

// The flow opcodes that the battle objects' sequences and the gear slots' scripts run alike: waits on
// frames and track loops, loops and jumps, branches, the random branch, the timer and landing waits, held
// starts and the yield to another place. Each interpreter's handler passes in its own record's fields; the
// handlers that touch only the step, the pack and the shared leading part of the record serve both tables
// as they are.

#include "core/gear/SequenceSharedOps.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Varnoth::SequenceFlow
{

// A branch: the jump of operand word 1, taken when `taken`; else the run goes on after the word.
void BranchIf(FNamedModule& module, FSequenceStep& step, FSequenceReader operands, bool taken);

// 1: waits (yielding here) until the frames counted in `counter` reach w1; then the counter is cleared and
// the step's frames are used up. Event bits -1 yield at once.
void WaitFrames(FNamedModule& module, FSequenceStep& step, std::int16_t& counter, FSequenceReader operands);

// 34: counts the loops of the tracks of key b (255: of any key) in `counter` until it reaches w1 (signed);
// b other than 255 becomes the model's current key. Event bits -1 yield at once.
void WaitLoops(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, std::int16_t& counter,
               FSequenceReader operands);

// 53: one draw of the console's generator (the module's seed x 1103515245 + 12345); jumps when bits 16-30
// of the new seed are 0x4000 or more. Without a seed the module faults with `noSeedFault`.
void BranchRandom(FNamedModule& module, FSequenceStep& step, FSequenceReader operands,
                  std::string_view noSeedFault);

// 54: the timer wait: count 0, limit w1, and the reader at the jump of w2 when b is non-zero, else none.
void ArmTimerWait(FNamedModule& module, FSequenceStep& step, FSequenceReader operands, std::uint16_t& count,
                  std::uint16_t& limit, FSequenceReader& wait);

// 55: the landing wait's reader at the jump of w1 when b is non-zero, else none.
void ArmLandingWait(FNamedModule& module, FSequenceStep& step, FSequenceReader operands,
                    FSequenceReader& wait);

// 61: whether one of the entries a held-start count holds starts `sequence`.
bool HoldsStartOf(std::uint8_t count, const std::array<std::uint8_t, 4>& sequences,
                  std::uint8_t sequence) noexcept;

// 112: yields with the model resuming at the jump of w1 when `yield`; else the run goes on after w1.
void YieldToIf(FNamedModule& module, FSequenceStep& step, FSequenceReader operands, bool yield);

// 91: b = 0 stops holding (what is held is dropped), 1 holds the starts made on the model from now on
// (nothing while entries are held already), 2 starts the held entries through `release` (count as it
// was). The count is stored as b, at most `countLimit`: the battle objects keep at most 5, the gear slots
// keep b as it is; either way every reader counts a count past 5 as 5 (HeldEntries).
template <class TRelease>
void HoldStarts(FSequenceStep& step, std::uint8_t& count, std::uint8_t countLimit, TRelease release)
{
    if (step.OperandByte == 1 && count >= 2)
        return;
    const std::uint8_t held = count;
    count = step.OperandByte < countLimit ? step.OperandByte : countLimit;
    if (step.OperandByte == 2)
        release(held);
}

// 20's frame around its starts. b = 253 restarts the running model's own sequence: its held count is cleared
// first, so that the start is not held, and the run ends afterwards. The starts run their sequences at once
// and may free the running model, so its held count is put back only on the record `runningHeldCount`
// finds after them (a pointer to it, null when the model is gone).
template <class TStarts, class TFindHeldCount>
void StartsKeepingHeldCount(FSequenceStep& step, std::uint8_t& heldCount, TStarts starts,
                            TFindHeldCount runningHeldCount)
{
    const std::uint8_t held = heldCount;
    if (step.OperandByte == 253)
        heldCount = 0;
    starts();
    if (std::uint8_t* still = runningHeldCount())
        *still = held;
    if (step.OperandByte == 253)
        step.Abort = true;
}

// Handlers that touch nothing of the record but its shared part.
// 49: the end of the loop that begins at J: its counter (the loop start's word 1, in the pack's bytes, so
// shared by every model that runs the pack) grows by one as a signed 16-bit value; below the count (the
// loop start's operand byte) the body after the counter runs again, else the run goes on.
void LoopEnd(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands);
// 50: jumps to J.
void Jump(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands);
// 92: jumps to J when the root stands at the target point.
void BranchIfAtTarget(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                      FSequenceReader operands);

} // namespace Varnoth::SequenceFlow
