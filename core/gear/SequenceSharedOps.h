#pragma once

// What every handler of the two model-sequence interpreters (the battle objects' sequences and the gear
// slots' scripts) does with its step, and the handlers the two tables share. A shared handler touches only
// the step, the shared leading part of the model's record and the module's track operations, so it behaves
// the same in both interpreters.
//
// The conventions the handlers keep:
// - yield here: the run ends and the model resumes at this instruction (how every wait works);
// - continue: the run goes on after the instruction's operand words;
// - jump: the run goes on at the instruction's own position plus the signed offset;
// - a wait that tests event bits yields at once when they are -1, so that the run that starts a sequence
//   never passes it.

#include "core/gear/SequenceStep.h"
#include "core/graphics/FixedTransform.h"

#include <cstdint>

namespace Varnoth
{

// Operand word `word` (1, 2, ...) of the instruction whose operands begin at `operands` (the position
// after its opcode word); 0 with the module's fault when it lies past the pack.
std::uint16_t SequenceOperand(FNamedModule& module, const FSequenceReader& operands, std::uint32_t word);
inline std::int16_t SignedSequenceOperand(FNamedModule& module, const FSequenceReader& operands,
                                          std::uint32_t word)
{
    return static_cast<std::int16_t>(SequenceOperand(module, operands, word));
}

constexpr std::uint8_t LowByte(std::uint16_t word) noexcept
{
    return static_cast<std::uint8_t>(word & 0xFF);
}
constexpr std::uint8_t HighByte(std::uint16_t word) noexcept
{
    return static_cast<std::uint8_t>(word >> 8);
}

// The run ends; the model resumes at this instruction.
inline void YieldHere(FSequenceStep& step) noexcept
{
    step.Yield = true;
    step.Resume = step.Instruction;
}
// The run goes on after `words` operand words.
inline void ContinueAfter(FSequenceStep& step, std::uint32_t words) noexcept
{
    step.Next = OffsetReader(step.Instruction, static_cast<std::int32_t>(2 + 2 * words));
}
// The instruction's position plus a signed 16-bit offset.
inline FSequenceReader JumpTarget(const FSequenceStep& step, std::uint16_t offset) noexcept
{
    return OffsetReader(step.Instruction, static_cast<std::int16_t>(offset));
}

// The entries a held-start count holds: 2-5 hold 1-4. Counts past 5 (which a store opcode can leave) count
// as 5, so that the four entries are never read or written past their end.
constexpr std::uint32_t HeldEntries(std::uint8_t count) noexcept
{
    return count < 2 ? 0u : (count > 5 ? 5u : std::uint32_t{count}) - 1;
}

// (root scale z x model scale >> 12) x value >> 12: a length in the model's scale (the product wraps as
// the console's does).
std::int32_t ScaledLength(const FSequencedModel& model, std::int32_t value) noexcept;

// Counts a run among the runs in progress for as long as it lasts (a start runs the new sequence inside
// the handler that made it, so runs nest).
class FSequenceDepthScope
{
  public:
    explicit FSequenceDepthScope(std::int32_t& depth) noexcept : Depth(depth) { ++Depth; }
    ~FSequenceDepthScope() { --Depth; }
    FSequenceDepthScope(const FSequenceDepthScope&) = delete;
    FSequenceDepthScope& operator=(const FSequenceDepthScope&) = delete;

  private:
    std::int32_t& Depth;
};

// A model's root motion, `steps` times: the velocities grow by their accelerations; the root turns by the
// rotation velocity >> 3; the movement velocity, scaled per axis by the root's scale, is turned by the
// root's matrix and added to its translation in the model's scale (all in the console's wrapping
// arithmetic).
void StepRootMotion(FSequencedModel& model, FShortVector& rotationVelocity,
                    const FShortVector& rotationAcceleration, FShortVector& moveVelocity,
                    const FShortVector& moveAcceleration, std::int32_t steps) noexcept;

// The handlers both tables hold, at the same opcode numbers.
namespace SequenceOps
{
// 10: releases the rotation, translation and scale tracks of bone b.
void StopBoneTracks(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                    FSequenceReader operands);
// 11: releases the unpinned tracks, then every bone but the root goes back to no rotation and no
// translation.
void ResetBones(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands);
// 13, 14: releases bone b's rotation (translation) track.
void StopBoneRotation(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                      FSequenceReader operands);
void StopBoneTranslation(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                         FSequenceReader operands);
// 32: yields while a track runs.
void WaitTracksDone(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                    FSequenceReader operands);
// 33: the current key becomes b; yields while a track of that key runs.
void WaitKeyDone(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands);
// 48: clears the loop counter in word 1 (in the pack's bytes); the loop's count is b.
void LoopStart(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands);
// 66: turns the root toward the target point over b frames (pitch and yaw); 67: yaw only.
void TurnToTarget(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                  FSequenceReader operands);
void YawToTarget(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands);
// 108, and every opcode a table does nothing for: the run continues with the next word (operand words
// that the opcode has elsewhere are not skipped; they run as instructions, as on the console).
void NoOp(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands);
} // namespace SequenceOps

} // namespace Varnoth
