// The enemy AI over random scripts: a rules state from the test fixture with its fix switches, battle
// number, event-script flag, AI memory and eleven small combatants from the input, and scene bytes that
// are the rest of the input after a run list. Each run is an enemy's action script (its command list then
// carried out), its reaction script, its counter script (then carried out) or the machine alone from an
// offset the input gives. Every run must end, read nothing outside the scene bytes, the AI memory, the
// records or the state block, and leave no fault code but one of the rules' own.

#include "FuzzReader.h"
#include "core/battle/BattleRulesState.h"
#include "tests/support/battle/RulesStateBuilder.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr std::uint32_t RunListBytes = 4 * 16;
constexpr std::uint8_t LastFault = static_cast<std::uint8_t>(EBattleFault::ShowStopped);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    auto fixture = std::make_unique<Test::FRulesFixture>(in.Long());
    fixture->LinkShow();
    FBattleRulesState& s = fixture->Rules();

    FBattleSetup setup;
    for (std::size_t i = 0; i < FBattleSetup::SwitchBytes; ++i)
        setup.Record()[FBattleSetup::SwitchesAt + i] = static_cast<std::uint8_t>(in.Byte());
    s.FixSwitches = FBattleFixSwitches(setup);
    s.Formation.Record()[0] = static_cast<std::uint8_t>(in.Byte());
    const std::array<std::uint8_t, 4> eventScript{1, 2, 3, 4};
    if ((in.Byte() & 1) != 0)
        s.Events.Script = FByteSpan(eventScript);
    s.AbleMask = static_cast<std::uint16_t>(in.Word());

    // Eleven combatants: presence, cell, place, hidden byte, in-gear byte, kind, HP, status, word 6,
    // gear HP and countdown.
    for (std::uint8_t k = 0; k < BattleSlotCount; ++k)
    {
        const std::uint32_t flags = in.Byte();
        if ((flags & 1) != 0)
            fixture->Place(k);
        fixture->SetInGear(k, (flags & 2) != 0);
        FBattleSlot& slot = s.Slots[k];
        slot.Cell = static_cast<std::uint8_t>(in.Byte());
        slot.CellPlace = static_cast<std::uint8_t>(in.Byte() & 3);
        slot.Hidden = static_cast<std::uint8_t>(in.Byte());
        FCombatant& c = s.Combatants[k];
        c.Kind = static_cast<std::uint8_t>(in.Byte());
        c.Hp = static_cast<std::uint16_t>(in.Word());
        c.Status() = static_cast<std::uint16_t>(in.Word());
        *CombatantWordProperty(c, 6) = static_cast<std::uint16_t>(in.Word());
        c.GearHp = in.Long();
        s.Countdown[k] = static_cast<std::int16_t>(in.Word());
    }
    for (FEnemyAiMemory& memory : s.EnemyScripts)
    {
        for (std::uint8_t& b : memory.Variables)
            b = static_cast<std::uint8_t>(in.Byte());
    }
    for (std::size_t k = 0; k < EnemySlotCount; ++k)
    {
        const std::uint32_t flags = in.Byte();
        s.AiHasReaction[k] = flags & 1;
        s.AiHasCounter[k] = (flags >> 1) & 1;
        s.EnemyHit[k] = (flags >> 2) & 1;
    }

    // The run list, then the scene bytes (a copy of their own, so a read past them is seen).
    std::array<std::uint8_t, RunListBytes> runs{};
    for (std::uint8_t& b : runs)
        b = static_cast<std::uint8_t>(in.Byte());
    const std::vector<std::uint8_t> scene(data + in.At, data + size);
    in.At = size;
    s.SceneBytes = FByteSpan(scene.data(), scene.size());
    // Entry offsets anywhere in the scene and a little past it.
    const std::uint32_t span = static_cast<std::uint32_t>(scene.size()) + 8;
    for (std::uint32_t k = 0; k < EnemySlotCount; ++k)
    {
        FEnemyAiMemory& memory = s.EnemyScripts[k];
        memory.ActionEntry = (runs[k] * 7919u + k) % span;
        memory.ReactionEntry = (runs[k + 8] * 104729u + k) % span;
        memory.CounterEntry = (runs[k + 16] * 1299709u + k) % span;
    }

    for (std::size_t r = 24; r + 3 < RunListBytes; r += 4)
    {
        const std::uint8_t kind = runs[r];
        const auto enemy = static_cast<std::uint8_t>(runs[r + 1] % EnemySlotCount);
        const auto slot = static_cast<std::uint8_t>(FirstEnemySlot + enemy);
        switch (kind % 4)
        {
        case 0:
            s.BeginEnemyTurn(slot);
            s.SlotByteBlock.Head[0] = s.RunEnemyActionScript(slot);
            if (!s.HasFault())
                s.CarryOutAiCommands(slot);
            break;
        case 1:
            s.RunEnemyReactionScript(slot);
            break;
        case 2:
            if (s.RunEnemyCounterScript(enemy))
                s.CarryOutAiCommands(slot);
            break;
        default:
        {
            const std::uint32_t offset = static_cast<std::uint32_t>(runs[r + 2] | (runs[r + 3] << 8)) % span;
            std::uint8_t passed = 0;
            s.RunAiScript(enemy, offset, static_cast<std::uint8_t>(runs[r + 2] % 40), &passed);
            if (passed > 1)
                std::abort();
            break;
        }
        }
        if (s.FaultCode > LastFault)
            std::abort();
        s.FaultCode = 0;
    }
    return 0;
}
