// Status operations, clock steps and flow runs over random combatants and rules bytes: eleven combatants
// from 368-byte records of the input, the action's slot bytes and the clock's fields from the input too,
// then up to 256 operations chosen by the input with its arguments. Every slot byte the input gives is
// taken as the rules take it; nothing may read or write past the eleven combatants or the 440 abilities.

#include "FuzzReader.h"
#include "core/battle/BattleRulesState.h"

#include <memory>

using namespace Varnoth;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    std::uint32_t seed = in.Long();
    auto rules = std::make_unique<FBattleRulesState>();
    FBattleRulesState& s = *rules;
    s.Random = &seed;
    const std::uint32_t present = in.Word();
    for (std::size_t k = 0; k < BattleSlotCount; ++k)
    {
        if ((present & (1u << k)) == 0)
            continue;
        std::array<std::uint8_t, FCombatant::SourceBytes> source{};
        for (std::size_t i = 0; i < 48; ++i) // the status words, the counters and a few stats
            source[(i * 41 + k * 7) % source.size()] = static_cast<std::uint8_t>(in.Byte());
        for (std::size_t i = 124; i < 150; ++i)
            source[i] = static_cast<std::uint8_t>(in.Byte());
        for (std::size_t i = 344; i < 362; ++i)
            source[i] = static_cast<std::uint8_t>(in.Byte());
        s.Combatants[k] = ParseCombatantRecord(source);
        s.SlotPresent[k] = 1;
        s.Slots[k].Cell = static_cast<std::uint8_t>(in.Byte());
        s.Slots[k].Hidden = static_cast<std::uint8_t>(in.Byte());
    }
    s.PartyCount = static_cast<std::uint8_t>(in.Byte());
    for (std::uint8_t& b : s.TurnOrder)
        b = static_cast<std::uint8_t>(in.Byte());
    for (std::uint8_t& b : s.Stage.Record().subspan(320, 512))
        b = static_cast<std::uint8_t>(in.Byte() & 1);

    for (int op = 0; op < 256 && !in.Empty(); ++op)
    {
        s.Attacker = static_cast<std::uint8_t>(in.Byte());
        s.Defender = static_cast<std::uint8_t>(in.Byte());
        s.GearDefender = static_cast<std::uint8_t>(in.Byte());
        const std::uint8_t slot = static_cast<std::uint8_t>(in.Byte());
        const std::uint8_t group = static_cast<std::uint8_t>(in.Byte() % 11);
        const std::uint16_t bits = static_cast<std::uint16_t>(in.Word());
        switch (in.Byte() % 14)
        {
        case 0:
            s.InflictStatus(static_cast<std::uint8_t>(in.Byte()), group, bits);
            break;
        case 1:
            s.SetStatusCounters(s.Combatants[slot % BattleSlotCount], nullptr, slot, group, bits,
                                static_cast<std::uint8_t>(in.Byte()));
            break;
        case 2:
            s.SetAttackerStatusCounters(slot, group, bits, static_cast<std::uint8_t>(in.Byte()));
            break;
        case 3:
            s.CountDownStatus(slot);
            break;
        case 4:
            s.ActionAbility = bits;
            s.ClearSealStatus(slot, (group & 1) != 0);
            break;
        case 5:
            s.ReleaseSealedAbilities(slot);
            break;
        case 6:
            s.ClockRunning = 1;
            s.TickClocks();
            break;
        case 7:
            s.ForcedNext = static_cast<std::uint8_t>(in.Byte() % 16);
            s.TurnOrderPos = static_cast<std::uint8_t>(in.Byte());
            s.ChooseNextActor();
            break;
        case 8:
            s.ActionIndex = static_cast<std::uint8_t>(in.Byte());
            s.DrawWait(slot);
            break;
        case 9:
            s.ActingSlot = slot;
            s.RearmActorWait();
            break;
        case 10:
            s.AimAtDefaultTarget(slot % BattleSlotCount);
            break;
        case 11:
            s.RestartClockMask = bits;
            s.RestartMarkedClocks();
            break;
        case 12:
            s.Flow.FlowDepth = static_cast<std::uint8_t>(in.Byte() % 8);
            for (FBattleFlowTask& task : s.Flow.FlowTasks)
                task = {static_cast<std::uint8_t>(in.Byte() % 20), static_cast<std::uint8_t>(in.Byte() % 4), 0};
            s.RunFlowTasksWithChoice(static_cast<std::uint8_t>(in.Byte()));
            break;
        default:
            s.SetStatusMessage(group, bits);
            s.PartyStandingTest();
            break;
        }
        s.FaultCode = 0;
    }
    return 0;
}
