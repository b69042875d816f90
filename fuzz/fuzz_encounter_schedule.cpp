// Draws random-encounter schedules from the input and steps through them. ScheduleEncounterPeriod runs
// on a schedule as a save state may carry it (any period, count and countdown, any ticks) under any
// "balance.encounters" setting and seed, then StepEncounters walks a few steps of it with the map's
// enemy-group weights of the input. Every run ends within the draw limit (the fuzzer's timeout would
// catch one that did not) and reads nothing past the 32 ticks or the 16 weights. Checked on every run:
// a count of 0 ends the map's encounters; a schedule drawn with success holds min(count, 32) distinct
// ticks and frees the rest; for a period of 1 to 65,533 with a count of 1 to 32 the countdown is 1 to
// 65,533, and while countdown + 1 fits the 16-bit ticks they lie in 1 .. countdown + 1 and the draw
// cannot fail when there are enough ticks to choose from; a step fails only without a seed or when the
// countdown ran out; a battle it requests is random and of a group whose weight is not 0.
//
// Input, little-endian; past the end every value reads as 0:
//   0        options: 1 no random seed for the steps, 2 the map entered, 4 the player locked, 8 a
//            map change already pending, 0x10 script group 1 stopped
//   1        the encounter setting (0 none to 4 double; others as a save may hold them)
//   2        steps, byte % 32
//   3        the seed (32-bit); 7 the period, 11 the count, 15 the countdown (32-bit each)
//   19       the 32 ticks (16-bit each), then the 16 group weights

#include "FuzzReader.h"

#include "core/field/FieldMeetings.h"
#include "core/field/FieldState.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::int16_t FreeTick = -1;
constexpr std::int32_t LongestCountdown = 65533;
constexpr std::int32_t LargestTick = 32767;

void CheckDrawn(const FFieldEncounters& before, const FFieldEncounters& after, bool drawn)
{
    if (before.Count == 0)
    {
        Check(drawn && after.Period == 0);
        return;
    }
    Check(after.Period == before.Period && after.Count == before.Count);
    const bool sane = before.Period >= 1 && before.Period <= LongestCountdown && before.Count >= 1 &&
                      before.Count <= FFieldEncounters::MaxCount;
    if (sane)
        Check(after.Countdown >= 1 && after.Countdown <= LongestCountdown);
    const std::int32_t wanted = std::clamp(before.Count, 0, FFieldEncounters::MaxCount);
    // Enough distinct 16-bit ticks 1 .. countdown + 1 to choose from: the draw always finds them.
    const bool fits = after.Countdown >= 0 && after.Countdown + 1 <= LargestTick;
    if (fits && wanted <= after.Countdown + 1)
        Check(drawn);
    if (!drawn)
        return;
    const auto held = static_cast<std::size_t>(wanted);
    const std::set<std::int16_t> ticks(after.Ticks.begin(),
                                       after.Ticks.begin() + static_cast<std::ptrdiff_t>(held));
    // A negative count holds no ticks. (With a countdown past 32,766 a draw may wrap to -1 and read as
    // free, so the ticks are distinct but not all of them held.)
    Check(ticks.size() == held);
    Check(std::all_of(after.Ticks.begin() + static_cast<std::ptrdiff_t>(held), after.Ticks.end(),
                      [](std::int16_t tick) { return tick == FreeTick; }));
    if (fits)
        for (std::size_t k = 0; k < held; ++k)
            Check(after.Ticks[k] >= 1 && after.Ticks[k] <= after.Countdown + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    const std::uint32_t options = in.Byte();
    const auto setting = static_cast<std::uint8_t>(in.Byte());
    const int steps = static_cast<int>(in.Byte() % 32);
    std::uint32_t seed = in.Long();

    FFieldEncounters schedule;
    schedule.Period = in.Signed();
    schedule.Count = in.Signed();
    schedule.Countdown = in.Signed();
    for (std::int16_t& tick : schedule.Ticks)
        tick = static_cast<std::int16_t>(in.Word());

    // The draw straight on the save's schedule.
    FFieldEncounters drawn = schedule;
    std::uint32_t drawSeed = seed;
    CheckDrawn(schedule, drawn, ScheduleEncounterPeriod(drawn, drawSeed, setting));

    // The steps of the walk through the save's schedule.
    auto state = std::make_unique<FFieldState>();
    if ((options & 1) == 0)
        state->RandomSeed = &seed;
    state->Entered = (options & 2) != 0;
    state->PlayerLock = (options & 4) != 0 ? -1 : 0;
    state->MapChangePending = (options & 8) != 0 ? 1 : 0;
    state->StopScripts[1] = (options & 0x10) != 0 ? 1 : 0;
    state->EncounterSetting = setting;
    state->Encounter = schedule;
    for (std::uint8_t& weight : state->EncounterWeights)
        weight = static_cast<std::uint8_t>(in.Byte());
    const bool anyWeight = std::any_of(state->EncounterWeights.begin(), state->EncounterWeights.end(),
                                       [](std::uint8_t weight) { return weight != 0; });
    const FFieldActorScript leader;
    for (int step = 0; step < steps; ++step)
    {
        const FFieldEncounters before = state->Encounter;
        const bool pending = state->MapChangePending != 0;
        const bool ok = state->StepEncounters(leader);
        const bool runs = !pending && state->StopScripts[1] == 0 && state->StopScripts[2] == 0 &&
                          before.Period != 0 && setting != 0 && state->PlayerLock != -1 && state->Entered;
        if (!runs)
        {
            Check(ok && state->Encounter == before);
            continue;
        }
        if (!ok)
        {
            Check(state->RandomSeed == nullptr || before.Countdown == 1);
            break;
        }
        if (before.Countdown == 1)
        {
            // The countdown ran out: a new period was drawn before the step.
            Check(state->Encounter.Period == (before.Count == 0 ? 0 : before.Period));
        }
        if (state->MapChangePending != 0)
        {
            Check(anyWeight && state->BattleIsRandom == 1 &&
                  state->BattleNumber < state->EncounterWeights.size() &&
                  state->EncounterWeights[state->BattleNumber] != 0);
            state->MapChangePending = 0;
            state->BattleIsRandom = 0;
        }
    }
    return 0;
}
