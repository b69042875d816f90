/*
 * Builds a bare battle rules state for tests of single rules, and searches for generator seeds
 * whose draws give wanted rolls. The fixture owns the seed, the game state and the script words,
 * and the state only points at them, so the state is usable only while its fixture lives. Placing
 * a combatant also marks its slot present, and the gear and switch setters then change their own
 * bit or byte and keep the rest.
 */
#include "tests/support/battle/RulesStateBuilder.h"

#include "core/battle/BattleSetup.h"
#include "tests/support/state/PartyFixtures.h"

#include <algorithm>

namespace Varnoth::Test
{

namespace
{

// Rewrites one byte of the fix switches through a set-up record that carries the others as they are.
void SetSwitchByte(FBattleRulesState& state, std::size_t at, std::uint8_t value)
{
    // The switches are replaced as a whole, so the old bytes go in first; without the copy,
    // setting one switch would lose those set before it.
    FBattleSetup setup;
    const FByteSpan old = state.FixSwitches.Record();
    std::copy(old.begin(), old.end(), setup.Record().begin() + FBattleSetup::SwitchesAt);
    setup.Record()[FBattleSetup::SwitchesAt + at] = value;
    state.FixSwitches = FBattleFixSwitches(setup);
}

} // namespace

FRulesFixture::FRulesFixture(std::uint32_t seed) : Seed(seed), State(std::make_unique<FBattleRulesState>())
{
    State->Random = &Seed;
    State->GameState = &Game;
    State->ScriptWords = &ScriptWords;
    State->FixSwitches = FBattleFixSwitches(FBattleSetup{});
}

FCombatant& FRulesFixture::Place(std::uint8_t slot, const FCombatant& combatant)
{
    State->Combatants[slot] = combatant;
    State->SlotPresent[slot] = 1;
    State->Slots[slot].Character = slot < FirstEnemySlot ? slot : 0;
    if (slot < PartySlotCount)
        State->PartyMembers[slot] = slot;
    return State->Combatants[slot];
}

FCombatant& FRulesFixture::PlaceFromSource(std::uint8_t slot, FByteSpan source)
{
    // A shorter source is padded with zeros and a longer one is cut at the record's size.
    std::array<std::uint8_t, FCombatant::SourceBytes> bytes{};
    std::copy_n(source.begin(), std::min(source.size(), bytes.size()), bytes.begin());
    return Place(slot, ParseCombatantRecord(bytes));
}

void FRulesFixture::SetInGear(std::uint8_t slot, bool inGear)
{
    std::uint8_t& state = State->Combatants[slot].GearState();
    state = static_cast<std::uint8_t>(inGear ? state | 0x80 : state & 0x7F);
    State->SlotRecords[slot].SlotInGear = inGear ? 1 : 0;
}

void FRulesFixture::SetReleaseByte(std::uint8_t value)
{
    SetSwitchByte(*State, 20, value);
}

void FRulesFixture::SetBattleSwitch(std::size_t i, std::uint8_t value)
{
    SetSwitchByte(*State, 2 + i, value);
}

std::uint32_t SeedRolling(const std::vector<FRoll>& rolls)
{
    // The search has no limit, so every range must hold a value from 0 to 99. Above(99) gives 100
    // to 99, which no draw meets.
    for (std::uint32_t seed = 1;; ++seed)
    {
        bool fits = true;
        for (std::size_t i = 0; i < rolls.size() && fits; ++i)
        {
            const std::uint32_t r = NthDraw(seed, static_cast<std::uint32_t>(i + 1)) % 100;
            fits = r >= rolls[i].Low && r <= rolls[i].High;
        }
        if (fits)
            return seed;
    }
}

std::uint32_t SeedDrawing(std::uint32_t wanted)
{
    return SeedRolling({Exactly(wanted)});
}

std::uint16_t& StatusWordProperty(FCombatant& c, std::size_t property)
{
    return c.Char124.at(property - 2);
}

std::array<std::uint8_t, 7> SevenBytes(std::initializer_list<std::uint8_t> values)
{
    std::array<std::uint8_t, 7> out;
    out.fill(255);
    std::size_t i = 0;
    for (const std::uint8_t v : values)
        if (i < out.size())
            out[i++] = v;
    return out;
}

} // namespace Varnoth::Test
