#pragma once

// The run loop's limits, and the save and restore of a run around a handler that runs another actor's
// script in place (FFieldState::RunActorScript). The passes and runs themselves are operations of the
// field state (FieldState.h), defined in FieldScriptRun.cpp:
//
// - a run executes the current slot's instructions until the budget is spent, a handler yields (ignored
//   when the run goes to the end), a request to leave the field stands once the init pass is over, or
//   1,025 instructions have run; a handler's fault stops it at once, reported at the pc the instruction
//   started at;
// - the frame pass gives every actor one run of 8 at the priority of its most urgent slot, the init pass
//   runs every actor's entry 0 to its end, and the first actor's run takes entry e of actor 0 to its end
//   on a scratch copy of its state.

#include <cstdint>

namespace Varnoth
{

struct FFieldState;
class FFieldActorScript;

inline constexpr std::int32_t FrameRunBudget = 8;
inline constexpr std::int32_t RunToEndBudget = 0xFFFF;
inline constexpr std::int32_t RunInstructionCap = 1025;
// The most runs of other actors' scripts that handlers may nest inside one another (NestedRuns).
inline constexpr std::int32_t FieldScriptNestingLimit = 64;

// The run a handler interrupts: the current actor and script, its yield and budget, and its pc.
struct FFieldScriptRunState
{
    std::int32_t Actor = 0;
    FFieldActorScript* Script = nullptr;
    bool Yield = false;
    std::int32_t Budget = 0;
    std::uint16_t Pc = 0;
};

FFieldScriptRunState SaveScriptRun(const FFieldState& state) noexcept;
// Puts the run back; a fault and the run-to-end switch of the nested run are kept, as the console's did.
void RestoreScriptRun(FFieldState& state, const FFieldScriptRunState& run) noexcept;

} // namespace Varnoth
