// Actions over random combatants, ability records, masks, fix switches and stock bytes: eleven combatants
// from 368-byte records of the input, ability records written at indices the input names, the weapons'
// elements, the game state's stock bytes and the fix switches from the input too, then up to 64
// operations: an action set up and carried out, a gear action with its slot bytes as the input gives
// them, one action kind's or gear effect's handler alone, or a gear's turn values. Each call completes or
// leaves a fault code; nothing may read or write past the eleven combatants, the 440 abilities or the
// state block.

#include "FuzzReader.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameState.h"

#include <array>
#include <memory>

using namespace Varnoth;

namespace
{

template <std::size_t N> std::array<std::uint8_t, N> ReadBytes(FFuzzReader& in)
{
    std::array<std::uint8_t, N> bytes{};
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(in.Byte());
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    std::uint32_t seed = in.Long();
    auto game = std::make_unique<FGameState>();
    auto rules = std::make_unique<FBattleRulesState>();
    FBattleRulesState& s = *rules;
    s.Random = &seed;
    s.GameState = in.Byte() % 8 != 0 ? game.get() : nullptr;

    FBattleSetup setup;
    const auto switches = ReadBytes<FBattleSetup::SwitchBytes>(in);
    for (std::size_t i = 0; i < switches.size(); ++i)
        setup.Record()[FBattleSetup::SwitchesAt + i] = switches[i];
    s.FixSwitches = FBattleFixSwitches(setup);

    // The stock tables and the flag word between them, to the record's end.
    for (std::uint32_t at = StateLayout::ItemStock; at < StateLayout::RecordBytes; ++at)
        game->Record()[at] = static_cast<std::uint8_t>(in.Byte());
    s.AmmoElements = ReadBytes<WeaponTableBytes>(in);
    for (std::uint16_t& bits : s.SavedCommandBits)
        bits = static_cast<std::uint16_t>(in.Word());
    s.AbleMask = static_cast<std::uint16_t>(in.Word());

    const std::uint32_t present = in.Word();
    for (std::size_t k = 0; k < BattleSlotCount; ++k)
    {
        if ((present & (1u << k)) == 0)
            continue;
        const auto source = ReadBytes<FCombatant::SourceBytes>(in);
        s.Combatants[k] = ParseCombatantRecord(source);
        s.SlotPresent[k] = 1;
    }
    const std::uint32_t abilities = in.Byte();
    for (std::uint32_t n = 0; n < abilities && !in.Empty(); ++n)
    {
        const std::uint32_t index = in.Word() % BattleAbilityCount;
        const auto record = ReadBytes<FAbilityRecord::DiscBytes>(in);
        s.Abilities[index] = ParseAbilityRecord(record);
    }

    for (int op = 0; op < 64 && !in.Empty(); ++op)
    {
        const std::uint32_t kind = in.Byte();
        switch (kind % 4)
        {
        case 0:
        {
            const auto actor = static_cast<std::uint8_t>(in.Byte());
            const auto index = static_cast<std::uint8_t>(in.Byte());
            const auto targets = static_cast<std::uint16_t>(in.Word());
            s.SetUpAction(actor, index, targets, static_cast<std::uint16_t>(in.Word()));
            break;
        }
        case 1:
            s.ActionActor = static_cast<std::uint8_t>(in.Byte());
            s.ActionIndex = static_cast<std::uint8_t>(in.Byte());
            s.Attacker = static_cast<std::uint8_t>(in.Byte());
            s.StatAttacker = static_cast<std::uint8_t>(in.Byte());
            s.GearAttacker = static_cast<std::uint8_t>(in.Byte());
            s.TargetMask = static_cast<std::uint16_t>(in.Word());
            s.CarryOutGearAction();
            break;
        case 2:
        {
            // One handler on slot bytes as the input gives them.
            s.Attacker = static_cast<std::uint8_t>(in.Byte());
            s.Defender = static_cast<std::uint8_t>(in.Byte());
            s.StatAttacker = static_cast<std::uint8_t>(in.Byte());
            s.GearAttacker = static_cast<std::uint8_t>(in.Byte());
            s.StatDefender = static_cast<std::uint8_t>(in.Byte());
            s.GearDefender = static_cast<std::uint8_t>(in.Byte());
            s.DefenderCopy = static_cast<std::uint8_t>(in.Byte());
            s.ActionAbility = static_cast<std::uint16_t>(in.Word());
            s.ActionIndex = static_cast<std::uint8_t>(in.Byte());
            const std::uint32_t handler = in.Byte();
            if ((handler & 0x80) != 0)
                GearEffectHandlers()[handler % GearEffectHandlers().size()](s);
            else
                ActionKindHandlers()[handler % ActionKindHandlers().size()](s);
            if ((handler & 0x40) != 0)
                s.SettleHit();
            if ((handler & 0x20) != 0)
                s.SettleGearHit();
            break;
        }
        default:
            s.ComputeGearTurnValues(static_cast<std::uint8_t>(in.Byte()));
            break;
        }
        s.FaultCode = 0;
    }
    return 0;
}
