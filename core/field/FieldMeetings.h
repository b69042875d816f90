#pragma once

// The random encounters' schedule: a period of steps whose encounter ticks are drawn at random, and the
// opcode that sets the period and the number of encounters in it. The field state's own steps of the
// meetings and encounters (CheckMeetings, StepEncounters) are its members (FieldState.h).

#include <cstdint>

namespace Varnoth
{

struct FFieldEncounters;
struct FFieldState;

// The most draws a period's ticks may take before the schedule gives up.
inline constexpr std::int32_t EncounterDrawLimit = 1048576;

// Draws a new period: the countdown is the period scaled by "balance.encounters" (`setting`, 0 "none"
// to 4 "double") and held between the count less one and 65,533 steps; then, unless the count is 0
// (which ends the map's encounters: the period becomes 0), count distinct ticks 1 to countdown + 1 are
// drawn from the seed, one seed step a draw. At most 32 ticks are held whatever the count says. False
// when more than EncounterDrawLimit draws would be needed (the ticks cannot all differ).
bool ScheduleEncounterPeriod(FFieldEncounters& schedule, std::uint32_t& seed, std::uint8_t setting) noexcept;

namespace FieldScript
{
// The opcode SetEncounterRate (0xF7, operands v period, v count): stores the period and the count
// (capped at 32) and schedules the period at once; without a random seed, or when the schedule fails,
// latches fault 10 with the count (unless a fault is latched) and leaves the pc, else advances it by 5.
void SetEncounterRate(FFieldState& state);
} // namespace FieldScript

} // namespace Varnoth
